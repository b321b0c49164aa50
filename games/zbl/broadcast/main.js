// The broadcast window's start-up list: the stage's layers. The theme
// ornaments are optional: without them the show runs in the themes' still
// look; they never hold the start back.
import { B, joinLayer, render, update } from './stage.js';
import { confetti, confettiColors } from './confetti.js';
import { loadPart } from '../parts.js';
import { brandLayer } from './brand.js';
import { effects } from './effects.js';
import { refitAll } from './fit.js';
import { fmLayer } from './fm.js';
import { mainBoard } from './mainboard.js';
import { num } from './counters.js';
import { startBroadcast } from './start.js';
import { typingLayer } from './typing.js';

// In the order every update goes through them; the theme ornaments, an
// optional part, take the first place once they have loaded.
try {
  startBroadcast([typingLayer, mainBoard, fmLayer, brandLayer, effects]);
} finally {
  document.documentElement.classList.remove('starting');
  // texts drawn while the page was not laid out are measured now
  refitAll();
}
loadPart('broadcast/temas/themes.js', () => import('./temas/themes.js')).then((m) => {
  if (m) joinLayer(m.themesLayer, 0);
});

// The test handle: what browser, native and bench tests read or drive on
// this page (nothing of the show depends on it).
globalThis.zblTest = Object.freeze({ B, update, render, confetti, confettiColors, num });
