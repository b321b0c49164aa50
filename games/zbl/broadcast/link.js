import { isRecord } from '../common.js';

// Window link between the control panel and the broadcast window. Every
// message travels by two carriers (a direct postMessage to a known window and
// the named channel "zbl"); the copy that arrives second is dropped by id.
// Nothing here runs at load: carriers are taken from `env` or looked up on
// globalThis when a link is created, so Node can drive it with fakes.

const APP = 'zbl';
const CHANNEL = 'zbl';
const SEEN_MAX = 200;
const ROLES = ['control', 'broadcast'];

// A message of this game, from the other role, with the fields every
// message carries. Anything else from any window is not ours.
function wellFormed(msg, role) {
  if (!isRecord(msg)) return false;
  if (msg.app !== APP) return false;
  if (ROLES.indexOf(msg.from) < 0 || msg.from === role) return false;
  if (typeof msg.id !== 'string' || msg.id === '') return false;
  if (typeof msg.type !== 'string' || msg.type === '') return false;
  if (msg.payload !== undefined && !isRecord(msg.payload)) return false;
  // A state update with no state would leave the receiver with nothing to draw.
  if (msg.type === 'update' && (!msg.payload || !isRecord(msg.payload.state))) return false;
  return true;
}

function isClosed(w) {
  try { return !!w.closed; } catch (e) { return true; }
}

// env (all optional): window (the own window: addEventListener, opener),
// BroadcastChannel (constructor, null for none), now () → ms.
export function createLink(role, onMessage, env) {
  env = env || {};
  const win = 'window' in env ? env.window : (typeof globalThis.window !== 'undefined' ? globalThis.window : null);
  const Channel = 'BroadcastChannel' in env ? env.BroadcastChannel
    : (typeof globalThis.BroadcastChannel === 'function' ? globalThis.BroadcastChannel : null);
  const now = typeof env.now === 'function' ? env.now : function () { return Date.now(); };

  const seen = [];
  const seenSet = Object.create(null);
  let counter = 0;
  let peer = null;
  let channel = null;

  function remember(id) {
    seen.push(id);
    seenSet[id] = true;
    while (seen.length > SEEN_MAX) delete seenSet[seen.shift()];
  }

  function receive(msg, source) {
    if (!wellFormed(msg, role)) return;
    if (seenSet[msg.id]) return;
    remember(msg.id);
    if (source && source !== win && typeof source.postMessage === 'function') peer = source;
    if (typeof onMessage === 'function') {
      try { onMessage(msg); } catch (e) { /* a failing handler must not stop the link */ }
    }
  }

  if (Channel) {
    try {
      channel = new Channel(CHANNEL);
      channel.onmessage = function (ev) { receive(ev && ev.data, null); };
    } catch (e) {
      channel = null;
    }
  }
  const onWindowMessage = function (ev) { if (ev) receive(ev.data, ev.source || null); };
  if (win && typeof win.addEventListener === 'function') {
    try { win.addEventListener('message', onWindowMessage); } catch (e) { /* no direct carrier */ }
  }

  function directTarget() {
    if (peer) return peer;
    if (role === 'broadcast' && win) {
      try { return win.opener || null; } catch (e) { return null; }
    }
    return null;
  }

  return {
    // false when a carrier could not take the message (a value it cannot
    // copy, say); the failure is logged. Nobody listening is no failure.
    send: function (type, payload) {
      const msg = { app: APP, from: role, id: role + String(now()) + '-' + counter, type: type };
      counter += 1;
      if (payload !== undefined) msg.payload = payload;
      let ok = true;
      const fail = (e) => {
        ok = false;
        if (typeof console !== 'undefined') console.error('zbl link: "' + type + '" not sent:', e);
      };
      const target = directTarget();
      if (target && !isClosed(target)) {
        try { target.postMessage(msg, '*'); } catch (e) { fail(e); }
      }
      if (channel) {
        try { channel.postMessage(msg); } catch (e) { fail(e); }
      }
      return ok;
    },
    setPeer: function (w) { peer = w || null; },
    getPeer: function () { return peer || undefined; },
    close: function () {
      if (channel) {
        try { channel.close(); } catch (e) { /* already closed */ }
        channel = null;
      }
      if (win && typeof win.removeEventListener === 'function') {
        try { win.removeEventListener('message', onWindowMessage); } catch (e) { /* gone */ }
      }
    },
  };
}
