// The page side of the host bridge, run at document start in every page of
// the native windows: defines `window.velmora`. The host replaces the quoted
// placeholders with literals before injecting it.
(function () {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.velmora;
  if (!channel || window.velmora) {
    return;
  }
  const VERSION = '@VERSION@';
  const CHAT_PREFIX = '@CHAT_PREFIX@';
  const SUPPORT_EMAIL = '@SUPPORT_EMAIL@';
  const post = channel.postMessage.bind(channel);
  const parse = JSON.parse;
  const stringify = JSON.stringify;

  function send(message) {
    let text;
    try {
      text = stringify(message);
    } catch (e) {
      text = undefined;
    }
    if (typeof text !== 'string') {
      return Promise.reject('Argumentos no válidos');
    }
    return post(text).then(function (answer) {
      const reply = parse(answer);
      if (reply.ok) {
        return reply.value === undefined ? null : reply.value;
      }
      throw reply.error;
    }, function (error) {
      throw String(error && error.message ? error.message : error);
    });
  }

  const listeners = new Map();

  const bridge = {
    invoke: function (name, args) {
      return send({ t: 'invoke', name: name, args: args === undefined ? null : args });
    },
    listen: function (event, handler) {
      const key = String(event);
      if (typeof handler !== 'function') {
        return function () {};
      }
      if (!listeners.has(key)) {
        listeners.set(key, []);
      }
      const entry = { handler: handler };
      listeners.get(key).push(entry);
      return function unlisten() {
        const list = listeners.get(key) || [];
        const at = list.indexOf(entry);
        if (at >= 0) {
          list.splice(at, 1);
        }
      };
    },
    version: function () {
      return Promise.resolve(VERSION);
    },
    chatPrefix: CHAT_PREFIX,
    supportEmail: SUPPORT_EMAIL,
    window: Object.freeze({
      isFullscreen: function () { return send({ t: 'window', op: 'isFullscreen' }); },
      setFullscreen: function (on) { return send({ t: 'window', op: 'setFullscreen', on: !!on }); },
      focus: function () { return send({ t: 'window', op: 'focus' }); },
      close: function () { return send({ t: 'window', op: 'close' }); }
    })
  };
  Object.defineProperty(bridge, '__deliver', {
    value: function (event, payload) {
      (listeners.get(event) || []).slice().forEach(function (entry) {
        try {
          entry.handler(payload);
        } catch (e) {
          console.error(e);
        }
      });
    }
  });
  Object.defineProperty(window, 'velmora', { value: Object.freeze(bridge), enumerable: true });
})();
