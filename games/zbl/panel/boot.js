(function (ZB) {
  'use strict';

  const RECOVERED = 'El panel se recuperó tras un fallo: la partida sigue donde estaba';

  // The host reloads a panel whose web process died; the game comes back from
  // its saved copies and the operator is told once the panel is up again.
  ZB.host.onRecovered(function say() {
    if (ZB.Panel) ZB.Panel.toast(RECOVERED);
    else setTimeout(say, 50);
  });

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
