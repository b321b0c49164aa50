// The page side of the host bridge, run at document start in the top frame
// of every page of the native windows: defines `window.velmora`. The host
// replaces the quoted placeholders with literals before injecting it.
// Messages go to the window shell's courier, which alone can reach the host,
// as window events carrying text (see host/src/shell/gtk/courier.js).
(function () {
  'use strict';
  if (window.velmora) {
    return;
  }
  const VERSION = '@VERSION@';
  const CHAT_PREFIX = '@CHAT_PREFIX@';
  const SUPPORT_EMAIL = '@SUPPORT_EMAIL@';
  const parse = JSON.parse;
  const stringify = JSON.stringify;
  const dispatch = window.dispatchEvent.bind(window);
  const Custom = window.CustomEvent;
  const frame = window.requestAnimationFrame.bind(window);

  const waiting = new Map();
  let nextId = 1;
  window.addEventListener('velmora:answer', function (event) {
    const detail = event.detail;
    const cut = typeof detail === 'string' ? detail.indexOf('\n') : -1;
    const entry = cut > 0 ? waiting.get(detail.slice(0, cut)) : undefined;
    if (!entry) {
      return;
    }
    waiting.delete(detail.slice(0, cut));
    const text = detail.slice(cut + 2);
    if (detail.charAt(cut + 1) === '+') {
      entry.resolve(text);
    } else {
      entry.reject(text);
    }
  });

  function post(text) {
    return new Promise(function (resolve, reject) {
      const id = String(nextId++);
      waiting.set(id, { resolve: resolve, reject: reject });
      dispatch(new Custom('velmora:post', { detail: id + '\n' + text }));
    });
  }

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
      throw String(error);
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
      close: function () { return send({ t: 'window', op: 'close' }); },
      // Resolves once the page has been drawn on screen: the view runs a
      // second animation frame only after showing the first, and a window
      // kept out of sight until then has come in and been drawn there.
      painted: function () {
        return new Promise(function (resolve) {
          frame(function () { frame(function () { resolve(); }); });
        }).then(function () { return send({ t: 'window', op: 'painted' }); });
      }
    })
  };
  function deliver(event, payload) {
    (listeners.get(event) || []).slice().forEach(function (entry) {
      try {
        entry.handler(payload);
      } catch (e) {
        console.error(e);
      }
    });
  }
  // An event that comes before the page has loaded waits for its load: a
  // page of modules listens only once they have run, which can be after the
  // host has told it something (the page came back from a crash).
  let early = [];
  window.addEventListener('load', function () {
    const list = early;
    early = null;
    list.forEach(function (e) { deliver(e.event, e.payload); });
  }, { once: true });
  Object.defineProperty(bridge, '__deliver', {
    value: function (event, payload) {
      if (early) early.push({ event: event, payload: payload });
      else deliver(event, payload);
    }
  });
  Object.defineProperty(window, 'velmora', { value: Object.freeze(bridge), enumerable: true });
})();
