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

export const host = {
  get launcher() { return !!bridge(); },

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
