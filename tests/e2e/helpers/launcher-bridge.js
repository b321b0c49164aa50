'use strict';
// A stand-in for the host bridge on the launcher pages. `replies` maps a
// command to { resolve: value }, { reject: text } or 'hold' (answered later
// through window.__held[name].resolve / .reject); others answer null. Every
// call goes to window.__calls; window.__emit(event, payload) delivers a host
// event to the page's listeners. `seen`: the stored velm.versionVista
// (undefined leaves the store alone, null clears it).
async function fakeBridge(page, {
  replies = {}, version = '1.1.0', seen, chatPrefix = 'https://wa.me/', supportEmail = 'ayuda@velmora.test',
} = {}) {
  await page.addInitScript(({ replies, version, seen, chatPrefix, supportEmail }) => {
    if (seen === null) localStorage.removeItem('velm.versionVista');
    else if (seen !== undefined) localStorage.setItem('velm.versionVista', seen);
    window.__calls = [];
    window.__held = {};
    const listeners = {};
    window.__emit = (event, payload) => (listeners[event] || []).slice().forEach((fn) => fn(payload));
    window.__listening = (event) => (listeners[event] || []).length;
    window.velmora = {
      invoke(name, args) {
        window.__calls.push({ name, args });
        const r = replies[name];
        if (r === 'hold') return new Promise((resolve, reject) => { window.__held[name] = { resolve, reject }; });
        if (r && 'reject' in r) return Promise.reject(r.reject);
        return Promise.resolve(r && 'resolve' in r ? r.resolve : null);
      },
      listen(event, fn) {
        (listeners[event] = listeners[event] || []).push(fn);
        return () => { listeners[event] = listeners[event].filter((f) => f !== fn); };
      },
      version() { return Promise.resolve(version); },
      chatPrefix,
      supportEmail,
      window: {},
    };
  }, { replies, version, seen, chatPrefix, supportEmail });
}

const callsOf = (page, name) => page.evaluate((name) => window.__calls.filter((c) => c.name === name), name);

module.exports = { fakeBridge, callsOf };
