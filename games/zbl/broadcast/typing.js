// The list board types a revealed row letter by letter behind a block
// cursor, then counts its points. The timers belong to the rows (not to the
// stage's pending steps): stopping a row, for whatever reason, shows its
// whole text and points at once.
import { B } from './stage.js';
import { charCount } from '../common.js';

// the list theme's reveal sound lasts this long: the letters fill it
const SOUND_MS = 850;
const MIN_MS = 30;
const MAX_MS = 200;
const COUNT_STEPS = 12;
const COUNT_MS = 40;
const LINGER_MS = 400;

// Time between letters for a text, counted in code points.
function interval(t) {
  return Math.min(MAX_MS, Math.max(MIN_MS, SOUND_MS / Math.max(1, charCount(t))));
}

function stop(tile) {
  const run = tile.typing;
  if (!run) return;
  clearTimeout(run.timer);
  tile.typing = null;
  tile.classList.remove('typing');
  tile.parts.ans.textContent = tile.t;
  tile.parts.pts.textContent = tile.p;
}

function start(tile) {
  stop(tile);
  const letters = Array.from(tile.t);
  const gap = interval(tile.t);
  const points = Number(tile.p);
  const counts = tile.p !== '' && Number.isFinite(points);
  const { ans, pts } = tile.parts;
  const typed = document.createTextNode('');
  const cursor = document.createElement('span');
  cursor.className = 'cursor';
  cursor.setAttribute('aria-hidden', 'true');
  ans.replaceChildren(typed, cursor);
  pts.textContent = '';
  tile.classList.add('typing');
  const run = (tile.typing = { timer: 0 });
  const next = (ms, fn) => { run.timer = setTimeout(fn, ms); };

  const count = (j) => {
    pts.textContent = counts ? String(Math.round((points * j) / COUNT_STEPS)) : tile.p;
    if (j < COUNT_STEPS) next(COUNT_MS, () => count(j + 1));
    else next(LINGER_MS, () => stop(tile));
  };
  let k = 0;
  const letter = () => {
    k += 1;
    typed.data = letters.slice(0, k).join('');
    if (k < letters.length) next(gap, letter);
    else count(1);
  };
  letter();
}

const stopAll = () => B.tiles.forEach(stop);

let shownTheme = null;

export const bcTyping = { interval, start, stop, stopAll };

// A change of theme or a reset ends every typing at once.
export const typingLayer = {
  render() {
    const id = B.theme ? B.theme.id : null;
    if (id !== shownTheme) stopAll();
    shownTheme = id;
  },
  effect() {},
  reset: stopAll,
};
