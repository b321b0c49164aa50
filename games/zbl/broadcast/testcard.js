// The test card of the screen-and-sound check: drawn in the stage's own
// 1920×1080 frame (so it is scaled exactly as the show), with the 5 % and
// 10 % safe areas for projectors that overscan, the window's real size and
// scale, colour and grey bars and the show's fonts. It covers the stage and
// leaves the game underneath as it was.
import { B } from './stage.js';

const STAGE_W = 1920;
const STAGE_H = 1080;
// 75 % bars, as a picture line-up uses them
const COLOURS = ['#bfbfbf', '#bfbf00', '#00bfbf', '#00bf00', '#bf00bf', '#bf0000', '#0000bf'];
const GREYS = 11;

let card = null;
let sizeLine = null;
let fontLine = null;

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

function percent(v) {
  return (Math.round(v * 1000) / 10).toLocaleString('es') + ' %';
}

// "Ventana 1280 × 720 px · escala 1 · cuadro al 66,7 %"
export function sizeText(width, height, ratio, scale) {
  const r = Math.round(ratio * 100) / 100;
  return 'Ventana ' + width + ' × ' + height + ' px · escala ' + r.toLocaleString('es') + ' · cuadro al ' + percent(scale);
}

function measure() {
  if (!sizeLine) return;
  const s = Math.min(window.innerWidth / STAGE_W, window.innerHeight / STAGE_H);
  sizeLine.textContent = sizeText(window.innerWidth, window.innerHeight, window.devicePixelRatio || 1, s);
  const ans = document.querySelector('#tiles .ans');
  const family = ans ? getComputedStyle(ans).fontFamily.split(',')[0].replace(/["']/g, '').trim() : '';
  fontLine.textContent = 'Respuestas' + (family ? ' (' + family + ')' : '') + ': DESAYUNAR · ÁÉÍÓÚ Ñ ¿¡ 50';
  if (ans) fontLine.style.fontFamily = getComputedStyle(ans).fontFamily;
}

function build() {
  const root = el('div', 'tc');
  root.id = 'testCard';
  root.hidden = true;
  const safe5 = el('div', 'tc-safe tc-5');
  safe5.append(el('span', 'tc-tag', '5 %'));
  const safe10 = el('div', 'tc-safe tc-10');
  safe10.append(el('span', 'tc-tag', '10 %'));
  const cross = el('div', 'tc-cross');
  const title = el('div', 'tc-title', 'PRUEBA DE PANTALLA Y SONIDO');
  const frame = el('div', 'tc-frame', 'Cuadro 1920 × 1080');
  sizeLine = el('div', 'tc-size');
  const colours = el('div', 'tc-bars');
  COLOURS.forEach((c) => { const b = el('div', 'tc-bar'); b.style.background = c; colours.append(b); });
  const greys = el('div', 'tc-greys');
  for (let i = 0; i < GREYS; i++) {
    const v = Math.round((255 * i) / (GREYS - 1));
    const b = el('div', 'tc-grey', String(Math.round((100 * i) / (GREYS - 1))));
    b.style.background = 'rgb(' + v + ',' + v + ',' + v + ')';
    b.style.color = v > 140 ? '#000' : '#fff';
    greys.append(b);
  }
  const fonts = el('div', 'tc-fonts');
  fonts.append(el('div', 'tc-font-show', 'Orbitron: ZUMBALO · RONDA 1 · ÁÉÍÓÚ Ñ ¿¡'), el('div', 'tc-font-digi digi', '0123456789'));
  fontLine = el('div', 'tc-font-ans');
  fonts.append(fontLine);
  root.append(safe5, safe10, cross, title, frame, sizeLine, colours, greys, fonts);
  B.el.stage.append(root);
  window.addEventListener('resize', measure);
  return root;
}

// Shown while the panel's check runs; `on` false takes it away.
export function testCard(on) {
  if (!card) {
    if (!on) return;
    card = build();
  }
  card.hidden = !on;
  document.body.classList.toggle('testcard', on);
  if (on) measure();
}
