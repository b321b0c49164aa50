// The window shell's end of the bridge, run at document start in the top
// frame of our pages, in a script world of its own. Only that world holds
// the message handler: no frame and no other script can reach the host. The
// page's bridge (host/src/app/bridge.js) talks to it through two window
// events that carry text only:
//   'velmora:post'   detail = id + "\n" + message text
//   'velmora:answer' detail = id + "\n" + "+" + answer text, or "!" + error text
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.velmora;
  if (!channel) {
    return;
  }
  const post = channel.postMessage.bind(channel);
  const answer = function (id, text) {
    window.dispatchEvent(new CustomEvent('velmora:answer', { detail: id + '\n' + text }));
  };
  window.addEventListener('velmora:post', function (event) {
    const detail = event.detail;
    const cut = typeof detail === 'string' ? detail.indexOf('\n') : -1;
    if (event.target !== window || cut <= 0) {
      return;
    }
    const id = detail.slice(0, cut);
    post(detail.slice(cut + 1)).then(function (reply) {
      answer(id, '+' + String(reply));
    }, function (error) {
      answer(id, '!' + String(error && error.message ? error.message : error));
    });
  });
})();
