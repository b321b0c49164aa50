import { MAX_ANSWERS } from '../banks/banks.js';
import { MAX_NAME, newGame } from '../rules/game.js';
import { cutChars, isRecord as isRec, toInt as int } from '../common.js';
import { validFmState } from '../rules/fastmoney.js';

// Reading back the saved game. The stored text may be old, damaged or
// written by hand: it is accepted only with the shape the panel relies on,
// and every field is then taken with its own type, so that nothing in it can
// break the rules or the drawing later.

const PHASES = ['SETUP', 'FACEOFF', 'PLAY', 'STEAL', 'POST_ROUND', 'GAME_OVER'];
const HOWS = ['board', 'steal', 'stealFail', 'manual'];
const MAX_LIST = 1000;
const MAX_TEXT = 2000;



const text = (v, d, max) => (typeof v === 'string' ? cutChars(v, max || MAX_TEXT) : d);

function team(v) {
  return v === 'A' || v === 'B' ? v : null;
}
function ref(v) {
  return isRec(v) ? { g: int(v.g, 0, 0), r: int(v.r, 0, 0) } : null;
}
function tail(list) {
  return list.length > MAX_LIST ? list.slice(list.length - MAX_LIST) : list;
}

function question(q) {
  if (!isRec(q)) return null;
  const answers = q.answers.filter(isRec).slice(0, MAX_ANSWERS).map((a) => {
    return { t: text(a.t, ''), p: int(a.p, 0), shown: a.shown === true, late: a.late === true };
  });
  if (!answers.length) return null;
  return {
    text: text(q.text, ''),
    ref: ref(q.ref) || { g: 0, r: 0 },
    mult: int(q.mult, 1, 1),
    answers: answers,
  };
}

// A sound Fast Money record (validFmState) with its known fields only: an
// extra field, however deep, stays behind instead of going into every save
// and every message to the broadcast.
function fmRecord(fm) {
  const cell = (c) => {
    if (c === null) return null;
    const out = { t: c.t, g: c.g, shown: c.shown };
    if (c.g === undefined) delete out.g;
    return out;
  };
  const t = fm.timer;
  const timer = { dur: t.dur, left: t.left, startedAt: t.startedAt };
  if (t.ended !== undefined) timer.ended = t.ended;
  return {
    set: fm.set,
    setName: fm.setName,
    team: fm.team,
    goal: fm.goal,
    prize: fm.prize,
    fail: fm.fail,
    showPrize: fm.showPrize,
    times: [fm.times[0], fm.times[1]],
    qs: fm.qs.map((q) => ({ q: q.q, a: q.a.map((x) => ({ t: x.t, p: x.p, v: x.v.slice() })) })),
    phase: fm.phase,
    player: fm.player,
    cells: fm.cells.map((list) => list.map(cell)),
    hideP1: fm.hideP1,
    hideClock: fm.hideClock,
    showResult: fm.showResult,
    result: fm.result,
    timer,
  };
}

// The saved state `raw` (its JSON text) as a GameState for `bank`, or null
// when it is not one.
export function restoreState(raw, cfg, bank) {
  // the text is read whatever its depth: only the fields below are taken,
  // each with its type, so an unknown deep field is left behind
  if (typeof raw !== 'string') return null;
  let s;
  try { s = JSON.parse(raw); } catch (e) { return null; }
  if (!isRec(s) || !isRec(s.teams)) return null;
  if (typeof s.phase !== 'string' || PHASES.indexOf(s.phase) < 0) return null;
  if (!Array.isArray(bank) || typeof s.gameIndex !== 'number' || !Number.isInteger(s.gameIndex)) return null;
  if (s.gameIndex < 0 || s.gameIndex >= bank.length) return null;
  if (s.q !== null && s.q !== undefined && !(isRec(s.q) && Array.isArray(s.q.answers))) return null;

  const c = Object.assign({}, cfg, { gameIndex: s.gameIndex });
  const out = newGame(c, bank);
  const known = {};
  function put(k, v) { out[k] = v; known[k] = true; }

  put('gameName', text(s.gameName, out.gameName, 200));
  put('totalRounds', int(s.totalRounds, out.totalRounds, 0));
  put('round', int(s.round, 0, 0));
  put('phase', s.phase);
  put('waiting', s.waiting === true);
  put('showQuestion', s.showQuestion === true);
  put('q', question(s.q));
  put('nextRef', ref(s.nextRef) || out.nextRef);
  put('used', Array.isArray(s.used) ? tail(s.used.filter(function (k) { return typeof k === 'string'; }).map((k) => cutChars(k, 40))) : []);
  put('pool', int(s.pool, 0));
  put('control', team(s.control));
  put('starter', team(s.starter));
  put('strikes', int(s.strikes, 0, 0, 3));
  put('faceoff', int(s.faceoff, 0, 0));
  put('stealFailed', s.stealFailed === true);
  put('roundWinner', team(s.roundWinner));
  put('roundPoints', int(s.roundPoints, 0));
  const ss = isRec(s.startScores) ? s.startScores : {};
  put('startScores', { A: int(ss.A, 0), B: int(ss.B, 0) });
  const teams = {};
  ['A', 'B'].forEach(function (t) {
    const v = isRec(s.teams[t]) ? s.teams[t] : {};
    teams[t] = { name: text(v.name, '', MAX_NAME), score: int(v.score, 0) };
  });
  put('teams', teams);
  put('log', Array.isArray(s.log) ? tail(s.log.filter(isRec)).map(function (e) {
    return {
      round: int(e.round, 0, 0),
      mult: int(e.mult, 1, 1),
      team: team(e.team) || 'A',
      points: int(e.points, 0),
      how: HOWS.indexOf(e.how) >= 0 ? e.how : 'manual',
    };
  }) : []);
  put('winner', s.winner === 'A' || s.winner === 'B' || s.winner === 'TIE' ? s.winner : null);
  put('theme', typeof s.theme === 'string' && s.theme ? cutChars(s.theme, 40) : cfg.theme);
  // A broken Fast Money final is dropped and the game goes on.
  if (s.mode === 'fm' && validFmState(s.fm)) {
    put('mode', 'fm');
    put('fm', fmRecord(s.fm));
  } else {
    put('mode', 'game');
    put('fm', null);
  }
  // Fields this reader does not know keep their stored value when it has
  // the type a new game gives them.
  Object.keys(out).forEach(function (k) {
    if (known[k] || !Object.prototype.hasOwnProperty.call(s, k)) return;
    const v = s[k];
    const d = out[k];
    if (d === null ? v === null : typeof v === typeof d && Array.isArray(v) === Array.isArray(d)) out[k] = v;
  });
  return out;
}
