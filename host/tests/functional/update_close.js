// The splash checks the test server and starts the install; on the first
// piece of the package each window closes itself (the splash first, then the
// library it revealed), so the program ends while the download runs.
(function () {
  'use strict';
  const bridge = window.velmora;
  const page = location.pathname;
  if (page !== '/splash.html' && page !== '/index.html') return;
  const name = page === '/splash.html' ? 'splash' : 'main';
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  let closing = false;
  bridge.listen('update-progress', function () {
    if (closing) return;
    closing = true;
    log('progress').then(function () { bridge.window.close(); });
  });
  if (name !== 'splash') return;
  bridge.invoke('update_check')
    .then(function () { return bridge.invoke('update_install'); })
    .then(function () { return log('installed'); }, function (error) { return log('install-error ' + error); });
})();
