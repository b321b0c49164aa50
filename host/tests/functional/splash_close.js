// The splash closes itself before its sequence has run; the library must
// come up by itself.
(function () {
  'use strict';
  const bridge = window.velmora;
  function log(line) { return bridge.invoke('test_log', { line: line }); }
  if (location.pathname === '/splash.html') {
    log('closing');
    bridge.window.close();
  }
  if (location.pathname === '/index.html') {
    const seen = function () {
      if (document.visibilityState === 'visible') log('visible');
    };
    document.addEventListener('visibilitychange', seen);
    seen();
  }
})();
