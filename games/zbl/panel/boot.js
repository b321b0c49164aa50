(function (ZB) {
  'use strict';

  // The panel page's one start-up call, once the document is ready.
  function start() { ZB.startPanel(window, document); }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(globalThis.ZB = globalThis.ZB || {});
