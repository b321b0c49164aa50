// The panel window's start-up list: the optional parts (sound, dialogs,
// personalization) are loaded first, each on its own, so that one failing
// leaves the rest of the panel working; then the saved game is read from both
// of its copies and the panel is wired.
import { host } from '../host.js';
import { loadPart } from '../parts.js';
import { localStateStore } from './core.js';
import { openStateStore } from './savestore.js';
import { startPanel } from './controller.js';

const RECOVERED = 'El panel se recuperó tras un fallo: la partida sigue donde estaba';

let panel = null;

// The host reloads a panel whose web process died; the game comes back from
// its saved copies and the operator is told once the panel is up again.
host.onRecovered(function say() {
  if (panel) panel.toast(RECOVERED);
  else setTimeout(say, 50);
});

// the saved game is read while the parts load
const storeReady = openStateStore().catch(() => localStateStore());
const [sound, settings, editor, personalize] = await Promise.all([
  loadPart('audio/sound.js', () => import('../audio/sound.js')),
  loadPart('panel/settings.js', () => import('./settings.js')),
  loadPart('panel/editor.js', () => import('./editor.js')),
  loadPart('panel/personalize.js', () => import('./personalize.js')),
]);
const parts = {
  sound: sound && sound.Sound,
  settings: settings && settings.Settings,
  editor: editor && editor.Editor,
  personalize: personalize && personalize.Personalize,
};

try {
  panel = startPanel(window, document, await storeReady, parts);
} finally {
  document.documentElement.classList.remove('starting');
}

// The test handle: what browser, native and bench tests read or drive on
// this page (nothing of the show depends on it).
globalThis.zblTest = Object.freeze({ panel, sound: parts.sound, host });
