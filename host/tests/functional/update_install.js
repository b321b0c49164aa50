// The splash checks the test server, installs the offered package and
// reports every progress event; the program then restarts as the package.
(function () {
  'use strict';
  const bridge = window.velmora;
  if (location.pathname !== '/splash.html') return;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  let events = 0;
  let last = null;
  bridge.listen('update-progress', function (p) {
    events += 1;
    last = p;
  });
  bridge.invoke('update_check')
    .then(function (info) {
      return log('check ' + JSON.stringify(info));
    })
    .then(function () { return bridge.invoke('update_pending'); })
    .then(function (info) { return log('pending ' + (info && info.version)); })
    .then(function () { return bridge.invoke('update_install'); })
    .then(function () {
      return log('installed events=' + events + ' last=' + JSON.stringify(last));
    }, function (error) { return log('install-error ' + error); });
})();
