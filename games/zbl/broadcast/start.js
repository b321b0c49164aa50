// Start-up of the broadcast window, once the document is ready (every
// layer's script is loaded by then): the start-up picture, the window, and
// the link to the panel.
(function (ZB) {
  'use strict';

  const PING_MS = 2000;

  function onMessage(msg) {
    const B = ZB.bc;
    if (msg.type === 'update') B.update(msg.payload);
    // A change of the show's branding reaches the layers as an effect of its own.
    else if (msg.type === 'brand') B.effect({ type: 'brand' });
  }

  ZB.startBroadcast = function startBroadcast() {
    const B = ZB.bc;
    B.collect();
    [B.el.logoTop, B.el.logoWait].forEach((img) => {
      img.addEventListener('error', () => img.classList.add('missing'));
      img.addEventListener('load', () => img.classList.remove('missing'));
      if (img.complete && img.naturalWidth === 0) img.classList.add('missing');
    });
    B.mainBoard.idle();
    B.startViewport();

    B.link = ZB.createLink('broadcast', onMessage);
    B.link.send('hello');
    B.pingTimer = setInterval(() => B.link.send('ping'), PING_MS);
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => ZB.startBroadcast(), { once: true });
  } else {
    ZB.startBroadcast();
  }
})(globalThis.ZB = globalThis.ZB || {});
