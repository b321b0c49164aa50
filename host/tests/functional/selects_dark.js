// Opens the library's support dialog and reports where its problem list (a
// select) is on the page.
(function () {
  'use strict';
  const bridge = window.velmora;
  const log = function (line) { return bridge.invoke('test_log', { line: line }); };
  if (location.pathname !== '/index.html') return;
  let done = false;
  const go = function () {
    if (done || document.visibilityState !== 'visible') return;
    done = true;
    document.getElementById('lnkSupport').click();
    setTimeout(function () {
      const r = document.getElementById('supType').getBoundingClientRect();
      log('select ' + [r.left, r.top, r.width, r.height].map(Math.round).join(' '));
    }, 800);
  };
  document.addEventListener('visibilitychange', go);
  go();
})();
