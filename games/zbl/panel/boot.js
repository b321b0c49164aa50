(function (ZB) {
  'use strict';

  // The panel page's one start-up call, once the document is ready and the
  // saved game has been read from both of its copies.
  function start() {
    ZB.openStateStore().then(
      (store) => ZB.startPanel(window, document, store),
      () => ZB.startPanel(window, document, ZB.localStateStore()),
    );
  }
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})(globalThis.ZB = globalThis.ZB || {});
