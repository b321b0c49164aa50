// Second run: the library reads what the first run stored, then closes.
(function () {
  'use strict';
  const bridge = window.velmora;
  if (location.pathname !== '/index.html') return;
  bridge.invoke('test_log', { line: 'storage ' + localStorage.getItem('velm.test.run') })
    .then(function () { return bridge.window.close(); });
})();
