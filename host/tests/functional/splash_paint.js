// Reports each step of the splash sequence as it begins, and the library once
// it is shown.
(function () {
  'use strict';
  const bridge = window.velmora;
  const log = function (line) { return bridge.invoke('test_log', { line: line }); };
  if (location.pathname === '/splash.html') {
    const status = document.getElementById('spStatus');
    new MutationObserver(function () { log('step ' + status.textContent); })
      .observe(status, { childList: true, characterData: true, subtree: true });
  }
  if (location.pathname === '/index.html') {
    const shown = function () {
      if (document.visibilityState === 'visible') log('library-shown');
    };
    document.addEventListener('visibilitychange', shown);
    shown();
  }
})();
