// The game pages' one way to the host program. In the launcher the bridge
// (window.velmora) does the work; in a plain browser each call falls back to
// what the browser itself can do.
import { HINT_ALLOW, HINT_DRAG, chooseScreen, popupFeatures } from './screens.js';

const bridge = () => {
  const v = globalThis.velmora;
  return v && typeof v.invoke === 'function' ? v : null;
};

// Recoveries are heard from the start where there is a bridge, so that a
// part that asks after the page was told is told too.
const recovering = new Set();
let recovered;
let hearing = false;
function hearRecoveries() {
  const b = bridge();
  if (hearing || !b || typeof b.listen !== 'function') return;
  hearing = true;
  b.listen('view-recovered', (info) => {
    recovered = info;
    [...recovering].forEach((fn) => fn(info));
  });
}
hearRecoveries();

// The screen for the broadcast where the browser already lets the page
// place windows; asking for that now would outlast the click that opens it.
async function projectorScreen() {
  try {
    if (typeof window.getScreenDetails !== 'function' || !navigator.permissions) return { screen: null, state: 'unsupported' };
    const permission = await navigator.permissions.query({ name: 'window-management' });
    if (permission.state !== 'granted') return { screen: null, state: permission.state };
    const details = await window.getScreenDetails();
    return { screen: chooseScreen(details.screens, details.currentScreen), state: 'granted' };
  } catch (e) {
    return { screen: null, state: 'unsupported' };
  }
}
let placementHint = '';

// --- the network controls ("Mandos en red") ---------------------------------
// The host's listener for the phones, through the bridge's commands and its
// `mandos` event in the launcher; in browser mode through the loopback
// server's /_mandos (commands) and /_mandos/events (a long poll, only while
// started). The header is what a page of another site cannot send without
// a preflight, which the server refuses.
const MANDOS_FAILED = 'No se pudo abrir la conexión para mandos: ';
const PANEL_HEADERS = Object.freeze({ 'X-Velmora-Panel': '1', 'Content-Type': 'application/json' });
const POLL_RETRY_MS = 1000;
const mandosListeners = new Set();
let mandosHeard = false;
// browser mode: the events poll, and the last event number seen. Each start
// first asks for the host's current number (a number past it is answered at
// once with it), so that a panel never hears an event from before its start.
const SEQ_NOW = Number.MAX_SAFE_INTEGER;
let polling = null;
let lastSeq = SEQ_NOW;

function mandosEvent(ev) {
  if (!ev || typeof ev !== 'object') return;
  [...mandosListeners].forEach((fn) => {
    try { fn(ev); } catch (e) { /* one failing listener must not stop the others */ }
  });
}

function hearMandos() {
  const b = bridge();
  if (mandosHeard || !b || typeof b.listen !== 'function') return;
  mandosHeard = true;
  b.listen('mandos', mandosEvent);
}

// `keepalive`: the request outlives the page (a stop as the panel closes).
async function mandosCall(cmd, args, keepalive = false) {
  const b = bridge();
  if (b) return b.invoke(cmd, args);
  let res;
  try {
    res = await fetch('/_mandos', { method: 'POST', headers: PANEL_HEADERS, body: JSON.stringify({ cmd, args }), keepalive });
  } catch (e) {
    throw new Error('el programa no responde', { cause: e });
  }
  let reply;
  try { reply = await res.json(); } catch (e) { reply = null; }
  if (!reply || typeof reply !== 'object') throw new Error('el programa respondió ' + res.status);
  if (reply.ok !== true) throw new Error(typeof reply.error === 'string' ? reply.error : 'el programa respondió ' + res.status);
  return reply.value === undefined ? null : reply.value;
}

function stopPolling() {
  if (!polling) return;
  polling.stopped = true;
  polling.abort.abort();
  polling = null;
}

function startPolling() {
  stopPolling();
  lastSeq = SEQ_NOW;
  const me = { stopped: false, abort: new AbortController() };
  polling = me;
  (async () => {
    while (!me.stopped) {
      try {
        const res = await fetch('/_mandos/events?after=' + lastSeq, { headers: { 'X-Velmora-Panel': '1' }, signal: me.abort.signal });
        if (!res.ok) throw new Error(String(res.status));
        const reply = await res.json();
        if (me.stopped) break;
        const syncing = lastSeq === SEQ_NOW;
        // (a lower number: the host started again)
        if (reply && Number.isSafeInteger(reply.seq) && reply.seq >= 0) lastSeq = reply.seq;
        if (!syncing && reply && Array.isArray(reply.events)) reply.events.forEach(mandosEvent);
      } catch (e) {
        if (me.stopped) break;
        await new Promise((resolve) => setTimeout(resolve, POLL_RETRY_MS));
      }
    }
  })();
}

const mandos = Object.freeze({
  // Resolves with { url, remoteUrl, code, secret, port, qr, remoteQr };
  // rejects with the text to show ("No se pudo abrir la conexión para mandos: …").
  async start(port) {
    hearMandos();
    try {
      const info = await mandosCall('mandos_start', { port: Number(port) });
      if (!bridge()) startPolling();
      return info;
    } catch (e) {
      const text = e && typeof e.message === 'string' ? e.message : String(e);
      throw new Error(text.startsWith(MANDOS_FAILED) ? text : MANDOS_FAILED + text, { cause: e });
    }
  },
  async stop() {
    stopPolling();
    return mandosCall('mandos_stop', {}, true);
  },
  teams: (teams) => mandosCall('mandos_teams', { teams }),
  mirror: (data) => mandosCall('mandos_mirror', { data }),
  reset: () => mandosCall('mandos_reset', {}),
  move: (id, team) => mandosCall('mandos_move', { phone: String(id), team }),
  remove: (id) => mandosCall('mandos_remove', { phone: String(id) }),
  press: (team) => mandosCall('mandos_press', { team }),
  // Calls fn(event) for each of the host's `mandos` events; returns the
  // function that stops it.
  onEvent(fn) {
    if (typeof fn !== 'function') return () => {};
    hearMandos();
    mandosListeners.add(fn);
    return () => { mandosListeners.delete(fn); };
  },
});

export const host = {
  get launcher() { return !!bridge(); },

  mandos,

  // Resolves with the broadcast's window where the page opened it itself
  // (plain browser), with null where the host did; rejects with the text
  // to show.
  async openBroadcast() {
    const b = bridge();
    if (b) {
      await b.invoke('open_broadcast', { id: 'zbl' });
      return null;
    }
    const { screen, state } = await projectorScreen();
    let w;
    try { w = window.open('broadcast.html', 'zbl_broadcast', popupFeatures(screen)); } catch (e) { w = null; }
    if (!w) throw new Error('El navegador bloqueó la ventana: permite las ventanas emergentes');
    // One screen: nothing to say. Otherwise, unless it went there: how.
    const several = !window.screen || window.screen.isExtended !== false;
    placementHint = screen || !several ? '' : state === 'prompt' ? HINT_ALLOW : HINT_DRAG;
    // the browser asks the operator once; the next opening goes there
    if (state === 'prompt' && several) window.getScreenDetails().catch(() => {});
    return w;
  },

  // What the operator should do to put the broadcast on the projector after
  // the last openBroadcast in a plain browser; empty when nothing.
  placementHint: () => placementHint,

  // The page's own window in and out of full screen; a refusal leaves it as it is.
  async toggleFullscreen() {
    const b = bridge();
    const hw = b && b.window && typeof b.window.setFullscreen === 'function' ? b.window : null;
    try {
      if (hw) {
        const on = typeof hw.isFullscreen === 'function' ? await hw.isFullscreen() : false;
        await hw.setFullscreen(!on);
      } else if (document.fullscreenElement) {
        await document.exitFullscreen();
      } else if (document.documentElement.requestFullscreen) {
        await document.documentElement.requestFullscreen();
      }
    } catch (e) { /* the window stays as it is */ }
  },

  // "Enviar al proyector": the host sends the broadcast full screen to the
  // monitor that is not the panel's; rejects with the text to show.
  async broadcastToProjector() {
    const b = bridge();
    if (b) await b.invoke('broadcast_to_projector', { id: 'zbl' });
  },

  // Calls fn(where) each time the host says where a window is (its monitor,
  // full screen or not); in a plain browser it never happens.
  onPlacement(fn) {
    const b = bridge();
    if (typeof fn !== 'function' || !b || typeof b.listen !== 'function') return () => {};
    return b.listen('window-placement', fn) || (() => {});
  },

  // The host's own copy of the saved game (a file written through to the
  // disk): `saveGame` hands it a save and its number (rejects with the text
  // to show); `loadGame` resolves with { seq, json } or null. In a plain
  // browser there is none: null, and saving does nothing.
  get keepsSaves() { return !!bridge(); },
  async saveGame(seq, json) {
    const b = bridge();
    if (b) await b.invoke('save_game', { seq: String(seq), state: json });
  },
  async loadGame() {
    const b = bridge();
    return b ? b.invoke('load_game', {}) : null;
  },

  // Calls fn(info) when this window's page has been loaded again after its
  // web process died (the page's state comes back from storage), also when
  // that was before the call; in a plain browser it never happens. Returns
  // the function that stops it.
  onRecovered(fn) {
    if (typeof fn !== 'function') return () => {};
    hearRecoveries();
    recovering.add(fn);
    if (recovered !== undefined) {
      const info = recovered;
      queueMicrotask(() => { if (recovering.has(fn)) fn(info); });
    }
    return () => { recovering.delete(fn); };
  },

  // Saves a text file: the host's Save dialog in the launcher (resolves with
  // the path written, null when cancelled), a download in a plain browser
  // (resolves with the name).
  async saveFile(name, text) {
    const b = bridge();
    if (b) return b.invoke('save_text_file', { name: String(name), contents: String(text) });
    const type = /\.csv$/i.test(String(name)) ? 'text/csv;charset=utf-8' : 'text/plain;charset=utf-8';
    const url = URL.createObjectURL(new Blob([String(text)], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = String(name);
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 0);
    return String(name);
  },
};
