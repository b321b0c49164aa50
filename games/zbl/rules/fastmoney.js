// Fast Money: the record that lives in GameState.fm, its queries and its
// actions, joined to the game's action table. Nothing here runs a timer:
// the clock is a start instant and a remaining time, read against wallClock.now.
import { DEFAULT_CONFIG } from '../banks/settings.js';
import { FM_QUESTIONS, MAX_ANSWERS } from '../banks/banks.js';
import { charCount, cutChars, intValue, isRecord, textOf } from '../common.js';

// The one place the wall clock is read, so that tests can set the time.
export const wallClock = { now: () => Date.now() };

export const FM_PHASE_LABEL = Object.freeze({
  P1: 'Jugador 1 contesta',
  R1: 'Revelando jugador 1',
  P2: 'Jugador 2 contesta',
  R2: 'Revelando jugador 2',
  END: 'Terminado',
});

const MAX_TEXT = 60;
const TOGGLES = ['hideP1', 'hideClock', 'showPrize', 'showResult'];

const isCapturing = (fm) => !!fm && (fm.phase === 'P1' || fm.phase === 'P2');
const isEmpty = (v) => v === null || v === undefined;
const teamOf = (t) => (t === 'A' || t === 'B' ? t : null);

// The settings as the record needs them; a value that is missing or
// damaged falls back to its default instead of reaching the state.
function fmSettings(cfg) {
  const c = cfg || {};
  const d = DEFAULT_CONFIG;
  const int = (v) => intValue(v);
  const seconds = (v, dflt) => Math.max(5, Math.min(300, int(v) || dflt));
  const str = (v, dflt) => (v === null ? '' : textOf(v, dflt));
  return {
    goal: Math.max(1, int(c.fmGoal) || d.fmGoal),
    prize: str(c.fmPrize, d.fmPrize),
    fail: str(c.fmFail, d.fmFail),
    showPrize: c.fmShowPrize !== false,
    times: [seconds(c.fmTime1, d.fmTime1), seconds(c.fmTime2, d.fmTime2)],
  };
}

function setAt(fmBank, index) {
  if (!Array.isArray(fmBank) || !Number.isInteger(index) || index < 0 || index >= fmBank.length) return null;
  const set = fmBank[index];
  return set && Array.isArray(set.qs) && set.qs.length > 0 ? set : null;
}

// The bank's set the record was started from: the one at its position, and
// only while it still has the record's name. Importing another file can put
// a different set at that position; then the set in play is gone.
function setInPlay(fm, fmBank) {
  const set = setAt(fmBank, fm.set);
  return set && textOf(set.name, '') === fm.setName ? set : null;
}

const copyVariants = (v) => (Array.isArray(v) ? v.map((x) => textOf(x, '')) : []);

function copyQuestion(q) {
  const answers = q && Array.isArray(q.a) ? q.a.slice(0, MAX_ANSWERS) : [];
  return {
    q: textOf(q && q.q, ''),
    a: answers.map((a) => ({
      t: textOf(a && a.t, ''),
      p: Number.isFinite(a && a.p) ? a.p : 0,
      v: copyVariants(a && a.v),
    })),
  };
}

function newRecord(index, set, team, cfg) {
  const s = fmSettings(cfg);
  const qs = set.qs.slice(0, FM_QUESTIONS).map(copyQuestion);
  return {
    set: index,
    setName: textOf(set.name, ''),
    team: teamOf(team),
    goal: s.goal,
    prize: s.prize,
    fail: s.fail,
    showPrize: s.showPrize,
    times: s.times,
    qs,
    phase: 'P1',
    player: 0,
    cells: [qs.map(() => null), qs.map(() => null)],
    hideP1: false,
    hideClock: false,
    showResult: false,
    result: null,
    timer: { dur: s.times[0] * 1000, left: s.times[0] * 1000, startedAt: null },
  };
}

function cellAt(fm, p, i) {
  const list = fm && fm.cells && fm.cells[p];
  return (list && list[i]) || null;
}

// Whether a record (a saved one, say) is a whole Fast Money state: every
// field with its type, one cell list per player and question. Anything less
// would leave the panel's capture view with nothing sound to work on.
export function validFmState(fm) {
  const rec = isRecord;
  const int = Number.isInteger;
  const str = (v) => typeof v === 'string';
  const bool = (v) => typeof v === 'boolean';
  const isAnswer = (a) => rec(a) && str(a.t) && Number.isFinite(a.p) && Array.isArray(a.v) && a.v.every(str);
  const isQuestion = (q) => rec(q) && str(q.q) && Array.isArray(q.a) && q.a.length <= MAX_ANSWERS && q.a.every(isAnswer);
  if (!rec(fm) || !int(fm.set) || fm.set < 0 || !str(fm.setName) || !(fm.team === null || teamOf(fm.team))) return false;
  if (!int(fm.goal) || fm.goal < 1 || !str(fm.prize) || !str(fm.fail)) return false;
  if (!TOGGLES.every((k) => bool(fm[k]))) return false;
  if (!Array.isArray(fm.times) || fm.times.length !== 2 || !fm.times.every((t) => int(t) && t > 0)) return false;
  if (!Array.isArray(fm.qs) || fm.qs.length < 1 || fm.qs.length > FM_QUESTIONS || !fm.qs.every(isQuestion)) return false;
  if (!Object.prototype.hasOwnProperty.call(FM_PHASE_LABEL, fm.phase) || (fm.player !== 0 && fm.player !== 1)) return false;
  if (!(fm.result === null || fm.result === 'win' || fm.result === 'lose')) return false;
  const isCell = (c, i) => c === null || (rec(c) && str(c.t) && charCount(c.t) <= MAX_TEXT
    && (isEmpty(c.g) || c.g === -1 || (int(c.g) && c.g >= 0 && c.g < fm.qs[i].a.length))
    && (c.shown === 0 || c.shown === 1 || c.shown === 2));
  if (!Array.isArray(fm.cells) || fm.cells.length !== 2) return false;
  if (!fm.cells.every((list) => Array.isArray(list) && list.length === fm.qs.length && list.every(isCell))) return false;
  const t = fm.timer;
  const ms = (v) => Number.isFinite(v) && v >= 0;
  return rec(t) && ms(t.dur) && ms(t.left) && (t.startedAt === null || Number.isFinite(t.startedAt))
    && (t.ended === undefined || bool(t.ended));
}

// ---- queries ----

export const fmRunning = (fm) => !!fm && !!fm.timer && !isEmpty(fm.timer.startedAt);

export function fmLeft(fm, now) {
  const t = fm.timer;
  if (isEmpty(t.startedAt)) return t.left;
  const at = now === undefined ? wallClock.now() : now;
  return Math.max(0, t.left - (at - t.startedAt));
}

export const fmTimeOver = (fm) => fmLeft(fm) <= 0 || !!fm.timer.ended;

const untouched = (fm) => !fmRunning(fm) && fm.timer.left === fm.timer.dur;

export function fmRepeated(fm, i) {
  const a = cellAt(fm, 0, i);
  const b = cellAt(fm, 1, i);
  return !!a && !!b && Number.isInteger(a.g) && a.g >= 0 && b.g === a.g;
}

export function fmPoints(fm, p, i) {
  const cell = cellAt(fm, p, i);
  if (!cell || isEmpty(cell.g) || cell.g < 0) return 0;
  if (p === 1 && fmRepeated(fm, i)) return 0;
  const q = fm.qs[i];
  const answer = q && q.a[cell.g];
  return answer && Number.isFinite(answer.p) ? answer.p : 0;
}

export function fmTotal(fm) {
  let total = 0;
  for (let p = 0; p < 2; p++) {
    fm.qs.forEach((_, i) => {
      const cell = cellAt(fm, p, i);
      if (cell && cell.shown === 2) total += fmPoints(fm, p, i);
    });
  }
  return total;
}

export function fmPending(fm, p) {
  return fm.qs.filter((_, i) => {
    const cell = cellAt(fm, p, i);
    return !!cell && !!cell.t && isEmpty(cell.g);
  }).length;
}

// Rows of player p still to reveal: no cell, or points not yet shown.
function rowsLeft(fm, p) {
  const out = [];
  fm.qs.forEach((_, i) => {
    const cell = cellAt(fm, p, i);
    if (!cell || cell.shown < 2) out.push(i);
  });
  return out;
}

export function fmMain(state) {
  const fm = state && state.fm;
  if (!fm) return { action: null, label: '' };
  const p = fm.player;
  if (isCapturing(fm)) {
    if (fmRunning(fm)) return { action: null, label: 'RELOJ CORRIENDO…' };
    const filled = fm.qs.some((_, i) => !!cellAt(fm, p, i));
    if (untouched(fm) && !filled) return { action: null, label: 'INICIA EL RELOJ (F2)' };
    const k = fmPending(fm, p);
    if (k >= 1) {
      return { action: null, label: 'ASIGNA ' + (k === 1 ? 'LA RESPUESTA PENDIENTE' : 'LAS ' + k + ' RESPUESTAS PENDIENTES') };
    }
    return { action: 'fmReveal', label: 'REVELAR RESPUESTAS JUGADOR ' + (p + 1) };
  }
  const left = rowsLeft(fm, p);
  if (left.length) {
    const i = left[0];
    const cell = cellAt(fm, p, i);
    if (!cell || !cell.t) return { action: 'fmReveal', label: 'REVELAR RESPUESTA ' + (i + 1) + ' (vacía)' };
    if (!cell.shown) return { action: 'fmReveal', label: 'REVELAR RESPUESTA ' + (i + 1) };
    return { action: 'fmReveal', label: 'REVELAR PUNTOS ' + (i + 1) };
  }
  if (fm.phase === 'R1') return { action: 'fmNext', label: 'PASAR AL JUGADOR 2' };
  return { action: null, label: 'DINERO RÁPIDO TERMINADO' };
}

export function fmResultTitle(fm) {
  if (fm.result === 'win') {
    const prize = String(fm.prize == null ? '' : fm.prize).trim();
    return fm.showPrize && prize ? prize : '¡LO LOGRARON!';
  }
  const fail = String(fm.fail == null ? '' : fm.fail).trim();
  return fail || 'SE ACABÓ';
}

// A survey answer counts as captured when a cell of either player has it.
function captured(fm, i, g) {
  return [0, 1].some((p) => {
    const cell = cellAt(fm, p, i);
    return !!cell && cell.g === g;
  });
}

// With the bank, set `set` of it must also still be the set in play.
export function liveFm(state, set, question, fmBank) {
  const fm = state && state.fm;
  if (!fm || fm.set !== set || !Number.isInteger(question) || !fm.qs[question]) return null;
  if (fmBank !== undefined && !setInPlay(fm, fmBank)) return null;
  const q = fm.qs[question];
  return { count: q.a.length, locked: q.a.map((a, g) => (captured(fm, question, g) ? a.p : null)) };
}

export function syncFmQuestions(state, fmBank) {
  const fm = state && state.fm;
  const set = fm && setInPlay(fm, fmBank);
  if (!set) return;
  fm.qs.forEach((mine, i) => {
    const src = set.qs[i];
    if (!src || !Array.isArray(src.a) || Math.min(src.a.length, MAX_ANSWERS) !== mine.a.length) return;
    const copy = copyQuestion(src);
    mine.q = copy.q;
    mine.a.forEach((a, g) => {
      a.t = copy.a[g].t;
      a.v = copy.a[g].v;
      if (!captured(fm, i, g)) a.p = copy.a[g].p;
    });
  });
}

// ---- actions ----

function cleanText(t) {
  const s = (t == null ? '' : String(t)).trim().replace(/\s+/g, ' ');
  return cutChars(s, MAX_TEXT);
}

function stopClock(fm, now) {
  fm.timer.left = Math.round(fmLeft(fm, now));
  fm.timer.startedAt = null;
}

// Result of the reveal of one points (or blank) step.
function decide(fm, effect) {
  if (fm.phase === 'END') return;
  if (fmTotal(fm) >= fm.goal) {
    fm.result = 'win';
    effect.win = true;
  } else if (fm.player === 1 && !rowsLeft(fm, 1).length) {
    fm.result = 'lose';
    effect.lose = true;
  } else {
    return;
  }
  fm.phase = 'END';
  fm.showResult = true;
}

const fm = {
  fmStart(s, arg, ctx) {
    const a = arg || {};
    const set = setAt(ctx && ctx.fmBank, a.set);
    if (!set) return undefined;
    s.fm = newRecord(a.set, set, a.team, ctx.cfg);
    s.mode = 'fm';
    s.waiting = false;
    s.showQuestion = false;
    return { type: 'fmIntro', goal: s.fm.goal };
  },

  fmRestart(s, arg, ctx) {
    const old = s.fm;
    const set = old && setInPlay(old, ctx && ctx.fmBank);
    if (!set) return undefined;
    s.fm = newRecord(old.set, set, old.team, ctx.cfg);
    s.waiting = false;
    return { type: 'fmIntro', goal: s.fm.goal };
  },

  fmExit(s) {
    if (s.mode !== 'fm') return undefined;
    s.mode = 'game';
    s.fm = null;
    return { type: 'fmExit' };
  },

  fmTimer(s, arg) {
    const f = s.fm;
    if (!isCapturing(f)) return undefined;
    const op = arg !== null && typeof arg === 'object' ? arg.op : arg;
    const t = f.timer;
    const now = wallClock.now();
    switch (op) {
      case 'start':
        if (fmRunning(f) || !(t.left > 0) || t.ended) return undefined;
        t.startedAt = now;
        f.hideClock = false;
        return { type: 'fmTimer', op: 'start' };
      case 'pause':
        if (!fmRunning(f)) return undefined;
        stopClock(f, now);
        return { type: 'fmTimer', op: 'pause' };
      case 'end':
        if (t.ended || fmLeft(f, now) <= 0 || untouched(f)) return undefined;
        stopClock(f, now);
        t.ended = true;
        return { type: 'fmTimeUp', early: true };
      case 'reset':
        delete t.ended;
        t.left = t.dur;
        t.startedAt = null;
        return undefined;
      default:
        return undefined;
    }
  },

  fmTimeUp(s) {
    const f = s.fm;
    if (!isCapturing(f) || !fmRunning(f)) return undefined;
    f.timer.left = 0;
    f.timer.startedAt = null;
    return { type: 'fmTimeUp' };
  },

  fmSet(s, arg) {
    const f = s.fm;
    const a = arg || {};
    if (!isCapturing(f) || !Number.isInteger(a.row) || a.row < 0 || a.row >= f.qs.length) return undefined;
    const row = a.row;
    const cells = f.cells[f.player];
    if (a.clear) {
      cells[row] = null;
      return undefined;
    }
    const g = isEmpty(a.g) ? null : a.g;
    if (g !== null && g !== -1 && !(Number.isInteger(g) && g >= 0 && g < f.qs[row].a.length)) return undefined;
    const t = cleanText(a.t);
    if (!t && g === null) return undefined;
    if (f.player === 1 && g !== null && g >= 0 && fmRunning(f)) {
      const first = cellAt(f, 0, row);
      if (first && first.g === g) return { type: 'fmDupe', row };
    }
    cells[row] = { t, g, shown: 0 };
    return undefined;
  },

  fmReveal(s) {
    const f = s.fm;
    if (!f || s.mode !== 'fm') return undefined;
    if (isCapturing(f) && fmMain(s).action !== 'fmReveal') return undefined;
    const left = rowsLeft(f, f.player);
    if (!left.length) return undefined;
    if (isCapturing(f)) {
      if (f.player === 0) {
        f.phase = 'R1';
      } else {
        f.phase = 'R2';
        f.hideP1 = false;
      }
    }
    const p = f.player;
    const i = left[0];
    let cell = f.cells[p][i];
    if (!cell) cell = f.cells[p][i] = { t: '', g: -1, shown: 0 };
    const effect = { type: 'fmReveal', p, i };
    if (!cell.t) {
      cell.shown = 2;
      effect.stage = 'blank';
      // 0 for every blank answer the capture view can make; an assigned
      // answer saved without text still reports what it adds to the total.
      effect.points = fmPoints(f, p, i);
    } else if (!cell.shown) {
      cell.shown = 1;
      effect.stage = 'text';
      return effect;
    } else {
      cell.shown = 2;
      effect.stage = 'points';
      effect.points = fmPoints(f, p, i);
      effect.top = effect.points > 0 && cell.g === 0;
    }
    decide(f, effect);
    return effect;
  },

  fmNext(s) {
    const f = s.fm;
    if (!f || f.phase !== 'R1' || rowsLeft(f, 0).length) return undefined;
    const ms = f.times[1] * 1000;
    f.phase = 'P2';
    f.player = 1;
    f.hideP1 = true;
    f.hideClock = false;
    f.timer = { dur: ms, left: ms, startedAt: null };
    return { type: 'fmPlayer2' };
  },

  fmToggle(s, name) {
    const f = s.fm;
    if (!f || TOGGLES.indexOf(name) < 0) return undefined;
    if (name === 'showResult' && !f.result) return undefined;
    f[name] = !f[name];
    return undefined;
  },

  fmTeam(s, team) {
    if (s.fm) s.fm.team = teamOf(team);
    return undefined;
  },

  fmConfig(s, cfg) {
    const f = s.fm;
    if (!f) return undefined;
    const c = fmSettings(cfg);
    f.prize = c.prize;
    f.fail = c.fail;
    f.showPrize = c.showPrize;
    f.times = c.times;
    if (!f.result) f.goal = c.goal;
    if (isCapturing(f) && untouched(f) && !f.timer.ended) {
      f.timer.dur = f.timer.left = c.times[f.player] * 1000;
    }
    return undefined;
  },
};

export const FM_ACTION_TABLE = Object.freeze(fm);
export const FM_ACTIONS = Object.freeze(Object.keys(fm));
