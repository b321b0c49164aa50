// The one-shot looks an effect adds on top of the picture the state draws:
// the round intro, banners, the giant strike Xs with the board's shake and
// red glow, the round win, the board's light cascade and the white flash.
// Delayed steps are pending timers (B.later), so a reset cancels them; the
// confetti of the final screen is started and stopped from the render.
//
// Glows and brightness peaks are layers drawn once whose opacity pulses
// (effects.css); only transform and opacity animate.
import { B, int, later, oneShot, restart, text, toggle } from './stage.js';
import { TIMING } from '../rules/timing.js';
import { bcBoard } from './board.js';
import { confetti } from './confetti.js';
import { isRecord } from '../common.js';
import { multLabel, teamName as teamNameOf } from '../rules/game.js';


const T = Object.freeze({
  topBoxes: 2000,
  cascade: 2200,
  wave: 110,
  markStagger: 80,
  xEnd: 1400,
  stealBanner: 1450,
});

const RED = 'var(--red)';
const ORANGE = '#ff9d2e';
const TEAM_COLOUR = { A: 'var(--team-a)', B: 'var(--team-b)' };
// banner texts wider than this are set smaller (the band is 1920 px wide)
const BANNER_TEXT_W = 1800;

let ready = false;
let xEndTimer = null;
let finalSeen = '';

function el(tag, cls, txt) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (txt !== undefined) e.textContent = txt;
  return e;
}

const isTeam = (t) => t === 'A' || t === 'B';
const teamName = (t) => teamNameOf(B.state, t);

// The glow layers that live inside elements other layers draw, made once.
function setup() {
  if (ready) return;
  ready = true;
  const board = B.el.board;
  board.prepend(el('div', 'fx-xglow'));
  const drain = B.el.pool.appendChild(el('div', 'fx-drain'));
  oneShot(drain, 'fx-peak-30', () => B.el.pool.classList.remove('drain'));
  oneShot(board, 'fx-shake', () => board.classList.remove('shake'));
  oneShot(B.el.intro, 'fx-intro', () => B.el.intro.classList.remove('run'));
  oneShot(B.el.banner, 'fx-banner', () => B.el.banner.classList.remove('run'));
  // The boxes and the team panels carry attract mode's own animations,
  // which take the place of their one-shot (cancelled, it never ends): the
  // glow inside each ends it too.
  ['roundBox', 'typeBox'].forEach((id) => {
    const box = document.getElementById(id);
    const clear = () => box.classList.remove('fx-enter');
    oneShot(box, 'fx-enter', clear);
    oneShot(box.appendChild(el('div', 'fx-flare')), 'fx-out', clear);
  });
  ['A', 'B'].forEach((t) => {
    const panel = B.el['team' + t];
    const clear = () => panel.removeAttribute('data-fx');
    oneShot(panel, 'fx-team-win', clear);
    // (before the panel's texts, which lie over it)
    oneShot(panel.insertBefore(el('div', 'fx-win'), panel.querySelector('.tag')), 'fx-peak-20', clear);
  });
}

// A slot's wave: its back face again, drawn once brighter, with the glows
// around and inside it, over the back face.
function waveOf(tile) {
  if (tile.fxWave && tile.fxWave.isConnected) return tile.fxWave;
  const wave = el('div', 'fx-wave');
  const face = tile.parts.back.cloneNode(true);
  face.className = 'back fx-wave-face';
  wave.appendChild(face);
  wave.setAttribute('aria-hidden', 'true');
  oneShot(wave, 'fx-wave', () => wave.classList.remove('run'));
  tile.parts.card.appendChild(wave);
  tile.fxWave = wave;
  return wave;
}

function cancel(id) {
  if (id === null) return;
  clearTimeout(id);
  B.timers = B.timers.filter((t) => t !== id);
}

// Runs fn after ms as a pending step, or at once for 0.
function at(ms, fn) {
  if (ms <= 0) fn();
  else later(ms, fn);
}

// ---- blocks ----

function flash() {
  restart(B.el.flash, 'run');
}

// Sets a one-line text no wider than the band: the base size, smaller
// when the text does not fit.
function fitLine(e, t, base) {
  e.textContent = t;
  e.style.fontSize = base + 'px';
  if (!t) return;
  const w = e.scrollWidth;
  if (w > BANNER_TEXT_W) e.style.fontSize = Math.floor((base * BANNER_TEXT_W) / w) + 'px';
}

// Title and subtitle of the intro, each a sharp line over a blurred copy
// that gives way to it as it pops in.
function introLine(e, t, size) {
  const sharp = el('span', 'fx-sharp', t);
  const soft = el('span', 'fx-soft', t);
  soft.setAttribute('aria-hidden', 'true');
  e.replaceChildren(soft, sharp);
  if (size) e.style.fontSize = size + 'px';
  else e.style.removeProperty('font-size');
}

function intro(title, sub, size) {
  const e = B.el.intro;
  introLine(document.getElementById('iTitle'), title, size);
  introLine(document.getElementById('iSub'), sub, 0);
  toggle(e, 'has-sub', !!sub);
  restart(e, 'run');
  flash();
}

function banner(title, sub, colour, ms) {
  const e = B.el.banner;
  e.style.setProperty('--bc', colour || 'var(--gold)');
  e.style.setProperty('--dur', (ms || 2800) + 'ms');
  fitLine(document.getElementById('bTitle'), text(title), 104);
  fitLine(document.getElementById('bSub'), text(sub), 46);
  restart(e, 'run');
}

function endX() {
  xEndTimer = null;
  B.el.board.classList.remove('xglow');
  B.el.xLayer.replaceChildren();
}

function bigX(n) {
  const layer = B.el.xLayer;
  const marks = [];
  for (let i = 0; i < Math.max(1, int(n)); i++) {
    const m = el('div', 'fx-mark');
    m.appendChild(el('span', '', 'X'));
    m.style.animationDelay = i * T.markStagger + 'ms';
    marks.push(m);
  }
  layer.replaceChildren(...marks);
  restart(B.el.board, 'shake');
  B.el.board.classList.add('xglow');
  // a new X lasts its own time
  cancel(xEndTimer);
  xEndTimer = later(T.xEnd, endX);
}

function topBoxes() {
  ['roundBox', 'typeBox'].forEach((id) => restart(document.getElementById(id), 'fx-enter'));
}

// The slots that hold an answer light up one after the other.
function cascade(delay) {
  const answers = bcBoard.answersOf(isRecord(B.state.q) ? B.state.q : null);
  let k = 0;
  B.tiles.forEach((tile, i) => {
    if (!answers[i]) return;
    at(delay + T.wave * k++, () => {
      if (tile.isConnected) restart(waveOf(tile), 'run');
    });
  });
}

// The round-win moment; the prize itself is released by the main board
// at the same time.
function win(award) {
  if (!isRecord(award) || !isTeam(award.team)) return;
  const t = award.team;
  const sub = (award.how === 'steal' ? '¡ROBO EXITOSO! ' : '') + '+' + int(award.points) + ' PUNTOS';
  banner(teamName(t), sub, TEAM_COLOUR[t], 3200);
  // (an attribute, not a class: the panel's classes say what the state shows)
  const panel = B.el['team' + t];
  panel.removeAttribute('data-fx');
  void panel.offsetWidth;
  panel.setAttribute('data-fx', 'win');
  restart(B.el.pool, 'drain');
}

function roundTitle(fx) {
  const mult = int(fx.mult) >= 1 ? int(fx.mult) : 1;
  const title = fx.tiebreak === true ? 'DESEMPATE' : 'RONDA ' + int(fx.n);
  return { title, sub: multLabel(mult) + (mult > 1 ? ' · x' + mult : '') };
}

// ---- the effect table ----

const TABLE = {
  round(fx) {
    if (fx.reset) {
      cascade(0);
      return;
    }
    const r = roundTitle(fx);
    intro(r.title, r.sub);
    later(T.topBoxes, topBoxes);
    cascade(T.cascade);
  },
  newQuestion: () => cascade(0),
  animate: () => cascade(0),
  reveal(fx) {
    if (isRecord(fx.award)) later(TIMING.winAfterReveal, () => win(fx.award));
  },
  strike(fx) {
    bigX(fx.count);
    if (isTeam(fx.steal)) {
      const t = fx.steal;
      later(T.stealBanner, () => banner('¡ROBO!', 'Oportunidad para ' + teamName(t), RED, 3000));
    }
    if (isRecord(fx.award)) later(TIMING.winAfterSteal, () => win(fx.award));
  },
  x0: () => bigX(1),
  play(fx) {
    if (isTeam(fx.team)) banner('¡A JUGAR!', teamName(fx.team), TEAM_COLOUR[fx.team], 2200);
  },
  award: (fx) => win(fx.award),
  gameOver: flash,
  waiting: flash,
  dupe() {
    // (in Fast Money the clock tag says it)
    if (!B.fmOn) banner('¡REPETIDA!', '', ORANGE, 1800);
  },
  time: () => banner('¡TIEMPO!', '', RED, 1800),
  fmIntro: (fx) => intro('DINERO RÁPIDO', 'META ' + int(fx.goal) + ' PUNTOS', 140),
  fmPlayer2: () => intro('JUGADOR 2', ''),
  fmTimeUp(fx) {
    if (!fx.early) banner('¡TIEMPO!', '', RED, 1800);
  },
  fmExit: flash,
};

export const effects = {
  render() {
    setup();
    // the attract light runs over every slot's brighter copy
    if (B.attract && !B.fmOn) B.tiles.forEach(waveOf);
    // the confetti follows the final screen on show: running while it
    // shows a winner
    if (B.lastFinal !== finalSeen) {
      finalSeen = B.lastFinal;
      if (finalSeen.endsWith('+')) confetti.start();
      else confetti.stop();
    }
  },

  effect(fx) {
    setup();
    if (Object.prototype.hasOwnProperty.call(TABLE, fx.type)) TABLE[fx.type](fx);
  },

  // What pending steps would have ended ends now.
  reset() {
    xEndTimer = null;
    endX();
  },
};
