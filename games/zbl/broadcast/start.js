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

  // The waiting logo's glows are masks of the picture it shows (--logo).
  function maskLogo(img) {
    const box = img.parentElement;
    if (img.naturalWidth > 0) box.style.setProperty('--logo', 'url("' + img.currentSrc.replace(/["\\]/g, '\\$&') + '")');
    else box.style.removeProperty('--logo');
  }

  ZB.startBroadcast = function startBroadcast() {
    const B = ZB.bc;
    B.collect();
    // the show's name and logo, before anything is seen
    if (B.brand) B.brand.apply();
    [B.el.logoTop, B.el.logoWait].forEach((img) => {
      img.addEventListener('error', () => img.classList.add('missing'));
      img.addEventListener('load', () => img.classList.remove('missing'));
      if (img.complete && img.naturalWidth === 0) img.classList.add('missing');
    });
    const wait = B.el.logoWait;
    wait.addEventListener('load', () => maskLogo(wait));
    wait.addEventListener('error', () => maskLogo(wait));
    if (wait.complete) maskLogo(wait);
    // The text logo's gold glow repeats its text (data-text) on a layer of its own.
    const brand = B.el.brandWait;
    const mirror = () => B.setAttr(brand, 'data-text', brand.textContent);
    new MutationObserver(mirror).observe(brand, { childList: true, characterData: true, subtree: true });
    mirror();
    B.mainBoard.idle();
    B.startViewport();
    B.el.viewport.classList.toggle('one-scenery', !ZB.host.launcher);
    B.startScenery();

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
