// The rules of the survey game: the GameState record, its queries and the
// game actions of `actions`. Every action takes (state, argument, context),
// changes the state in place and returns an Effect, or, when it is not valid
// now, changes nothing and returns undefined. Effects are plain records whose
// fields are present only when their variant carries them.
import { MAX_ANSWERS } from '../banks/banks.js';
import { FM_ACTION_TABLE } from './fastmoney.js';
import { cutChars, intValue, textOf } from '../common.js';

export const PHASE_LABEL = Object.freeze({
  SETUP: 'Preparación',
  FACEOFF: 'Cara a cara',
  PLAY: 'Jugando',
  STEAL: 'Robo',
  POST_ROUND: 'Ronda cerrada',
  GAME_OVER: 'Fin del juego',
});

const isTeam = (t) => t === 'A' || t === 'B';
const text = (v) => textOf(v, '');
// A team name keeps at most 40 characters.
export const MAX_NAME = 40;
const teamNameText = (v) => cutChars(v, MAX_NAME);

export const other = (t) => (t === 'A' ? 'B' : 'A');

export const refKey = (ref) => (ref !== null && typeof ref === 'object' ? ref.g + ':' + ref.r : '');

function gamesOf(bank) {
  return Array.isArray(bank) ? bank : [];
}

function roundsOf(game) {
  return game && Array.isArray(game.rounds) ? game.rounds : [];
}

// The bank's question record for a reference, or null. A record resolves
// only when it has a non-empty answer list.
export function questionAt(bank, ref) {
  if (ref === null || typeof ref !== 'object') return null;
  const { g, r } = ref;
  if (!Number.isInteger(g) || !Number.isInteger(r) || g < 0 || r < 0) return null;
  const q = roundsOf(gamesOf(bank)[g])[r];
  return q !== null && typeof q === 'object' && Array.isArray(q.a) && q.a.length > 0 ? q : null;
}

// Survey points of a bank answer as a safe integer (0 when unreadable).
function points(p) {
  if (Number.isFinite(p)) return Math.max(-Number.MAX_SAFE_INTEGER, Math.min(Number.MAX_SAFE_INTEGER, Math.trunc(p))) || 0;
  return intValue(p) || 0;
}

// A bank answer (a pair of text and points) as text and points.
function answerOf(pair) {
  const a = Array.isArray(pair) ? pair : [];
  return { t: text(a[0]), p: points(a[1]) };
}

export function multFor(cfg, round) {
  const list = cfg && Array.isArray(cfg.multipliers) ? cfg.multipliers : [];
  if (!Number.isInteger(round) || round < 1 || list.length === 0) return 1;
  const m = intValue(list[Math.min(round, list.length) - 1]);
  return m !== null && m >= 1 ? m : 1;
}

export function multLabel(m) {
  if (m === 1) return 'SENCILLA';
  if (m === 2) return 'DOBLE';
  if (m === 3) return 'TRIPLE';
  return 'x' + m;
}

// How many answers a face-off may reveal, as the rules read the setting.
export function faceoffMax(cfg) {
  const n = intValue(cfg && cfg.faceoffMax) || 2;
  return Math.max(1, Math.min(MAX_ANSWERS, n));
}

// A score set by hand ("Corregir puntos"): a whole number from 0 to
// MAX_SCORE, typed as plain digits or given as a number.
export const MAX_SCORE = 99999;
const SCORE_ERROR = 'Los puntos deben ser un número entero de 0 a 99,999.';

// { ok: true, value } or { ok: false, error } with the operator's message.
export function readScore(v) {
  const t = typeof v === 'number' ? String(v) : typeof v === 'string' ? v.trim() : '';
  if (t === '') return { ok: false, error: 'Escribe los puntos del equipo.' };
  if (!/^\d{1,5}$/.test(t)) return { ok: false, error: SCORE_ERROR };
  return { ok: true, value: Number(t) };
}

const winnerOf = (s) => (s.teams.A.score > s.teams.B.score ? 'A' : s.teams.B.score > s.teams.A.score ? 'B' : 'TIE');

export function newGame(cfg, bank, prev) {
  const c = cfg || {};
  const games = gamesOf(bank);
  const gameIndex = Math.max(0, Math.min(games.length - 1, intValue(c.gameIndex) || 0));
  const game = games[gameIndex];
  const names = Array.isArray(c.teamNames) ? c.teamNames : [];
  const nameOf = (v) => teamNameText(typeof v === 'string' ? v : '');
  const nonEmpty = (v) => typeof v === 'string' && v !== '';
  return {
    gameIndex,
    gameName: text(game && game.name),
    totalRounds: roundsOf(game).length,
    round: 0,
    phase: 'SETUP',
    waiting: prev && typeof prev.waiting === 'boolean' ? prev.waiting : true,
    showQuestion: false,
    q: null,
    nextRef: { g: gameIndex, r: 0 },
    used: [],
    pool: 0,
    control: null,
    starter: null,
    strikes: 0,
    faceoff: 0,
    stealFailed: false,
    roundWinner: null,
    roundPoints: 0,
    startScores: { A: 0, B: 0 },
    teams: { A: { name: nameOf(names[0]), score: 0 }, B: { name: nameOf(names[1]), score: 0 } },
    log: [],
    winner: null,
    theme: prev && nonEmpty(prev.theme) ? prev.theme : nonEmpty(c.theme) ? c.theme : 'clasico',
    mode: 'game',
    fm: null,
  };
}

// The game a new game proposes: after a finished game the next one of the
// bank (wrapping), so that the same questions are not played twice in a
// row; otherwise the game in play. The operator may still choose another.
export function nextGameIndex(state, bank) {
  const n = gamesOf(bank).length;
  const gi = intValue(state && state.gameIndex) || 0;
  if (n < 1) return 0;
  const at = Math.max(0, Math.min(n - 1, gi));
  return state && state.phase === 'GAME_OVER' ? (at + 1) % n : at;
}

export function defaultNext(state, bank) {
  const gi = state.gameIndex;
  if (state.round < state.totalRounds) return { g: gi, r: state.round };
  const games = gamesOf(bank);
  const used = new Set(state.used);
  for (let k = 1; k <= games.length; k++) {
    const g = (gi + k) % games.length;
    const rounds = roundsOf(games[g]);
    for (let r = 0; r < rounds.length; r++) {
      const ref = { g, r };
      if (!used.has(refKey(ref)) && questionAt(bank, ref)) return ref;
    }
  }
  return { g: gi, r: 0 };
}

export const allShown = (state) => !!(state.q && state.q.answers.every((a) => a.shown));

export const inRound = (state) => state.phase === 'FACEOFF' || state.phase === 'PLAY' || state.phase === 'STEAL';

export function faceoffReady(state, cfg) {
  if (state.mode !== 'game' || state.phase !== 'FACEOFF' || !state.q) return null;
  if (state.q.answers[0] && state.q.answers[0].shown) return 'top';
  if (state.faceoff >= faceoffMax(cfg)) return 'max';
  return null;
}

export function mainAction(state) {
  switch (state.phase) {
    case 'SETUP':
      return { action: 'startRound', label: 'EMPEZAR RONDA 1' };
    case 'POST_ROUND':
      if (state.round < state.totalRounds) {
        return { action: 'startRound', label: 'SIGUIENTE RONDA (' + (state.round + 1) + ')' };
      }
      if (state.teams.A.score === state.teams.B.score) return { action: 'startRound', label: 'RONDA DE DESEMPATE' };
      return { action: 'endGame', label: 'FIN DEL JUEGO' };
    case 'GAME_OVER':
      return { action: null, label: 'JUEGO TERMINADO' };
    default:
      return { action: null, label: 'RONDA EN CURSO' };
  }
}

export function liveRound(state, gi, ri) {
  const q = state.q;
  if (state.mode === 'fm' || !q || state.phase === 'SETUP' || !q.ref || q.ref.g !== gi || q.ref.r !== ri) return null;
  return { count: q.answers.length, locked: q.answers.map((a) => (a.shown ? a.p : null)) };
}

export function teamName(state, t) {
  const team = state && state.teams && state.teams[t];
  const name = team ? text(team.name).trim() : '';
  return name || 'EQUIPO ' + t;
}

export function syncGameQuestion(state, bank) {
  const q = state.q;
  const src = q && questionAt(bank, q.ref);
  if (!src || src.a.length !== q.answers.length) return;
  q.text = text(src.q);
  q.answers.forEach((a, i) => {
    const from = answerOf(src.a[i]);
    a.t = from.t;
    if (!a.shown) a.p = from.p;
  });
}

// ---- helpers that change the state ----

function loadQuestion(src, ref, mult) {
  return {
    text: text(src.q),
    ref: { g: ref.g, r: ref.r },
    mult,
    answers: src.a.slice(0, MAX_ANSWERS).map((pair) => ({ ...answerOf(pair), shown: false, late: false })),
  };
}

function clearRound(s) {
  s.pool = 0;
  s.control = null;
  s.starter = null;
  s.strikes = 0;
  s.faceoff = 0;
  s.stealFailed = false;
  s.roundWinner = null;
  s.roundPoints = 0;
}

// Closes the round: the pool goes to `team`; returns the Award.
function award(s, team, how) {
  const pts = s.pool;
  s.teams[team].score += pts;
  s.roundWinner = team;
  s.roundPoints = pts;
  s.log.push({ round: s.round, mult: s.q ? s.q.mult : 1, team, points: pts, how });
  s.pool = 0;
  s.phase = 'POST_ROUND';
  return { team, points: pts, how };
}

const ctxOf = (ctx) => ctx || {};

// ---- the game actions ----

const game = {
  startRound(s, arg, ctx) {
    const { cfg, bank } = ctxOf(ctx);
    const src = questionAt(bank, s.nextRef);
    if (mainAction(s).action !== 'startRound' || !src) return undefined;
    s.round += 1;
    const mult = multFor(cfg, s.round);
    s.q = loadQuestion(src, s.nextRef, mult);
    s.used.push(refKey(s.nextRef));
    clearRound(s);
    s.startScores = { A: s.teams.A.score, B: s.teams.B.score };
    s.phase = 'FACEOFF';
    s.showQuestion = false;
    s.waiting = false;
    s.nextRef = defaultNext(s, bank);
    return { type: 'round', n: s.round, mult, tiebreak: s.round > s.totalRounds };
  },

  setQuestion(s, ref, ctx) {
    const { bank } = ctxOf(ctx);
    const src = questionAt(bank, ref);
    if (!src) return undefined;
    if (s.phase === 'FACEOFF') {
      if (!s.q || s.q.answers.some((a) => a.shown)) return undefined;
      const oldKey = refKey(s.q.ref);
      s.used = s.used.filter((k) => k !== oldKey);
      s.q = loadQuestion(src, ref, s.q.mult);
      s.used.push(refKey(ref));
      s.nextRef = defaultNext(s, bank);
      return { type: 'newQuestion' };
    }
    if (s.phase === 'SETUP' || s.phase === 'POST_ROUND' || s.phase === 'GAME_OVER') {
      s.nextRef = { g: ref.g, r: ref.r };
    }
    return undefined;
  },

  reveal(s, n, ctx) {
    const q = s.q;
    if (!q || !Number.isInteger(n) || n < 1 || n > q.answers.length || q.answers[n - 1].shown) return undefined;
    const ans = q.answers[n - 1];
    const value = ans.p * q.mult;
    switch (s.phase) {
      case 'FACEOFF':
        if (s.faceoff >= faceoffMax(ctxOf(ctx).cfg)) return undefined;
        s.faceoff += 1;
        ans.shown = true;
        s.pool += value;
        return { type: 'reveal', n, top: n === 1 };
      case 'PLAY':
        ans.shown = true;
        s.pool += value;
        if (allShown(s)) return { type: 'reveal', n, award: award(s, s.control, 'board') };
        return { type: 'reveal', n, top: n === 1 };
      case 'STEAL':
        ans.shown = true;
        s.pool += value;
        return { type: 'reveal', n, award: award(s, s.control, 'steal') };
      case 'POST_ROUND':
      case 'GAME_OVER':
        ans.shown = true;
        ans.late = true;
        return { type: 'reveal', n, late: true };
      default:
        return undefined;
    }
  },

  play(s, team) {
    if (s.phase !== 'FACEOFF' || !isTeam(team)) return undefined;
    s.control = team;
    s.starter = team;
    s.phase = 'PLAY';
    return { type: 'play', team };
  },

  strike(s) {
    if (s.phase === 'PLAY') {
      s.strikes += 1;
      if (s.strikes < 3) return { type: 'strike', count: s.strikes };
      s.phase = 'STEAL';
      s.control = other(s.starter);
      return { type: 'strike', count: 3, steal: s.control };
    }
    if (s.phase === 'STEAL') {
      s.stealFailed = true;
      return { type: 'strike', count: 1, award: award(s, s.starter, 'stealFail') };
    }
    return undefined;
  },

  strike0(s) {
    if (s.phase === 'SETUP' || s.phase === 'GAME_OVER') return undefined;
    return { type: 'x0' };
  },

  resetStrikes(s) {
    if (s.phase === 'PLAY' && s.strikes > 0) s.strikes = 0;
    return undefined;
  },

  awardTo(s, team) {
    if (!inRound(s) || !isTeam(team)) return undefined;
    return { type: 'award', award: award(s, team, 'manual') };
  },

  resetRound(s, arg, ctx) {
    const { bank } = ctxOf(ctx);
    const src = s.q && questionAt(bank, s.q.ref);
    if (s.round <= 0 || s.phase === 'SETUP' || s.phase === 'GAME_OVER' || !src) return undefined;
    s.teams.A.score = s.startScores.A;
    s.teams.B.score = s.startScores.B;
    s.log = s.log.filter((e) => e.round !== s.round);
    const mult = s.q.mult;
    s.q = loadQuestion(src, s.q.ref, mult);
    clearRound(s);
    s.phase = 'FACEOFF';
    s.showQuestion = false;
    return { type: 'round', n: s.q.answers.length, mult, reset: true };
  },

  endGame(s) {
    if (s.phase !== 'POST_ROUND') return undefined;
    const a = s.teams.A.score;
    const b = s.teams.B.score;
    s.winner = a > b ? 'A' : b > a ? 'B' : 'TIE';
    s.phase = 'GAME_OVER';
    s.showQuestion = false;
    return { type: 'gameOver', winner: s.winner };
  },

  // A team's score corrected by hand, in the main game. No effect: the
  // broadcast counts to it without a round-win moment. A round restarted
  // afterwards keeps the correction, and a finished game its right winner.
  setScore(s, arg) {
    if (s.mode !== 'game' || arg === null || typeof arg !== 'object' || !isTeam(arg.team)) return undefined;
    const r = readScore(arg.score);
    const team = s.teams[arg.team];
    if (!r.ok || r.value === team.score) return undefined;
    const delta = r.value - team.score;
    team.score = r.value;
    if (s.phase === 'GAME_OVER') s.winner = winnerOf(s);
    else if (s.round > 0) s.startScores[arg.team] = Math.max(0, s.startScores[arg.team] + delta);
    return undefined;
  },

  toggleQuestion(s) {
    if (s.q) s.showQuestion = !s.showQuestion;
    return undefined;
  },

  setWaiting(s, on) {
    if (typeof on !== 'boolean' || on === s.waiting) return undefined;
    s.waiting = on;
    return { type: 'waiting', on };
  },

  setName(s, arg) {
    if (arg === null || typeof arg !== 'object' || !isTeam(arg.team)) return undefined;
    s.teams[arg.team].name = teamNameText(text(arg.name));
    return undefined;
  },

  setTheme(s, id) {
    if (typeof id === 'string' && id !== '') s.theme = id;
    return undefined;
  },

  animate(s) {
    return s.q ? { type: 'animate', n: s.q.answers.length } : undefined;
  },

  dupe: () => ({ type: 'dupe' }),
  especificar: () => ({ type: 'especificar' }),
  time: () => ({ type: 'time' }),
};

// The one action table: the game's actions and Fast Money's (left open:
// tests add rules of their own).
export const actions = { ...game, ...FM_ACTION_TABLE };
export const GAME_ACTIONS = Object.freeze(Object.keys(game));

// The action of that name in the table, or null.
export const action = (name) => {
  const fn = Object.prototype.hasOwnProperty.call(actions, name) ? actions[name] : null;
  return typeof fn === 'function' ? fn : null;
};

// Whether an action would do anything to the state now (an effect or a
// change). It is tried on a copy, so the answer never drifts from the rule
// itself. `json` is the state's JSON text when the caller has it already.
export function canAct(state, name, arg, ctx, json) {
  const fn = action(name);
  if (!fn) return false;
  const before = json === undefined ? JSON.stringify(state) : json;
  const copy = JSON.parse(before);
  try {
    if (fn(copy, arg, ctx)) return true;
  } catch (e) {
    return false;
  }
  return JSON.stringify(copy) !== before;
}
