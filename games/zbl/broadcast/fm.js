// The Fast Money layer: the team box, a board of two columns with one row per
// question (each answer and its points on cards of their own), the goal and
// the total, and the clock, which counts on display frames from the state's
// start instant against this window's own clock. Everything is derived from
// the state on each update; while Fast Money is on screen the layer also sets
// the stage's lights and takes the final screen for the result.
import { B, int, later, render as renderStage, restart, setSituation, setText, text, toggle } from './stage.js';
import { FM_PHASE_LABEL, fmPoints, fmResultTitle, fmTotal } from '../rules/fastmoney.js';
import { FM_QUESTIONS, MAX_ANSWERS } from '../banks/banks.js';
import { charCount, isRecord } from '../common.js';
import { num, writeNumber } from './counters.js';
import { fitText, onRefit } from './fit.js';
import { showFinal } from './final.js';
import { teamName } from '../rules/game.js';

// The result waits this long after the reveal that decided it; that
// reveal draws the screen again a little later, when the wait is over.
const RESULT_HOLD_MS = 1500;
const RESULT_REDRAW_MS = 1600;
const TAG_ALERT_MS = 2200;
const TOTAL_COUNT_MS = 900;
const LOW_SECONDS = 5;



let resultHoldUntil = 0;
let takenFrom = null;

// the board as built: its identity and, per player and question, the cards
let boardKey = null;
let cells = [[], []];
let teamShown = null;

// the clock: when the time ends (running) or what is left (stopped), and
// the second on screen (null after every update, so it is written again)
let clock = { running: false, endAt: 0, left: 0, capturing: false };
let shownSec = null;
let tagAlertOn = false;
let tagTimer = null;
let player = 0;

const chars = (t) => Math.max(1, charCount(t));
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The sizes texts start from, by their length; each is then fitted to its
// box as measured (fit.js): on one line down to the least size, and below
// that on two lines (or three) at that least size or a little under it.
function teamSize(n) {
  if (n <= 10) return 38;
  if (n <= 16) return 30;
  return 24;
}

const answerSize = (t) => clamp(560 / (0.78 * chars(t)), 22, 42);
const teamFit = (t) => ({ max: teamSize(charCount(t)), min: 24, wrap: 'after', wrapMin: 16 });
const answerFit = (t) => ({ max: answerSize(t), min: 22, wrap: 'after', wrapMin: 16 });

function titleSize(t) {
  const n = charCount(t);
  return n > 12 ? clamp(1650 / (0.8 * n), 64, 120) : null;
}

function el(tag, cls, txt) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (txt !== undefined) e.textContent = txt;
  return e;
}

// The record as the layer draws it: whatever the update holds, every field
// has its type, and each player has one cell (or none) per question.
function saneFm(f) {
  const rec = isRecord;
  const qs = (Array.isArray(f.qs) ? f.qs : []).slice(0, FM_QUESTIONS).map((q) => {
    const r = rec(q) ? q : {};
    const answers = Array.isArray(r.a) ? r.a.slice(0, MAX_ANSWERS) : [];
    return { q: text(r.q), a: answers.map((a) => ({ t: text(rec(a) ? a.t : ''), p: rec(a) && Number.isFinite(a.p) ? a.p : 0, v: [] })) };
  });
  const cellsOf = (p) => {
    const list = Array.isArray(f.cells) && Array.isArray(f.cells[p]) ? f.cells[p] : [];
    return qs.map((_, i) => {
      const c = list[i];
      if (!rec(c)) return null;
      return { t: text(c.t), g: Number.isInteger(c.g) ? c.g : null, shown: c.shown === 1 || c.shown === 2 ? c.shown : 0 };
    });
  };
  const t = rec(f.timer) ? f.timer : {};
  return {
    setName: text(f.setName),
    team: f.team === 'A' || f.team === 'B' ? f.team : null,
    goal: Math.max(1, int(f.goal)),
    prize: text(f.prize),
    fail: text(f.fail),
    showPrize: f.showPrize === true,
    qs,
    phase: Object.prototype.hasOwnProperty.call(FM_PHASE_LABEL, f.phase) ? f.phase : 'P1',
    player: f.player === 1 ? 1 : 0,
    cells: [cellsOf(0), cellsOf(1)],
    hideP1: f.hideP1 === true,
    hideClock: f.hideClock === true,
    showResult: f.showResult === true,
    result: f.result === 'win' || f.result === 'lose' ? f.result : null,
    timer: {
      left: Number.isFinite(t.left) ? Math.max(0, t.left) : 0,
      startedAt: Number.isFinite(t.startedAt) ? t.startedAt : null,
    },
  };
}

// ---- the board ----

function card(kind, backContent) {
  const c = el('div', 'fmc ' + kind);
  const inner = el('div', 'fmc-in');
  const back = el('div', 'fmf back');
  if (backContent) back.appendChild(backContent);
  const front = el('div', 'fmf front');
  const value = el('span', kind === 'pts' ? 'v digi' : 'v');
  front.appendChild(value);
  // brighter copies of both faces (fm.css): the back's made now, the
  // front's whenever its value changes
  const lit = el('div', 'fm-lit');
  lit.appendChild(back.cloneNode(true));
  const hot = el('div', 'fm-hot');
  lit.setAttribute('aria-hidden', 'true');
  hot.setAttribute('aria-hidden', 'true');
  inner.append(back, front, lit, hot);
  c.appendChild(inner);
  c.value = value;
  c.front = front;
  c.hot = hot;
  return c;
}

function copyFront(c) {
  c.hot.replaceChildren(c.front.cloneNode(true));
}

// the answers fitted again (fonts loaded late): their copies follow
onRefit(() => cells.forEach((col) => col.forEach((v) => copyFront(v.ans))));

function build(f) {
  const key = JSON.stringify([f.setName, f.qs.map((q) => q.q)]);
  if (key === boardKey) return;
  boardKey = key;
  const n = f.qs.length;
  const frag = document.createDocumentFragment();
  cells = [[], []];
  f.qs.forEach((_, i) => {
    const row = el('div', 'fm-row');
    [0, 1].forEach((p) => {
      const cell = el('div', 'fm-cell');
      // the attract light runs down the left column and back up the right one
      cell.style.setProperty('--ci', String(p === 0 ? i : 2 * n - 1 - i));
      const ans = card('ans', el('span', 'qn digi', String(i + 1)));
      const pts = card('pts');
      cell.append(ans, pts);
      row.appendChild(cell);
      cells[p][i] = { cell, ans, pts, t: null, points: null };
    });
    frag.appendChild(row);
  });
  B.el.fmRows.replaceChildren(frag);
}

// Turns a card to `on`; one turned on outside a reset glows.
function turn(c, on, reset) {
  if (on && !c.classList.contains('on') && !reset) restart(c.hot, 'glow');
  if (reset) c.hot.classList.remove('glow');
  toggle(c, 'on', on);
}

function renderCells(f, reset) {
  const hideP1 = f.hideP1;
  [0, 1].forEach((p) => {
    f.qs.forEach((_, i) => {
      const view = cells[p][i];
      const c = f.cells[p][i];
      const covered = p === 0 && hideP1;
      const textOn = !!c && c.shown >= 1 && !covered;
      const ptsOn = !!c && c.shown === 2 && !covered;
      const t = c ? c.t : '';
      if (t !== view.t) {
        view.t = t;
        view.ans.value.textContent = t;
        fitText(view.ans.value, answerFit(t));
        copyFront(view.ans);
      }
      // the value waits on the hidden face until the card turns
      const points = fmPoints(f, p, i);
      if (points !== view.points) {
        view.points = points;
        writeNumber(view.pts.value, String(points));
        copyFront(view.pts);
      }
      turn(view.ans, textOn, reset);
      turn(view.pts, ptsOn, reset);
      toggle(view.ans, 'blank', !!c && !t);
      toggle(view.pts, 'zero', ptsOn && points === 0);
      toggle(view.cell, 'covered', covered && !!c);
    });
  });
}

// ---- the clock ----

function readClock(f) {
  const { left, startedAt } = f.timer;
  const running = startedAt !== null;
  clock = { running, endAt: running ? startedAt + left : 0, left, capturing: f.phase === 'P1' || f.phase === 'P2' };
}

// Every display frame: one subtraction and one comparison, the digits
// written only when the second changes.
function clockStep() {
  if (!B.fmOn) return;
  const left = clock.running ? Math.max(0, clock.endAt - Date.now()) : clock.left;
  const sec = Math.ceil(left / 1000);
  if (sec === shownSec) return;
  const e = B.el.fmClock;
  if (clock.running && shownSec !== null) restart(e, 'tick');
  shownSec = sec;
  setText(B.el.fmTime, String(sec));
  toggle(e, 'low', clock.running && sec <= LOW_SECONDS);
  toggle(e, 'zero', clock.capturing && !clock.running && left <= 0);
}

function frame() {
  clockStep();
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);

function writeTag() {
  setText(B.el.fmTag, 'JUGADOR ' + (player + 1));
}

// The clock tag says something for a moment (seen only in the big clock).
export function tagAlert(msg) {
  const tag = B.el.fmTag;
  setText(tag, text(msg));
  tagAlertOn = true;
  restart(tag, 'alert');
  if (tagTimer !== null) clearTimeout(tagTimer);
  tagTimer = later(TAG_ALERT_MS, endTagAlert);
}

function endTagAlert() {
  tagTimer = null;
  tagAlertOn = false;
  B.el.fmTag.classList.remove('alert');
  writeTag();
}

// ---- the result ----

// Taken once from each update's effect, like the round prize.
function holdResult() {
  if (B.fx === takenFrom) return;
  takenFrom = B.fx;
  if (takenFrom && (takenFrom.win || takenFrom.lose)) resultHoldUntil = Date.now() + RESULT_HOLD_MS;
}

function resultVisible(f) {
  return f.showResult && !!f.result && Date.now() >= resultHoldUntil;
}

function finalOf(s, f) {
  if (!resultVisible(f)) return null;
  const title = fmResultTitle(f);
  const team = f.team;
  return {
    title,
    titleSize: titleSize(title),
    team: team ? teamName(s, team) : '',
    line: team === 'A' ? 'var(--team-a)' : team === 'B' ? 'var(--team-b)' : '#fff',
    score: fmTotal(f),
    confetti: f.result === 'win',
  };
}

// ---- the layer ----

function render(s, reset) {
  holdResult();
  if (!B.fmOn) return;
  const f = saneFm(s.fm);
  const fin = finalOf(s, f);
  setSituation(false, !!fin && f.result === 'win', reset);

  build(f);

  const team = f.team ? teamName(s, f.team) : '¡A JUGAR!';
  if (team !== teamShown) {
    teamShown = team;
    B.el.fmTeam.textContent = team;
    fitText(B.el.fmTeam, teamFit(team));
  }

  renderCells(f, reset);

  const total = fmTotal(f);
  if (num('fmTot', B.el.fmTotalV, total, reset, TOTAL_COUNT_MS) > 0) restart(B.el.fmTotal, 'bump');
  toggle(B.el.fmTotal, 'goal', total >= f.goal);
  setText(B.el.fmGoalV, String(f.goal));

  readClock(f);
  const big = clock.capturing && !f.hideClock;
  toggle(B.el.fmClock, 'big', big);
  toggle(B.el.fmClock, 'gone', f.hideClock);
  toggle(B.el.fm, 'bigclock', big);
  player = f.player;
  if (!tagAlertOn) writeTag();
  shownSec = null;
  clockStep();

  showFinal(fin, 'fm', reset);
}

function effect(fx) {
  if (!B.fmOn) return;
  switch (fx.type) {
    case 'fmDupe':
    case 'dupe':
      tagAlert('¡REPETIDA!');
      break;
    case 'fmTimeUp':
      if (fx.early) tagAlert('¡TERMINÓ!');
      break;
    case 'fmReveal':
      if (fx.win || fx.lose) later(RESULT_REDRAW_MS, () => renderStage(false));
      break;
    default:
      break;
  }
}

// A reset ends at once what pending steps would have ended.
function reset() {
  resultHoldUntil = 0;
  if (tagAlertOn && B.el.fmTag) endTagAlert();
  tagTimer = null;
}

export const fmLayer = { render, effect, reset };
