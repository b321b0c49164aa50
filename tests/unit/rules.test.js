'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage, plain } = require('./helpers/load');
const { loadFmBank } = require('../../games/zbl/banks/banks.js');
const { DEFAULT_BANK } = require('../../games/zbl/banks/builtin.js');
const { loadConfig } = require('../../games/zbl/banks/settings.js');
const {
  GAME_ACTIONS: ACTION_NAMES, PHASE_LABEL, actions, allShown, defaultNext, faceoffReady, inRound, liveRound,
  mainAction, multFor, multLabel, newGame, nextGameIndex, other, questionAt, readScore, refKey, syncGameQuestion, teamName,
} = require('../../games/zbl/rules/game.js');
const { q, BANK, WIDE, ODD } = require('../fixtures/rules-banks');

const GAME_ACTIONS = ['startRound', 'setQuestion', 'reveal', 'play', 'strike', 'strike0', 'resetStrikes', 'awardTo',
  'resetRound', 'endGame', 'setScore', 'toggleQuestion', 'setWaiting', 'setName', 'setTheme', 'animate', 'dupe', 'especificar',
  'time'];

// An effect is a plain record: no field is undefined or null.
function assertPlainEffect(e) {
  if (e === null || typeof e !== 'object') return;
  for (const [k, v] of Object.entries(e)) {
    assert.ok(v !== undefined && v !== null, 'effect field ' + k + ' is ' + v);
    assertPlainEffect(v);
  }
}

// A game on `bank` (a copy) with settings over the defaults.
function game({ cfg = {}, bank = BANK, prev } = {}) {
  globalThis.localStorage = memoryStorage();
  const config = { ...plain(loadConfig()), ...cfg };
  const ctx = { cfg: config, bank: structuredClone(bank), fmBank: plain(loadFmBank().bank) };
  const s = newGame(config, ctx.bank, prev);
  const g = {
    ctx, s,
    act(name, arg) {
      const e = actions[name](s, arg, ctx);
      assertPlainEffect(e);
      return plain(e);
    },
    // The action is refused: nothing returned, the state's JSON unchanged.
    refuse(name, arg) {
      const before = JSON.stringify(s);
      assert.equal(actions[name](s, arg, ctx), undefined, name + ' ' + JSON.stringify(arg) + ' in ' + s.phase);
      assert.equal(JSON.stringify(s), before, name + ' changed the state');
    },
    // Closes the round in the face-off without points.
    skipRound() {
      g.act('startRound');
      g.act('awardTo', 'A');
    },
    shown: () => s.q.answers.map((a) => a.shown),
  };
  return g;
}

test('the action table holds every game action', () => {
  for (const name of GAME_ACTIONS) assert.equal(typeof actions[name], 'function', name);
  assert.deepEqual([...ACTION_NAMES].sort(), [...GAME_ACTIONS].sort());
});

test('PHASE_LABEL names every phase', () => {
  assert.deepEqual(plain(PHASE_LABEL), {
    SETUP: 'Preparación', FACEOFF: 'Cara a cara', PLAY: 'Jugando', STEAL: 'Robo',
    POST_ROUND: 'Ronda cerrada', GAME_OVER: 'Fin del juego',
  });
});

test('a new game lists every field in order with its starting value', () => {
  globalThis.localStorage = memoryStorage();
  const cfg = { ...plain(loadConfig()), teamNames: ['Rojos', 'Azules'], gameIndex: 1, theme: 'navidad' };
  const s = newGame(cfg, plain(DEFAULT_BANK));
  assert.deepEqual(Object.keys(s), ['gameIndex', 'gameName', 'totalRounds', 'round', 'phase', 'waiting', 'showQuestion',
    'q', 'nextRef', 'used', 'pool', 'control', 'starter', 'strikes', 'faceoff', 'stealFailed', 'roundWinner',
    'roundPoints', 'startScores', 'teams', 'log', 'winner', 'theme', 'mode', 'fm']);
  assert.deepEqual(plain(s), {
    gameIndex: 1, gameName: 'Juego 2', totalRounds: 4, round: 0, phase: 'SETUP', waiting: true, showQuestion: false,
    q: null, nextRef: { g: 1, r: 0 }, used: [], pool: 0, control: null, starter: null, strikes: 0, faceoff: 0,
    stealFailed: false, roundWinner: null, roundPoints: 0, startScores: { A: 0, B: 0 },
    teams: { A: { name: 'Rojos', score: 0 }, B: { name: 'Azules', score: 0 } },
    log: [], winner: null, theme: 'navidad', mode: 'game', fm: null,
  });
});

test('a new game after another keeps waiting and theme, and takes the names from the settings', () => {
  const g = game({ cfg: { teamNames: ['Uno', 'Dos'] } });
  g.act('setWaiting', false);
  g.act('setTheme', 'retro');
  g.act('setName', { team: 'A', name: 'Otro nombre' });
  g.skipRound();
  const next = newGame(g.ctx.cfg, g.ctx.bank, g.s);
  assert.equal(next.waiting, false);
  assert.equal(next.theme, 'retro');
  assert.deepEqual(plain(next.teams), { A: { name: 'Uno', score: 0 }, B: { name: 'Dos', score: 0 } });
  assert.equal(next.round, 0);
  assert.equal(newGame(g.ctx.cfg, g.ctx.bank).waiting, true);
});

const THEME_CHAIN = [
  // [previous theme, settings theme, new theme]
  ['halloween', 'navidad', 'halloween'],
  ['', 'navidad', 'navidad'],
  [undefined, 'navidad', 'navidad'],
  ['', '', 'clasico'],
  [null, undefined, 'clasico'],
  ['desconocido', 'navidad', 'desconocido'],
];
for (const [prevTheme, cfgTheme, theme] of THEME_CHAIN) {
  test(`new game theme: previous ${prevTheme}, settings ${cfgTheme} gives ${theme}`, () => {
    assert.equal(newGame({ theme: cfgTheme }, BANK, { theme: prevTheme, waiting: false }).theme, theme);
  });
}

const GAME_INDEX = [[undefined, 0], [0, 0], [2, 2], [5, 2], [-1, 0], ['1', 1], [1.9, 1], ['x', 0], [null, 0]];
for (const [stored, index] of GAME_INDEX) {
  test(`new game clamps gameIndex ${JSON.stringify(stored)} to ${index}`, () => {
    const s = newGame({ gameIndex: stored }, BANK);
    assert.equal(s.gameIndex, index);
    assert.equal(s.gameName, BANK[index].name);
    assert.equal(s.totalRounds, BANK[index].rounds.length);
    assert.deepEqual(plain(s.nextRef), { g: index, r: 0 });
  });
}

test('new game without settings, or with odd names, still gives a usable state', () => {
  const s = newGame(undefined, BANK);
  assert.deepEqual(plain(s.teams), { A: { name: '', score: 0 }, B: { name: '', score: 0 } });
  assert.equal(s.theme, 'clasico');
  const long = newGame({ teamNames: ['x'.repeat(50), 7] }, BANK);
  assert.equal(long.teams.A.name, 'x'.repeat(40));
  assert.equal(long.teams.B.name, '');
  const empty = newGame({}, []);
  assert.equal(empty.gameName, '');
  assert.equal(empty.totalRounds, 0);
  assert.equal(actions.startRound(empty, undefined, { cfg: {}, bank: [] }), undefined);
});

const MULT = [
  // [multipliers, round, multiplier]
  [[1, 1, 2, 3], 0, 1], [[1, 1, 2, 3], 1, 1], [[1, 1, 2, 3], 2, 1], [[1, 1, 2, 3], 3, 2], [[1, 1, 2, 3], 4, 3],
  [[1, 1, 2, 3], 5, 3], [[1, 1, 2, 3], 12, 3], [[2], 1, 2], [[2], 7, 2], [[5, 0], 2, 1], [[5, 0], 1, 5],
  [[], 3, 1], [undefined, 3, 1], [['3'], 1, 3], [[-2], 1, 1], [[null], 1, 1], [[1, 1, 2, 3], -1, 1], [[4], 1.5, 1],
];
for (const [multipliers, round, mult] of MULT) {
  test(`multFor ${JSON.stringify(multipliers)} round ${round} is ${mult}`, () => {
    assert.equal(multFor({ multipliers }, round), mult);
  });
}

test('multFor without settings is 1; multLabel names the multipliers', () => {
  assert.equal(multFor(undefined, 3), 1);
  const labels = [[1, 'SENCILLA'], [2, 'DOBLE'], [3, 'TRIPLE'], [4, 'x4'], [10, 'x10'], [0, 'x0']];
  for (const [m, label] of labels) assert.equal(multLabel(m), label);
});

test('refKey, questionAt and other', () => {
  assert.equal(refKey({ g: 1, r: 3 }), '1:3');
  assert.equal(refKey(null), '');
  assert.equal(refKey(undefined), '');
  assert.deepEqual(plain(questionAt(BANK, { g: 1, r: 1 })), BANK[1].rounds[1]);
  assert.equal(questionAt(BANK, { g: 1, r: 1 }), BANK[1].rounds[1]);
  for (const ref of [null, undefined, {}, { g: 3, r: 0 }, { g: 1, r: 2 }, { g: -1, r: 0 }, { g: '0', r: 0 }, { g: 0.5, r: 0 }, 5]) {
    assert.equal(questionAt(BANK, ref), null, JSON.stringify(ref));
  }
  assert.equal(questionAt(null, { g: 0, r: 0 }), null);
  assert.equal(questionAt([{ name: 'x', rounds: [{ q: 'sin respuestas', a: [] }] }], { g: 0, r: 0 }), null);
  assert.equal(other('A'), 'B');
  assert.equal(other('B'), 'A');
  assert.equal(other('x'), 'A');
  assert.equal(other(null), 'A');
});

test('startRound loads the question, records its key and proposes the next one', () => {
  const g = game();
  assert.deepEqual(g.act('startRound'), { type: 'round', n: 1, mult: 1, tiebreak: false });
  const s = plain(g.s);
  assert.equal(s.phase, 'FACEOFF');
  assert.equal(s.round, 1);
  assert.equal(s.waiting, false);
  assert.deepEqual(s.q, {
    text: 'U1', ref: { g: 0, r: 0 }, mult: 1,
    answers: [
      { t: 'R1', p: 30, shown: false, late: false },
      { t: 'R2', p: 20, shown: false, late: false },
      { t: 'R3', p: 10, shown: false, late: false },
    ],
  });
  assert.deepEqual(s.used, ['0:0']);
  assert.deepEqual(s.nextRef, { g: 0, r: 1 });
  g.s.q.ref.g = 9; // the reference in play is a copy
  assert.deepEqual(plain(g.s.used), ['0:0']);
});

test('a question never loads more than eight answers, and odd answers load as text and integers', () => {
  const wide = game({ bank: WIDE });
  wide.act('startRound');
  assert.equal(wide.s.q.answers.length, 8);
  const odd = game({ bank: ODD });
  odd.act('startRound');
  assert.equal(odd.s.gameName, '7');
  assert.deepEqual(plain(odd.s.q.answers).map((a) => [a.t, a.p]),
    [['Texto', 15], ['', Number.MAX_SAFE_INTEGER], ['', 0], ['12', -4], ['', 0]]);
});

test('multipliers 1, 1, 2, 3: a 30-point answer adds 90 in round 4 and in a tie-break round 5', () => {
  const g = game();
  const rounds = [];
  for (let i = 0; i < 3; i++) {
    rounds.push(g.act('startRound'));
    g.act('awardTo', 'A');
  }
  rounds.push(g.act('startRound'));
  assert.deepEqual(rounds, [1, 2, 3, 4].map((n, i) => ({ type: 'round', n, mult: [1, 1, 2, 3][i], tiebreak: false })));
  g.act('reveal', 1);
  assert.equal(g.s.pool, 90);
  g.act('resetRound');
  g.act('awardTo', 'B');
  assert.equal(mainAction(g.s).label, 'RONDA DE DESEMPATE');
  assert.deepEqual(g.act('startRound'), { type: 'round', n: 5, mult: 3, tiebreak: true });
  g.act('reveal', 1);
  assert.equal(g.s.pool, 90);
});

test('face-off: with faceoffMax 2 a third reveal is refused, and readiness reports "max"', () => {
  const g = game({ cfg: { faceoffMax: 2 }, bank: [{ name: 'x', rounds: [q('Q', 40, 30, 20, 10)] }] });
  assert.equal(faceoffReady(g.s, g.ctx.cfg), null);
  g.act('startRound');
  assert.equal(faceoffReady(g.s, g.ctx.cfg), null);
  assert.deepEqual(g.act('reveal', 2), { type: 'reveal', n: 2, top: false });
  assert.equal(faceoffReady(g.s, g.ctx.cfg), null);
  assert.deepEqual(g.act('reveal', 4), { type: 'reveal', n: 4, top: false });
  assert.equal(faceoffReady(g.s, g.ctx.cfg), 'max');
  g.refuse('reveal', 1);
  g.refuse('reveal', 3);
  assert.equal(g.s.faceoff, 2);
  assert.equal(g.s.pool, 40);
  // play is valid whatever readiness says
  assert.deepEqual(g.act('play', 'B'), { type: 'play', team: 'B' });
  assert.equal(faceoffReady(g.s, g.ctx.cfg), null);
});

test('face-off: revealing answer 1 first makes readiness "top" at once', () => {
  const g = game({ cfg: { faceoffMax: 2 } });
  g.act('startRound');
  assert.deepEqual(g.act('reveal', 1), { type: 'reveal', n: 1, top: true });
  assert.equal(faceoffReady(g.s, g.ctx.cfg), 'top');
  g.act('reveal', 2);
  assert.equal(faceoffReady(g.s, g.ctx.cfg), 'top');
  assert.equal(g.s.pool, 50);
  g.s.mode = 'fm';
  assert.equal(faceoffReady(g.s, g.ctx.cfg), null);
});

const FACEOFF_MAX = [[1, 1], [8, 4], [0, 2], ['3', 3], [12, 4], [-1, 1], [undefined, 2]];
for (const [max, reveals] of FACEOFF_MAX) {
  test(`face-off limit ${JSON.stringify(max)} allows ${reveals} reveal(s) of a four-answer question`, () => {
    const g = game({ cfg: { faceoffMax: max }, bank: [{ name: 'x', rounds: [q('Q', 40, 30, 20, 10)] }] });
    g.act('startRound');
    let done = 0;
    for (let n = 4; n >= 1; n--) if (g.act('reveal', n)) done++;
    assert.equal(done, reveals);
  });
}

test('a strike in the face-off is refused; strike0 counts nothing and depends on the phase', () => {
  const g = game();
  g.refuse('strike0');
  g.act('startRound');
  g.refuse('strike');
  const x0 = () => {
    const before = JSON.stringify(g.s);
    assert.deepEqual(g.act('strike0'), { type: 'x0' });
    assert.equal(JSON.stringify(g.s), before);
  };
  x0();
  g.act('play', 'A');
  x0();
  g.act('strike'); g.act('strike'); g.act('strike');
  assert.equal(g.s.phase, 'STEAL');
  x0();
  g.act('awardTo', 'B');
  x0();
  g.act('endGame');
  g.refuse('strike0');
});

test('three strikes open the steal; a fourth ends the round for the board owner', () => {
  const g = game();
  g.act('startRound');
  g.act('reveal', 2);
  g.act('play', 'A');
  g.act('reveal', 3);
  assert.deepEqual(g.act('strike'), { type: 'strike', count: 1 });
  assert.deepEqual(g.act('strike'), { type: 'strike', count: 2 });
  assert.deepEqual(g.act('strike'), { type: 'strike', count: 3, steal: 'B' });
  assert.equal(g.s.phase, 'STEAL');
  assert.equal(g.s.control, 'B');
  assert.equal(g.s.starter, 'A');
  assert.equal(g.s.strikes, 3);
  g.refuse('resetStrikes');
  assert.deepEqual(g.act('strike'), {
    type: 'strike', count: 1, award: { team: 'A', points: 30, how: 'stealFail' },
  });
  const s = plain(g.s);
  assert.equal(s.phase, 'POST_ROUND');
  assert.equal(s.stealFailed, true);
  assert.equal(s.strikes, 3);
  assert.equal(s.control, 'B');
  assert.equal(s.pool, 0);
  assert.equal(s.roundWinner, 'A');
  assert.equal(s.roundPoints, 30);
  assert.deepEqual(s.teams, { A: { name: '', score: 30 }, B: { name: '', score: 0 } });
  assert.deepEqual(s.log, [{ round: 1, mult: 1, team: 'A', points: 30, how: 'stealFail' }]);
  g.refuse('strike');
});

test('resetStrikes clears the strikes in play only', () => {
  const g = game();
  g.act('startRound');
  g.refuse('resetStrikes');
  g.act('play', 'B');
  g.refuse('resetStrikes');
  g.act('strike');
  g.act('strike');
  assert.equal(g.act('resetStrikes'), undefined);
  assert.equal(g.s.strikes, 0);
  assert.deepEqual(g.act('strike'), { type: 'strike', count: 1 });
});

test('in the steal any hidden answer wins the pool plus its own value for the stealing team', () => {
  const g = game();
  g.act('startRound');
  g.act('play', 'B');
  g.act('reveal', 1); // 30
  g.act('strike'); g.act('strike'); g.act('strike');
  assert.deepEqual(g.act('reveal', 3), { type: 'reveal', n: 3, award: { team: 'A', points: 40, how: 'steal' } });
  assert.equal(g.s.teams.A.score, 40);
  assert.equal(g.s.teams.B.score, 0);
  assert.equal(g.s.stealFailed, false);
  assert.equal(g.s.phase, 'POST_ROUND');
  assert.deepEqual(plain(g.s.log), [{ round: 1, mult: 1, team: 'A', points: 40, how: 'steal' }]);
});

test('revealing the last hidden answer in play closes the round for the board owner, without top', () => {
  const g = game();
  g.act('startRound');
  g.act('reveal', 2);
  g.act('reveal', 3);
  g.act('play', 'A');
  assert.deepEqual(g.act('reveal', 1), { type: 'reveal', n: 1, award: { team: 'A', points: 60, how: 'board' } });
  assert.equal(g.s.phase, 'POST_ROUND');
  assert.deepEqual(plain(g.s.log), [{ round: 1, mult: 1, team: 'A', points: 60, how: 'board' }]);
});

test('a reveal in play that does not close the round carries top', () => {
  const g = game();
  g.act('startRound');
  g.act('play', 'A');
  assert.deepEqual(g.act('reveal', 1), { type: 'reveal', n: 1, top: true });
  assert.deepEqual(g.act('reveal', 3), { type: 'reveal', n: 3, top: false });
  assert.equal(g.s.pool, 40);
});

test('the operator closes the round from face-off, play or steal ("manual")', () => {
  for (const phase of ['FACEOFF', 'PLAY', 'STEAL']) {
    const g = game();
    g.act('startRound');
    g.act('reveal', 1);
    if (phase !== 'FACEOFF') g.act('play', 'A');
    if (phase === 'STEAL') { g.act('strike'); g.act('strike'); g.act('strike'); }
    g.refuse('awardTo', 'C');
    g.refuse('awardTo');
    assert.deepEqual(g.act('awardTo', 'B'), { type: 'award', award: { team: 'B', points: 30, how: 'manual' } });
    assert.equal(g.s.phase, 'POST_ROUND');
    assert.equal(g.s.teams.B.score, 30);
    assert.equal(g.s.roundWinner, 'B');
    g.refuse('awardTo', 'A');
  }
});

test('a face-off that shows every answer of a short question does not close the round', () => {
  const g = game({ cfg: { faceoffMax: 2 }, bank: [{ name: 'x', rounds: [q('Corta', 30, 20)] }] });
  g.act('startRound');
  g.act('reveal', 1);
  g.act('reveal', 2);
  assert.equal(g.s.phase, 'FACEOFF');
  assert.equal(allShown(g.s), true);
  g.act('play', 'B');
  for (let n = 0; n <= 9; n++) g.refuse('reveal', n);
  g.act('strike'); g.act('strike'); g.act('strike');
  assert.equal(g.s.phase, 'STEAL');
  for (let n = 1; n <= 2; n++) g.refuse('reveal', n);
  assert.deepEqual(g.act('strike').award, { team: 'B', points: 50, how: 'stealFail' });
});

test('late reveals after the round closed or the game ended earn nothing', () => {
  const g = game();
  g.act('startRound');
  g.act('reveal', 1);
  g.act('awardTo', 'A');
  const scores = JSON.stringify(g.s.teams);
  assert.deepEqual(g.act('reveal', 2), { type: 'reveal', n: 2, late: true });
  assert.deepEqual(plain(g.s.q.answers[1]), { t: 'R2', p: 20, shown: true, late: true });
  assert.deepEqual(plain(g.s.q.answers[0]), { t: 'R1', p: 30, shown: true, late: false });
  g.refuse('reveal', 2);
  g.refuse('reveal', 1);
  g.act('endGame');
  assert.deepEqual(g.act('reveal', 3), { type: 'reveal', n: 3, late: true });
  assert.equal(g.s.pool, 0);
  assert.equal(JSON.stringify(g.s.teams), scores);
  g.refuse('reveal', 4);
});

test('reveal refuses positions without answer and nonsense arguments', () => {
  const g = game();
  g.refuse('reveal', 1); // SETUP: no question in play
  g.act('startRound');
  for (const n of [0, 4, 9, -1, 1.5, '1', null, undefined, NaN, {}, [1], true]) g.refuse('reveal', n);
});

test('defaultNext: regular rounds by position, then the following games, the chosen game last', () => {
  const at = (gameIndex, round, totalRounds, used) => plain(defaultNext({ gameIndex, round, totalRounds, used }, BANK));
  assert.deepEqual(at(0, 0, 4, []), { g: 0, r: 0 });
  assert.deepEqual(at(0, 2, 4, ['0:2', '0:1']), { g: 0, r: 2 }, 'by position, whether used or not');
  const game0 = ['0:0', '0:1', '0:2', '0:3'];
  assert.deepEqual(at(0, 4, 4, game0), { g: 1, r: 0 });
  assert.deepEqual(at(0, 5, 4, [...game0, '1:0']), { g: 1, r: 1 });
  assert.deepEqual(at(0, 6, 4, [...game0, '1:0', '1:1']), { g: 2, r: 0 });
  assert.deepEqual(at(0, 4, 4, ['0:0', '0:1', '0:3', '1:0', '1:1', '2:0']), { g: 0, r: 2 });
  assert.deepEqual(at(0, 7, 4, [...game0, '1:0', '1:1', '2:0']), { g: 0, r: 0 }, 'everything used');
  // The chosen game is the last one: the search wraps around to game 0.
  assert.deepEqual(at(2, 1, 1, ['2:0']), { g: 0, r: 0 });
  assert.deepEqual(at(2, 1, 1, ['2:0', '0:0', '0:1']), { g: 0, r: 2 });
  assert.deepEqual(at(1, 2, 2, ['1:0', '1:1', '2:0']), { g: 0, r: 0 });
  assert.deepEqual(at(1, 2, 2, ['1:0', '1:1', '2:0', '0:0', '0:1', '0:2', '0:3']), { g: 1, r: 0 });
  assert.deepEqual(plain(defaultNext({ gameIndex: 0, round: 1, totalRounds: 1, used: [] }, [])), { g: 0, r: 0 });
});

test('nextGameIndex: after a finished game the next game of the bank, wrapping; otherwise the game in play', () => {
  const cases = [
    // [gameIndex, phase, games in the bank, proposed]
    [0, 'GAME_OVER', 3, 1],
    [1, 'GAME_OVER', 3, 2],
    [2, 'GAME_OVER', 3, 0],
    [0, 'GAME_OVER', 1, 0],
    [1, 'POST_ROUND', 3, 1],
    [2, 'SETUP', 3, 2],
    [0, 'PLAY', 3, 0],
    [5, 'GAME_OVER', 3, 0], // a game the bank no longer has counts as its last one
    [5, 'FACEOFF', 3, 2],
  ];
  for (const [gameIndex, phase, n, want] of cases) {
    assert.equal(nextGameIndex({ gameIndex, phase }, BANK.slice(0, n)), want, gameIndex + ' ' + phase + ' of ' + n);
  }
  assert.equal(nextGameIndex({ gameIndex: 0, phase: 'GAME_OVER' }, []), 0);
  assert.equal(nextGameIndex(null, BANK), 0);
});

test('a tie after the last round brings a tie-break from the next game; the game then ends or ties again', () => {
  const g = game({ cfg: { gameIndex: 1 } });
  g.skipRound();
  assert.equal(mainAction(g.s).label, 'SIGUIENTE RONDA (2)');
  g.skipRound();
  assert.deepEqual(plain(mainAction(g.s)), { action: 'startRound', label: 'RONDA DE DESEMPATE' });
  assert.deepEqual(plain(g.s.nextRef), { g: 2, r: 0 });
  assert.deepEqual(g.act('startRound'), { type: 'round', n: 3, mult: 2, tiebreak: true });
  assert.equal(g.s.q.text, 'T1');
  g.act('awardTo', 'A'); // no points: still a tie
  assert.deepEqual(plain(g.s.log.at(-1)), { round: 3, mult: 2, team: 'A', points: 0, how: 'manual' });
  assert.equal(mainAction(g.s).label, 'RONDA DE DESEMPATE');
  assert.deepEqual(plain(g.s.nextRef), { g: 0, r: 0 });
  assert.deepEqual(g.act('startRound'), { type: 'round', n: 4, mult: 3, tiebreak: true });
  assert.equal(g.s.q.text, 'U1');
  g.act('reveal', 1);
  g.act('awardTo', 'B');
  assert.deepEqual(plain(g.s.log.at(-1)), { round: 4, mult: 3, team: 'B', points: 90, how: 'manual' });
  assert.ok(g.s.log.at(-1).round > g.s.totalRounds);
  assert.deepEqual(plain(mainAction(g.s)), { action: 'endGame', label: 'FIN DEL JUEGO' });
  g.refuse('startRound');
  assert.deepEqual(g.act('endGame'), { type: 'gameOver', winner: 'B' });
});

test('when every question of every game is used, question 0 of the chosen game is proposed', () => {
  const g = game({ cfg: { gameIndex: 2 } });
  for (let i = 0; i < 8; i++) g.skipRound(); // T1, then U1–U4, D1, D2 and T1 again
  assert.deepEqual(plain(g.s.used), ['2:0', '0:0', '0:1', '0:2', '0:3', '1:0', '1:1', '2:0']);
  assert.deepEqual(plain(g.s.nextRef), { g: 2, r: 0 });
});

const MAIN = [
  // [phase, round, totalRounds, score A, score B, action, label]
  ['SETUP', 0, 4, 0, 0, 'startRound', 'EMPEZAR RONDA 1'],
  ['POST_ROUND', 1, 4, 10, 0, 'startRound', 'SIGUIENTE RONDA (2)'],
  ['POST_ROUND', 3, 4, 0, 0, 'startRound', 'SIGUIENTE RONDA (4)'],
  ['POST_ROUND', 4, 4, 20, 20, 'startRound', 'RONDA DE DESEMPATE'],
  ['POST_ROUND', 6, 4, 20, 20, 'startRound', 'RONDA DE DESEMPATE'],
  ['POST_ROUND', 4, 4, 20, 10, 'endGame', 'FIN DEL JUEGO'],
  ['POST_ROUND', 5, 4, 0, 30, 'endGame', 'FIN DEL JUEGO'],
  ['GAME_OVER', 4, 4, 0, 30, null, 'JUEGO TERMINADO'],
  ['FACEOFF', 1, 4, 0, 0, null, 'RONDA EN CURSO'],
  ['PLAY', 1, 4, 0, 0, null, 'RONDA EN CURSO'],
  ['STEAL', 1, 4, 0, 0, null, 'RONDA EN CURSO'],
];
for (const [phase, round, totalRounds, a, b, action, label] of MAIN) {
  test(`main action in ${phase}, round ${round} of ${totalRounds}, ${a}–${b}: ${label}`, () => {
    const s = { phase, round, totalRounds, teams: { A: { score: a }, B: { score: b } } };
    assert.deepEqual(plain(mainAction(s)), { action, label });
  });
}

test('startRound is refused mid-round, after the game, after the last round with a winner, and without a question', () => {
  const g = game({ bank: [{ name: 'x', rounds: [q('Q', 30, 20)] }] });
  g.act('startRound');
  g.refuse('startRound');
  g.act('play', 'A');
  g.refuse('startRound');
  g.act('reveal', 1);
  g.act('awardTo', 'A');
  g.refuse('startRound');
  g.act('endGame');
  g.refuse('startRound');
  // nextRef that no longer resolves (the bank was replaced by a smaller one)
  const h = game();
  h.ctx.bank = [{ name: 'y', rounds: [q('Y', 5)] }];
  h.act('setQuestion', { g: 0, r: 0 });
  h.s.nextRef = { g: 0, r: 3 };
  h.refuse('startRound');
});

test('setQuestion during the face-off replaces the question until the first reveal', () => {
  const g = game();
  g.skipRound();
  g.skipRound();
  g.skipRound();
  g.act('startRound'); // round 4, U4, triple
  assert.deepEqual(plain(g.s.used), ['0:0', '0:1', '0:2', '0:3']);
  assert.deepEqual(g.act('setQuestion', { g: 2, r: 0, extra: 'x' }), { type: 'newQuestion' });
  const s = plain(g.s);
  assert.equal(s.q.text, 'T1');
  assert.equal(s.q.mult, 3);
  assert.deepEqual(s.q.ref, { g: 2, r: 0 });
  assert.equal(s.q.answers.length, 4);
  assert.deepEqual(s.used, ['0:0', '0:1', '0:2', '2:0']);
  assert.deepEqual(s.nextRef, { g: 1, r: 0 }, 'recomputed: round 4 of 4 proposes the next game');
  // choosing the question already in play reloads it and still gives the effect
  assert.deepEqual(g.act('setQuestion', { g: 2, r: 0 }), { type: 'newQuestion' });
  assert.deepEqual(plain(g.s.used), ['0:0', '0:1', '0:2', '2:0']);
  g.refuse('setQuestion', { g: 5, r: 0 });
  g.refuse('setQuestion', null);
  g.refuse('setQuestion', '0:1');
  g.act('reveal', 2);
  g.refuse('setQuestion', { g: 0, r: 0 });
});

test('setQuestion removes every occurrence of the replaced key from the used list', () => {
  const g = game({ cfg: { gameIndex: 2 } });
  for (let i = 0; i < 7; i++) g.skipRound();
  g.act('startRound'); // T1 again
  assert.deepEqual(plain(g.s.used).filter((k) => k === '2:0').length, 2);
  g.act('setQuestion', { g: 1, r: 1 });
  assert.deepEqual(plain(g.s.used), ['0:0', '0:1', '0:2', '0:3', '1:0', '1:1', '1:1']);
});

test('setQuestion is refused in play and steal, and only sets the next question elsewhere', () => {
  const g = game();
  assert.equal(g.act('setQuestion', { g: 1, r: 1 }), undefined);
  assert.deepEqual(plain(g.s.nextRef), { g: 1, r: 1 });
  g.refuse('setQuestion', { g: 1, r: 2 });
  assert.deepEqual(g.act('startRound'), { type: 'round', n: 1, mult: 1, tiebreak: false });
  assert.equal(g.s.q.text, 'D2');
  assert.deepEqual(plain(g.s.nextRef), { g: 0, r: 1 });
  g.act('play', 'A');
  g.refuse('setQuestion', { g: 0, r: 0 });
  g.act('strike'); g.act('strike'); g.act('strike');
  g.refuse('setQuestion', { g: 0, r: 0 });
  g.act('strike');
  assert.equal(g.act('setQuestion', { g: 2, r: 0 }), undefined);
  assert.deepEqual(plain(g.s.nextRef), { g: 2, r: 0 });
  assert.equal(g.s.q.text, 'D2');
  g.act('endGame');
  assert.equal(g.act('setQuestion', { g: 0, r: 3 }), undefined);
  assert.deepEqual(plain(g.s.nextRef), { g: 0, r: 3 });
});

test('resetRound after a steal restores the scores, drops the round from the log and hides every answer', () => {
  const g = game();
  g.act('startRound');
  g.act('reveal', 1);
  g.act('awardTo', 'A'); // round 1: A 30
  g.act('startRound');
  g.act('reveal', 2);
  g.act('play', 'A');
  g.act('strike'); g.act('strike'); g.act('strike');
  g.act('reveal', 1); // B steals 50
  assert.deepEqual(plain(g.s.teams), { A: { name: '', score: 30 }, B: { name: '', score: 50 } });
  const used = JSON.stringify(g.s.used);
  const nextRef = JSON.stringify(g.s.nextRef);
  g.ctx.bank[0].rounds[1].q = 'U2 corregida';
  g.ctx.bank[0].rounds[1].a[2] = ['Nueva', 15];
  assert.deepEqual(g.act('resetRound'), { type: 'round', n: 3, mult: 1, reset: true });
  const s = plain(g.s);
  assert.deepEqual(s.teams, { A: { name: '', score: 30 }, B: { name: '', score: 0 } });
  assert.deepEqual(s.log, [{ round: 1, mult: 1, team: 'A', points: 30, how: 'manual' }]);
  assert.equal(s.phase, 'FACEOFF');
  assert.equal(s.round, 2);
  assert.equal(s.q.text, 'U2 corregida');
  assert.deepEqual(s.q.answers.map((a) => [a.t, a.p, a.shown, a.late]),
    [['R1', 30, false, false], ['R2', 20, false, false], ['Nueva', 15, false, false]]);
  for (const k of ['pool', 'strikes', 'faceoff', 'roundPoints']) assert.equal(s[k], 0, k);
  for (const k of ['control', 'starter', 'roundWinner']) assert.equal(s[k], null, k);
  assert.equal(s.stealFailed, false);
  assert.equal(s.showQuestion, false);
  assert.equal(JSON.stringify(g.s.used), used);
  assert.equal(JSON.stringify(g.s.nextRef), nextRef);
});

test('resetRound keeps the multiplier and works in face-off, play and steal', () => {
  for (const phase of ['FACEOFF', 'PLAY', 'STEAL']) {
    const g = game({ cfg: { multipliers: [2, 3] } });
    g.act('startRound');
    g.act('reveal', 1);
    g.act('toggleQuestion');
    if (phase !== 'FACEOFF') g.act('play', 'B');
    if (phase === 'STEAL') { g.act('strike'); g.act('strike'); g.act('strike'); }
    g.ctx.cfg.multipliers = [5];
    assert.deepEqual(g.act('resetRound'), { type: 'round', n: 3, mult: 2, reset: true });
    assert.equal(g.s.q.mult, 2);
    assert.equal(g.s.pool, 0);
    assert.equal(g.s.showQuestion, false);
    assert.equal(g.s.phase, 'FACEOFF');
  }
});

test('resetRound is refused before the first round, after the game and when the question no longer resolves', () => {
  const g = game();
  g.refuse('resetRound');
  g.act('startRound');
  g.act('awardTo', 'A');
  g.act('endGame');
  g.refuse('resetRound');
  const h = game();
  h.act('startRound');
  h.act('reveal', 1);
  h.ctx.bank = [{ name: 'otro', rounds: [null] }];
  h.refuse('resetRound');
  // the round goes on with its own copy of the question
  h.act('play', 'A');
  assert.deepEqual(h.act('reveal', 2), { type: 'reveal', n: 2, top: false });
});

const END = [[30, 10, 'A'], [10, 30, 'B'], [20, 20, 'TIE'], [0, 0, 'TIE']];
for (const [a, b, winner] of END) {
  test(`endGame at ${a}–${b} gives ${winner}`, () => {
    const g = game();
    g.act('startRound');
    g.s.teams.A.score = a;
    g.s.teams.B.score = b;
    g.act('awardTo', 'A');
    g.act('toggleQuestion');
    assert.deepEqual(g.act('endGame'), { type: 'gameOver', winner });
    assert.equal(g.s.winner, winner);
    assert.equal(g.s.phase, 'GAME_OVER');
    assert.equal(g.s.showQuestion, false);
  });
}

test('endGame with equal scores gives a tie also while rounds remain; it is refused outside a closed round', () => {
  const g = game();
  g.refuse('endGame');
  g.act('startRound');
  g.refuse('endGame');
  g.act('play', 'A');
  g.refuse('endGame');
  g.act('awardTo', 'B');
  assert.equal(mainAction(g.s).action, 'startRound');
  assert.deepEqual(g.act('endGame'), { type: 'gameOver', winner: 'TIE' });
  g.refuse('endGame');
  assert.deepEqual(plain(mainAction(g.s)), { action: null, label: 'JUEGO TERMINADO' });
});

test('play gives control to a team only in the face-off', () => {
  const g = game();
  g.refuse('play', 'A');
  g.act('startRound');
  for (const bad of ['C', 'a', '', null, undefined, 1, { team: 'A' }]) g.refuse('play', bad);
  assert.deepEqual(g.act('play', 'B'), { type: 'play', team: 'B' });
  assert.equal(g.s.control, 'B');
  assert.equal(g.s.starter, 'B');
  g.refuse('play', 'A');
});

test('setWaiting changes only when the value differs', () => {
  const g = game();
  g.refuse('setWaiting', true);
  for (const bad of [1, 'false', null, undefined]) g.refuse('setWaiting', bad);
  assert.deepEqual(g.act('setWaiting', false), { type: 'waiting', on: false });
  g.refuse('setWaiting', false);
  assert.deepEqual(g.act('setWaiting', true), { type: 'waiting', on: true });
  g.act('startRound');
  assert.equal(g.s.waiting, false);
});

test('setName keeps the first 40 characters and does not trim', () => {
  const g = game();
  assert.equal(g.act('setName', { team: 'A', name: 'x'.repeat(50) }), undefined);
  assert.equal(g.s.teams.A.name, 'x'.repeat(40));
  g.act('setName', { team: 'B', name: '  Los de atrás  ' });
  assert.equal(g.s.teams.B.name, '  Los de atrás  ');
  g.act('setName', { team: 'B' });
  assert.equal(g.s.teams.B.name, '');
  g.act('setName', { team: 'A', name: '😀'.repeat(45) });
  assert.equal(g.s.teams.A.name, '😀'.repeat(40));
  for (const bad of [{ team: 'C', name: 'x' }, { name: 'x' }, null, 'A', undefined]) g.refuse('setName', bad);
});

test('setTheme takes any non-empty text', () => {
  const g = game();
  assert.equal(g.act('setTheme', 'halloween'), undefined);
  assert.equal(g.s.theme, 'halloween');
  g.act('setTheme', 'no-existe');
  assert.equal(g.s.theme, 'no-existe');
  for (const bad of ['', null, undefined, 5, {}]) g.refuse('setTheme', bad);
});

test('setScore: a whole number from 0 to 99,999, refused otherwise with the operator\'s message', () => {
  const RANGE = 'Los puntos deben ser un número entero de 0 a 99,999.';
  const EMPTY = 'Escribe los puntos del equipo.';
  const cases = [
    // [typed or given, value or message]
    ['150', 150], [' 42 ', 42], [0, 0], ['99999', 99999], [99999, 99999], ['007', 7],
    ['', EMPTY], ['   ', EMPTY], [null, EMPTY], [undefined, EMPTY],
    ['-5', RANGE], [-1, RANGE], ['1.5', RANGE], [1.5, RANGE], ['100000', RANGE], [100000, RANGE], ['1,000', RANGE],
    ['diez', RANGE], ['5 pts', RANGE], [NaN, RANGE], [Infinity, RANGE], [1e21, RANGE],
  ];
  for (const [given, want] of cases) {
    const r = readScore(given);
    if (typeof want === 'number') assert.deepEqual(r, { ok: true, value: want }, String(given));
    else assert.deepEqual(r, { ok: false, error: want }, String(given));
    const g = game();
    if (typeof want === 'number' && want !== 0) {
      assert.equal(g.act('setScore', { team: 'B', score: given }), undefined); // no effect, not even a sound
      assert.equal(g.s.teams.B.score, want);
    } else {
      g.refuse('setScore', { team: 'B', score: given });
    }
  }
  const g = game();
  for (const arg of [undefined, null, 150, '150', { score: 150 }, { team: 'C', score: 150 }, { team: 'a', score: 150 }]) {
    g.refuse('setScore', arg);
  }
  g.refuse('setScore', { team: 'A', score: 0 }); // the score it already has
  g.s.mode = 'fm';
  g.refuse('setScore', { team: 'A', score: 10 }); // the final leaves the game's scores alone
});

test('setScore keeps the log, survives a restarted round and decides a finished game anew', () => {
  const g = game();
  g.act('startRound');
  g.act('reveal', 1);
  g.act('awardTo', 'A'); // A 30
  g.act('startRound');
  g.act('reveal', 1);
  g.act('awardTo', 'B'); // B 30
  assert.deepEqual(plain(g.s.startScores), { A: 30, B: 0 });
  g.act('setScore', { team: 'A', score: '55' });
  g.act('setScore', { team: 'B', score: 20 });
  assert.deepEqual([g.s.teams.A.score, g.s.teams.B.score, g.s.phase, g.s.log.length], [55, 20, 'POST_ROUND', 2]);
  // restarting the round takes away what it gave, and only that
  g.act('resetRound');
  assert.deepEqual([g.s.teams.A.score, g.s.teams.B.score], [55, 0]);
  g.act('reveal', 1);
  g.act('awardTo', 'B');
  assert.equal(g.s.teams.B.score, 30);
  // corrected below what the round gave: the restart cannot go under 0
  g.act('setScore', { team: 'B', score: 10 });
  g.act('resetRound');
  assert.equal(g.s.teams.B.score, 0);
  g.act('reveal', 1);
  g.act('awardTo', 'B');
  g.act('endGame');
  assert.equal(g.s.winner, 'A');
  g.act('setScore', { team: 'B', score: 55 });
  assert.deepEqual([g.s.winner, g.s.phase], ['TIE', 'GAME_OVER']);
  g.act('setScore', { team: 'B', score: 56 });
  assert.equal(g.s.winner, 'B');
});

test('toggleQuestion and animate need a question in play; the signals always answer', () => {
  const g = game();
  g.refuse('toggleQuestion');
  g.refuse('animate');
  g.act('startRound');
  assert.equal(g.act('toggleQuestion'), undefined);
  assert.equal(g.s.showQuestion, true);
  g.act('toggleQuestion');
  assert.equal(g.s.showQuestion, false);
  const before = JSON.stringify(g.s);
  assert.deepEqual(g.act('animate'), { type: 'animate', n: 3 });
  for (const name of ['dupe', 'especificar', 'time']) assert.deepEqual(g.act(name, 'anything'), { type: name });
  assert.equal(JSON.stringify(g.s), before);
  g.act('awardTo', 'A');
  g.act('endGame');
  assert.deepEqual(g.act('animate'), { type: 'animate', n: 3 });
  g.act('toggleQuestion');
  assert.equal(g.s.showQuestion, true);
});

test('allShown, inRound, teamName', () => {
  const g = game({ cfg: { teamNames: ['  Rojos ', '   '] } });
  const { s } = g;
  assert.equal(allShown(s), false);
  assert.equal(inRound(s), false);
  assert.equal(teamName(s, 'A'), 'Rojos');
  assert.equal(teamName(s, 'B'), 'EQUIPO B');
  assert.equal(teamName({ teams: { A: { name: '' } } }, 'A'), 'EQUIPO A');
  g.act('startRound');
  assert.equal(inRound(s), true);
  g.act('reveal', 1); g.act('reveal', 2);
  g.act('play', 'A');
  assert.equal(inRound(s), true);
  assert.equal(allShown(s), false);
  g.act('reveal', 3);
  assert.equal(allShown(s), true);
  assert.equal(inRound(s), false);
});

test('liveRound describes the question in play for the editor', () => {
  const g = game();
  const { s } = g;
  assert.equal(liveRound(s, 0, 0), null);
  g.act('startRound');
  assert.deepEqual(plain(liveRound(s, 0, 0)), { count: 3, locked: [null, null, null] });
  assert.equal(liveRound(s, 0, 1), null);
  assert.equal(liveRound(s, 1, 0), null);
  g.act('reveal', 2);
  assert.deepEqual(plain(liveRound(s, 0, 0)), { count: 3, locked: [null, 20, null] });
  g.act('awardTo', 'A');
  g.act('reveal', 3);
  assert.deepEqual(plain(liveRound(s, 0, 0)), { count: 3, locked: [null, 20, 10] });
  g.act('endGame');
  assert.deepEqual(plain(liveRound(s, 0, 0)), { count: 3, locked: [null, 20, 10] });
  s.mode = 'fm';
  assert.equal(liveRound(s, 0, 0), null);
});

test('syncGameQuestion takes edited texts and the points of hidden answers', () => {
  const g = game();
  g.act('startRound');
  g.act('reveal', 1);
  const bank = structuredClone(BANK);
  bank[0].rounds[0] = { q: 'U1 corregida', a: [['Uno', 35], ['Dos', 25], ['Tres', 5]] };
  syncGameQuestion(g.s, bank);
  assert.equal(g.s.q.text, 'U1 corregida');
  assert.deepEqual(plain(g.s.q.answers), [
    { t: 'Uno', p: 30, shown: true, late: false },
    { t: 'Dos', p: 25, shown: false, late: false },
    { t: 'Tres', p: 5, shown: false, late: false },
  ]);
  assert.equal(g.s.pool, 30);
  const before = JSON.stringify(g.s);
  bank[0].rounds[0].a.push(['Cuatro', 1]);
  syncGameQuestion(g.s, bank);
  bank[0].rounds[0] = null;
  syncGameQuestion(g.s, bank);
  syncGameQuestion(g.s, []);
  assert.equal(JSON.stringify(g.s), before);
  const fresh = game();
  const snap = JSON.stringify(fresh.s);
  syncGameQuestion(fresh.s, bank);
  assert.equal(JSON.stringify(fresh.s), snap);
});

// States reached along the way, each with the actions that are refused there.
const REFUSED = {
  SETUP: [['reveal', 1], ['play', 'A'], ['strike'], ['strike0'], ['resetStrikes'], ['awardTo', 'A'], ['resetRound'],
    ['endGame'], ['toggleQuestion'], ['animate'], ['setQuestion', { g: 9, r: 0 }], ['setWaiting', true],
    ['setName', { team: 'X' }], ['setTheme', '']],
  FACEOFF: [['strike'], ['resetStrikes'], ['endGame'], ['startRound'], ['play', 'Z'], ['awardTo', null], ['reveal', 0],
    ['setQuestion', { g: 0 }]],
  PLAY: [['play', 'A'], ['startRound'], ['endGame'], ['resetStrikes'], ['setQuestion', { g: 1, r: 0 }], ['reveal', 99]],
  STEAL: [['play', 'A'], ['startRound'], ['endGame'], ['resetStrikes'], ['setQuestion', { g: 1, r: 0 }]],
  POST_ROUND: [['play', 'A'], ['strike'], ['resetStrikes'], ['awardTo', 'A'], ['setQuestion', { g: 7, r: 7 }]],
  GAME_OVER: [['startRound'], ['play', 'A'], ['strike'], ['strike0'], ['awardTo', 'B'], ['resetRound'], ['endGame'],
    ['setQuestion', { g: -1, r: 0 }]],
};

test('an invalid action leaves the JSON of the state byte-identical and returns undefined', () => {
  const g = game();
  const check = (phase) => {
    assert.equal(g.s.phase, phase);
    for (const [name, arg] of REFUSED[phase]) g.refuse(name, arg);
  };
  check('SETUP');
  g.act('startRound');
  g.act('reveal', 1);
  check('FACEOFF');
  g.act('play', 'A');
  check('PLAY');
  g.act('strike'); g.act('strike'); g.act('strike');
  check('STEAL');
  g.act('strike');
  check('POST_ROUND');
  g.act('endGame');
  check('GAME_OVER');
});

test('actions accept a missing context without throwing', () => {
  const s = newGame({}, BANK);
  for (const name of GAME_ACTIONS) assert.doesNotThrow(() => actions[name](s, undefined, undefined), name);
  assert.equal(s.phase, 'SETUP');
});
