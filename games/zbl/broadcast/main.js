// The broadcast window's start-up list: the stage's layers in the order every
// update goes through them. The theme ornaments are optional: without them
// the show runs in the themes' still look.
import { B, render, update } from './stage.js';
import { confetti, confettiColors } from './confetti.js';
import { loadPart } from '../parts.js';
import { brandLayer } from './brand.js';
import { effects } from './effects.js';
import { fmLayer } from './fm.js';
import { mainBoard } from './mainboard.js';
import { num } from './counters.js';
import { startBroadcast } from './start.js';
import { typingLayer } from './typing.js';

const ornaments = await loadPart('broadcast/temas/themes.js', () => import('./temas/themes.js'));

startBroadcast([
  ornaments && ornaments.themesLayer,
  typingLayer,
  mainBoard,
  fmLayer,
  brandLayer,
  effects,
].filter(Boolean));

// The test handle: what browser, native and bench tests read or drive on
// this page (nothing of the show depends on it).
globalThis.zblTest = Object.freeze({ B, update, render, confetti, confettiColors, num });
