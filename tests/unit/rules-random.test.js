'use strict';
// Randomised runs of the rules and of the loaders. Every run is seeded; a
// failure names its seed and step so that it can be replayed.
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage } = require('./helpers/load');
const { loadBank, loadFmBank, validBank, validFmBank } = require('../../games/zbl/banks/banks.js');
const { DEFAULT_BANK, DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');
const { loadConfig } = require('../../games/zbl/banks/settings.js');
const { THEMES } = require('../../games/zbl/banks/themes.js');
const {
  GAME_ACTIONS, actions, inRound, mainAction, multFor, newGame, other, questionAt, syncGameQuestion,
} = require('../../games/zbl/rules/game.js');
const { prng } = require('./helpers/prng');
const { BANK, WIDE, ODD } = require('../fixtures/rules-banks');

const STEPS = 10000;
const PHASES = ['SETUP', 'FACEOFF', 'PLAY', 'STEAL', 'POST_ROUND', 'GAME_OVER'];

// Phase changes allowed, as "from action to"; a new game leads from any phase to SETUP.
const TRANSITIONS = new Set([
  'SETUP startRound FACEOFF',
  'FACEOFF play PLAY', 'FACEOFF awardTo POST_ROUND',
  'PLAY reveal POST_ROUND', 'PLAY strike STEAL', 'PLAY awardTo POST_ROUND', 'PLAY resetRound FACEOFF',
  'STEAL reveal POST_ROUND', 'STEAL strike POST_ROUND', 'STEAL awardTo POST_ROUND', 'STEAL resetRound FACEOFF',
  'POST_ROUND startRound FACEOFF', 'POST_ROUND endGame GAME_OVER', 'POST_ROUND resetRound FACEOFF',
]);

// Actions that may change the state without returning an effect.
const SILENT = new Set(['setQuestion', 'resetStrikes', 'toggleQuestion', 'setName', 'setTheme', 'setScore']);

// Effect types each action may return.
const EFFECT_TYPES = {
  startRound: ['round'], resetRound: ['round'], setQuestion: ['newQuestion'], reveal: ['reveal'], play: ['play'],
  strike: ['strike'], strike0: ['x0'], awardTo: ['award'], endGame: ['gameOver'], setWaiting: ['waiting'],
  animate: ['animate'], dupe: ['dupe'], especificar: ['especificar'], time: ['time'],
  resetStrikes: [], toggleQuestion: [], setName: [], setTheme: [], setScore: [],
};

// Only null, booleans, texts, finite numbers, lists and plain records, with no undefined fields.
function jsonOnly(v, path = '$') {
  if (v === null || typeof v === 'boolean' || typeof v === 'string') return;
  if (typeof v === 'number') {
    assert.ok(Number.isFinite(v), path + ' is ' + v);
    return;
  }
  assert.equal(typeof v, 'object', path + ' is ' + typeof v);
  if (Array.isArray(v)) {
    assert.equal(Object.keys(v).length, v.length, path + ' is a sparse list');
    v.forEach((x, i) => jsonOnly(x, path + '[' + i + ']'));
    return;
  }
  const proto = Object.getPrototypeOf(v);
  assert.ok(proto === null || Object.getPrototypeOf(proto) === null, path + ' is not a plain record');
  for (const [k, x] of Object.entries(v)) {
    assert.notEqual(x, undefined, path + '.' + k + ' is undefined');
    jsonOnly(x, path + '.' + k);
  }
}

// `corrected`: a score was set by hand in this game, so the scores are
// whole numbers but no longer the sum of the log.
function invariants(s, corrected = false) {
  jsonOnly(s);
  assert.ok(PHASES.includes(s.phase), 'phase ' + s.phase);
  assert.ok(Number.isInteger(s.strikes) && s.strikes >= 0 && s.strikes <= 3, 'strikes ' + s.strikes);
  if (!inRound(s)) assert.equal(s.pool, 0, 'pool outside a round');
  for (const t of ['A', 'B']) {
    let sum = 0;
    for (const e of s.log) if (e.team === t) sum += e.points;
    if (corrected) assert.ok(Number.isInteger(s.teams[t].score), 'score of ' + t);
    else assert.equal(s.teams[t].score, sum, 'score of ' + t + ' is the sum of its log entries');
  }
  assert.equal(s.q === null, s.round === 0, 'a question is in play from the first round on');
  if (s.q) {
    assert.ok(s.q.answers.length >= 1 && s.q.answers.length <= 8, 'answers ' + s.q.answers.length);
    assert.ok(Number.isInteger(s.q.mult) && s.q.mult >= 1, 'mult ' + s.q.mult);
    if (inRound(s)) assert.ok(s.q.answers.every((a) => !a.late), 'no late answer in a round');
  }
  if (s.phase === 'FACEOFF') {
    assert.equal(s.control, null);
    assert.equal(s.starter, null);
    assert.ok(s.faceoff <= 8);
  }
  if (s.phase === 'PLAY') assert.ok(s.control === s.starter && (s.control === 'A' || s.control === 'B'));
  if (s.phase === 'STEAL') assert.equal(s.control, other(s.starter));
  assert.equal(s.winner !== null, s.phase === 'GAME_OVER', 'winner only at the end');
  assert.ok(s.log.every((e) => e.round >= 1 && e.round <= s.round), 'log rounds');
  assert.equal(typeof s.theme, 'string');
  assert.notEqual(s.theme, '');
  assert.equal(s.mode, 'game');
}

function randomArg(rng, name) {
  if (rng.chance(0.4)) return rng.value(0, true);
  switch (name) {
    case 'reveal': return rng.int(0, 9);
    case 'play': case 'awardTo': return rng.pick(['A', 'B', 'A', 'B', 'C']);
    case 'setQuestion': return { g: rng.int(-1, 3), r: rng.int(-1, 5) };
    case 'setWaiting': return rng.chance(0.5);
    case 'setName': return { team: rng.pick(['A', 'B', 'C']), name: rng.string() };
    case 'setTheme': return rng.pick(['clasico', 'navidad', 'retro', '', 'otro']);
    case 'setScore': return { team: rng.pick(['A', 'B', 'C']), score: rng.pick([rng.int(0, 400), String(rng.int(-5, 400)), rng.string()]) };
    default: return undefined;
  }
}

function randomCfg(rng) {
  const cfg = loadConfig();
  cfg.faceoffMax = rng.int(1, 8);
  cfg.multipliers = Array.from({ length: rng.int(1, 5) }, () => rng.int(1, 4));
  cfg.gameIndex = rng.int(-1, 4);
  cfg.teamNames = [rng.string(), rng.string()];
  cfg.theme = rng.pick(['clasico', 'halloween', '']);
  return cfg;
}

const BANKS = [BANK, WIDE, ODD];

// Runs `steps` random actions from `state`, checking every step. `seen`
// collects what happened, so that a run can show it reached the interesting cases.
function run(rng, state, ctx, steps, seen = new Set()) {
  let s = state;
  let corrected = false;
  // Every action, with more weight on those that move a round along; a
  // score set by hand is rare, as in a show.
  const common = GAME_ACTIONS.filter((n) => n !== 'setScore');
  const weighted = [...common, ...Array(5).fill('reveal'), ...Array(4).fill('strike'), 'play', 'play'];
  for (let step = 0; step < steps; step++) {
    const where = `seed ${rng.seed}, step ${step}`;
    // Now and then the world around the game changes.
    if (rng.chance(0.003)) ctx.bank = structuredClone(rng.pick([...BANKS, DEFAULT_BANK]));
    if (rng.chance(0.003)) ctx.cfg = randomCfg(rng);
    if (rng.chance(0.005) && s.q) {
      const edited = structuredClone(ctx.bank);
      const src = questionAt(edited, s.q.ref);
      if (src) {
        src.q = rng.string();
        src.a = src.a.map((a, i) => [rng.string(), rng.chance(0.5) ? rng.int(0, 60) : (Array.isArray(a) ? a[1] : i)]);
        if (rng.chance(0.2)) src.a.push(['más', 1]);
      }
      ctx.bank = edited;
      syncGameQuestion(s, edited);
      invariants(s, corrected);
    }
    if (rng.chance(s.phase === 'GAME_OVER' ? 0.05 : 0.001)) {
      s = newGame(ctx.cfg, ctx.bank, s);
      corrected = false;
      invariants(s);
      continue;
    }
    const main = mainAction(s).action;
    let name = main && rng.chance(0.25) ? main : rng.pick(weighted);
    if (name === 'time' && rng.chance(0.3)) name = 'setScore'; // a few of the turns of a signal
    const arg = randomArg(rng, name);
    const before = JSON.stringify(s);
    const from = s.phase;
    let fx;
    try {
      fx = actions[name](s, arg, ctx);
    } catch (e) {
      assert.fail(`${where}: ${name}(${String(arg)}) threw ${e.stack}`);
    }
    if (name === 'setScore' && JSON.stringify(s) !== before) {
      corrected = true;
      seen.add('setScore');
    }
    try {
      invariants(s, corrected);
      if (from !== s.phase) assert.ok(TRANSITIONS.has(`${from} ${name} ${s.phase}`), `${from} ${name} ${s.phase}`);
      if (fx === undefined) {
        if (!SILENT.has(name)) assert.equal(JSON.stringify(s), before, 'changed without an effect');
      } else {
        jsonOnly(fx, 'effect');
        seen.add(fx.award ? fx.award.how : fx.tiebreak ? 'tiebreak' : fx.late ? 'late' : fx.type);
        assert.ok(EFFECT_TYPES[name].includes(fx.type), name + ' gave ' + fx.type);
        for (const v of Object.values(fx)) assert.notEqual(v, null);
        if (fx.type === 'reveal') {
          const kinds = ['top', 'award', 'late'].filter((k) => k in fx);
          assert.equal(kinds.length, 1, 'reveal carries exactly one of top, award, late');
        }
      }
    } catch (e) {
      e.message = `${where}: after ${name}(${JSON.stringify(arg)}) from ${from}: ${e.message}`;
      throw e;
    }
  }
  return s;
}

function fresh(seed, bank = BANK) {
  globalThis.localStorage = memoryStorage();
  const rng = prng(seed);
  const ctx = { cfg: randomCfg(rng), bank: structuredClone(bank), fmBank: loadFmBank().bank };
  return { rng, ctx, s: newGame(ctx.cfg, ctx.bank) };
}

test('10,000 random actions from a fresh game keep the state valid', () => {
  for (const [seed, bank] of [[1, BANK], [2, WIDE], [3, ODD]]) {
    const { rng, ctx, s } = fresh(seed, bank);
    const seen = new Set();
    run(rng, s, ctx, STEPS, seen);
    for (const what of ['board', 'steal', 'stealFail', 'manual', 'tiebreak', 'late', 'gameOver', 'newQuestion', 'setScore']) {
      assert.ok(seen.has(what), `seed ${seed} never reached ${what}`);
    }
  }
});

test('10,000 random actions from mid-game states keep the state valid', () => {
  const scripts = {
    faceoff: [['startRound'], ['reveal', 2]],
    play: [['startRound'], ['reveal', 3], ['play', 'B'], ['strike'], ['strike']],
    steal: [['startRound'], ['play', 'A'], ['reveal', 1], ['strike'], ['strike'], ['strike']],
    postRound: [['startRound'], ['reveal', 1], ['awardTo', 'A']],
    tieBreak: [...Array(4).fill([['startRound'], ['awardTo', 'B']]).flat(), ['startRound'], ['reveal', 1]],
    gameOver: [['startRound'], ['reveal', 1], ['play', 'A'], ['awardTo', 'A'], ['endGame']],
  };
  let seed = 100;
  for (const [label, script] of Object.entries(scripts)) {
    const { rng, ctx } = fresh(seed++);
    ctx.cfg.gameIndex = 0;
    ctx.cfg.faceoffMax = 2;
    const start = newGame(ctx.cfg, ctx.bank);
    for (const [name, arg] of script) assert.notEqual(actions[name](start, arg, ctx), undefined, label + ' ' + name);
    // Run from the live state and from the same state restored from its JSON text.
    run(rng, start, ctx, STEPS / 2);
    const restored = JSON.parse(JSON.stringify(start));
    run(rng, restored, ctx, STEPS / 2);
  }
});

// An acceptance check written independently of the one under test. Fast Money
// points must be finite: 1e400 in a stored text reads as Infinity, which has no JSON form.
function acceptable(bank, fm) {
  const nonEmpty = (x) => Array.isArray(x) && x.length > 0;
  const rec = (x) => typeof x === 'object' && x !== null && !Array.isArray(x);
  if (!nonEmpty(bank)) return false;
  return bank.every((g) => {
    if (!rec(g)) return false;
    const qs = fm ? g.qs : g.rounds;
    if (!nonEmpty(qs)) return false;
    return qs.every((q) => rec(q) && typeof q.q === 'string' && nonEmpty(q.a)
      && q.a.every(fm
        ? (a) => rec(a) && typeof a.t === 'string' && Number.isFinite(a.p) && Array.isArray(a.v)
        : (a) => Array.isArray(a) && typeof a[0] === 'string' && Number.isFinite(a[1])));
  });
}

// A random text for the store: mostly near the shape of a bank or of the settings.
function storedText(rng, shape) {
  let value;
  if (shape === 'bank' && rng.chance(0.6)) {
    value = Array.from({ length: rng.int(0, 3) }, () => (rng.chance(0.9) ? {
      name: rng.value(2),
      rounds: rng.chance(0.9) ? Array.from({ length: rng.int(0, 3) }, () => (rng.chance(0.9)
        ? { q: rng.chance(0.9) ? rng.string() : rng.value(2), a: rng.chance(0.9) ? Array.from({ length: rng.int(0, 10) }, () => (rng.chance(0.8) ? [rng.string(), rng.value(2)] : rng.value(2))) : rng.value(2) }
        : rng.value(2))) : rng.value(2),
    } : rng.value(1)));
  } else if (shape === 'fm' && rng.chance(0.6)) {
    value = Array.from({ length: rng.int(0, 3) }, () => ({
      name: rng.string(),
      qs: Array.from({ length: rng.int(0, 7) }, () => ({
        q: rng.chance(0.95) ? rng.string() : 5,
        a: Array.from({ length: rng.int(0, 9) }, () => (rng.chance(0.95)
          ? { t: rng.string(), p: rng.chance(0.95) ? rng.int(-5, 60) : rng.value(2), v: rng.chance(0.95) ? [rng.string()] : rng.value(2) }
          : rng.value(2))),
      })),
    }));
  } else if (shape === 'config' && rng.chance(0.6)) {
    value = {};
    for (const k of ['multipliers', 'faceoffMax', 'teamNames', 'gameIndex', 'fmGoal', 'fmTime1', 'fmTime2', 'fmPrize',
      'fmShowPrize', 'fmFail', 'theme', 'attract', 'extra']) {
      if (rng.chance(0.5)) value[k] = rng.value(1);
    }
  } else {
    value = rng.value();
  }
  let text = JSON.stringify(value) ?? 'undefined';
  if (rng.chance(0.15)) text = text.slice(0, rng.int(0, text.length));
  if (rng.chance(0.05)) text = rng.string();
  if (rng.chance(0.02)) text = text.replace(/\d+/, '1e400');
  return text;
}

function tryParse(text) {
  try { return { ok: true, value: JSON.parse(text) }; } catch (e) { return { ok: false }; }
}

test('loadConfig fed 10,000 random stored texts gives normalised settings', () => {
  const rng = prng(7);
  const store = memoryStorage();
  globalThis.localStorage = store;
  const themes = THEMES.map((t) => t.id);
  for (let i = 0; i < STEPS; i++) {
    const text = storedText(rng, 'config');
    store.setItem('zbl.config', text);
    try {
      const cfg = loadConfig();
      // List entries and extra fields stay as stored (a stored 1e400 reads as
      // Infinity); every field that is normalised has its plain form.
      assert.ok(Array.isArray(cfg.multipliers) && cfg.multipliers.length > 0);
      for (let k = 0; k <= 6; k++) assert.ok(Number.isInteger(multFor(cfg, k)) && multFor(cfg, k) >= 1);
      assert.ok(Array.isArray(cfg.teamNames) && cfg.teamNames.length === 2);
      assert.ok(Number.isInteger(cfg.faceoffMax) && cfg.faceoffMax >= 1 && cfg.faceoffMax <= 8);
      assert.ok(Number.isInteger(cfg.fmGoal) && cfg.fmGoal >= 1);
      for (const k of ['fmTime1', 'fmTime2']) assert.ok(Number.isInteger(cfg[k]) && cfg[k] >= 5 && cfg[k] <= 300);
      assert.equal(typeof cfg.fmPrize, 'string');
      assert.equal(typeof cfg.fmFail, 'string');
      assert.equal(typeof cfg.fmShowPrize, 'boolean');
      assert.equal(typeof cfg.attract, 'boolean');
      assert.ok(themes.includes(cfg.theme));
      const parsed = tryParse(text);
      if (parsed.ok && parsed.value && typeof parsed.value === 'object' && !Array.isArray(parsed.value)) {
        if ('extra' in parsed.value) assert.deepEqual(JSON.stringify(cfg.extra), JSON.stringify(parsed.value.extra));
      }
      // A game can start from whatever was loaded.
      const s = newGame(cfg, DEFAULT_BANK);
      jsonOnly(s);
      actions.startRound(s, undefined, { cfg, bank: DEFAULT_BANK });
      actions.reveal(s, 1, { cfg, bank: DEFAULT_BANK });
      invariants(s);
    } catch (e) {
      e.message = `seed 7, text ${i} ${JSON.stringify(text).slice(0, 200)}: ${e.message}`;
      throw e;
    }
  }
});

test('loadBank and loadFmBank fed 10,000 random stored texts take acceptable banks and otherwise the built-in ones', () => {
  const rng = prng(11);
  const store = memoryStorage();
  globalThis.localStorage = store;
  const builtin = JSON.stringify(DEFAULT_BANK);
  const builtinFm = JSON.stringify(DEFAULT_FM_BANK);
  for (let i = 0; i < STEPS; i++) {
    const fm = i % 2 === 1;
    const text = storedText(rng, fm ? 'fm' : 'bank');
    store.setItem(fm ? 'zbl.fmbank' : 'zbl.bank', text);
    try {
      const info = fm ? loadFmBank() : loadBank();
      const parsed = tryParse(text);
      assert.equal(info.custom, parsed.ok && acceptable(parsed.value, fm));
      if (!info.custom) assert.equal(JSON.stringify(info.bank), fm ? builtinFm : builtin);
      else assert.equal(JSON.stringify(info.bank), JSON.stringify(parsed.value));
      assert.equal(fm ? validFmBank(info.bank) : validBank(info.bank), true);
      if (!fm) {
        // A game on the loaded bank plays without throwing and stays valid.
        const cfg = randomCfg(rng);
        const ctx = { cfg, bank: info.bank };
        const s = newGame(cfg, info.bank);
        let corrected = false;
        for (let k = 0; k < 30; k++) {
          const name = mainAction(s).action && rng.chance(0.3) ? mainAction(s).action : rng.pick(GAME_ACTIONS);
          const before = JSON.stringify(s.teams);
          actions[name](s, randomArg(rng, name), ctx);
          if (name === 'setScore' && JSON.stringify(s.teams) !== before) corrected = true;
        }
        invariants(s, corrected);
      }
    } catch (e) {
      e.message = `seed 11, text ${i} ${JSON.stringify(text).slice(0, 200)}: ${e.message}`;
      throw e;
    }
  }
});
