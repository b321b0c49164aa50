// The eight board slots: building them for a question, fitting answer texts
// to the layout, and the slot identity that decides when to rebuild.
import { B, text } from './stage.js';
import { bcTyping } from './typing.js';
import { charCount, isRecord } from '../common.js';
import { fitText } from './fit.js';
import { writeNumber } from './counters.js';

const SLOTS = 8;

Object.assign(B, { boardKey: '', tiles: [] });

const chars = (t) => Math.max(1, charCount(t));
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));


// 2×4 board: one line while the text still fits at 26 px or more,
// otherwise wrapped at a size of its own. These are the sizes the texts
// start from; they are then fitted to the slot as measured (fit.js).
function fitTablero(t) {
  const n = chars(t);
  const one = Math.min(44, 420 / (0.8 * n));
  if (one >= 26) return { size: one, wrap: false };
  return { size: clamp(840 / (0.8 * n), 18, 30), wrap: true };
}

function fitLista(t) {
  return { size: clamp(860 / (0.62 * chars(t)), 24, 46), wrap: false };
}

// The measured fit of an answer in its slot: on one line from the size
// above down to the layout's least one-line size, else on two or more lines.
function fitOptions(layout, t) {
  const fit = layout === 'lista' ? fitLista(t) : fitTablero(t);
  if (layout === 'lista') return { max: fit.size, min: 24, wrap: 'after', wrapMin: 16 };
  if (!fit.wrap) return { max: fit.size, min: 26, wrap: 'after', wrapMin: 14 };
  return { max: fit.size, min: 14, wrap: true };
}

// The answers a question puts on the board: at most eight, each with a
// text and points whatever the record holds.
function answersOf(q) {
  const list = q && Array.isArray(q.answers) ? q.answers.slice(0, SLOTS) : [];
  return list.map((a) => {
    const r = isRecord(a) ? a : {};
    return { t: text(r.t), p: Number.isFinite(r.p) ? r.p : text(r.p), shown: r.shown === true, late: r.late === true };
  });
}

function keyOf(layout, q) {
  if (!q) return layout;
  return JSON.stringify([layout, text(q.text), answersOf(q).map((a) => [a.t, a.p])]);
}

function el(tag, cls, txt) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (txt !== undefined) e.textContent = txt;
  return e;
}

function makeTile(i) {
  const tile = el('div', 'tile');
  tile.dataset.n = String(i + 1);
  // Circuit of the attract light: down the left column, up the right one.
  tile.style.setProperty('--ci', String(i < 4 ? i : 11 - i));
  const card = el('div', 'card');
  const back = el('div', 'face back');
  const oval = el('div', 'oval');
  oval.appendChild(el('span', 'num digi', String(i + 1)));
  back.append(oval, el('span', 'lnum', String(i + 1)), el('span', 'guide'), el('span', 'ph digi', '- -'));
  const front = el('div', 'face front');
  const ans = el('div', 'ans');
  const pts = el('div', 'pts digi');
  front.append(ans, pts);
  card.append(back, front);
  tile.appendChild(card);
  // A turned card goes flat once it has landed (see the stylesheet).
  card.addEventListener('transitionend', (ev) => {
    if (ev.target === card && ev.propertyName === 'transform' && tile.classList.contains('shown')) {
      card.classList.add('settled');
    }
  });
  tile.parts = { card, back, front, ans, pts, hot: null };
  tile.t = '';
  tile.p = '';
  return tile;
}

// The reveal glow's face: the front's answer and points again, drawn once at
// a higher brightness (different class names keep it apart from the front).
function makeHot(tile) {
  const hot = el('div', 'face hot');
  const inner = el('div', 'hot-in');
  const ans = tile.parts.ans.cloneNode(true);
  ans.classList.replace('ans', 'h-ans');
  const pts = tile.parts.pts.cloneNode(true);
  pts.classList.replace('pts', 'h-pts');
  inner.append(ans, pts);
  hot.appendChild(inner);
  hot.setAttribute('aria-hidden', 'true');
  tile.parts.card.appendChild(hot);
  tile.parts.hot = hot;
}

// Rebuilds the slots when the board identity changed; new slots start
// hidden so that the render that follows turns shown answers over again.
function build(B, q, layout) {
  const key = keyOf(layout, q);
  if (key === B.boardKey && B.tiles.length === SLOTS) return false;
  const answers = answersOf(q);
  const frag = document.createDocumentFragment();
  const tiles = [];
  for (let i = 0; i < SLOTS; i++) {
    const tile = makeTile(i);
    const a = answers[i];
    if (a) {
      tile.t = a.t;
      tile.p = String(a.p);
      tile.parts.ans.textContent = a.t;
      writeNumber(tile.parts.pts, tile.p);
      makeHot(tile);
    }
    tiles.push(tile);
    frag.appendChild(tile);
  }
  // rows typing on the old board show their whole text as they go
  bcTyping.stopAll();
  B.el.tiles.replaceChildren(frag);
  B.tiles = tiles;
  B.boardKey = key;
  // measured once the slots are on the page
  tiles.forEach((tile) => {
    if (!tile.parts.hot) return;
    const o = fitOptions(layout, tile.t);
    fitText(tile.parts.ans, o);
    fitText(tile.parts.hot.querySelector('.h-ans'), o);
  });
  return true;
}

export const bcBoard = { SLOTS, fitTablero, fitLista, fitOptions, answersOf, keyOf, build };
