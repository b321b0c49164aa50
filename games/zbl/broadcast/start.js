// Starts the broadcast window once the document is ready (every layer's
// script is loaded by then).
(function (ZB) {
  'use strict';

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', () => ZB.startBroadcast(), { once: true });
  } else {
    ZB.startBroadcast();
  }
})(globalThis.ZB = globalThis.ZB || {});
