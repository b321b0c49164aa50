'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { DEFAULT_BANK } = require('../../games/zbl/banks/builtin.js');
const { DEFAULT_CONFIG, clone } = require('../../games/zbl/banks/settings.js');
const {
  FM_ACTIONS, fmLeft, fmMain, fmPending, fmPoints, fmRepeated, fmResultTitle, fmRunning, fmTimeOver, fmTotal, liveFm,
  syncFmQuestions, validFmState, wallClock,
} = require('../../games/zbl/rules/fastmoney.js');
const { actions, newGame } = require('../../games/zbl/rules/game.js');

let clock = 1000000;
wallClock.now = () => clock;

// Question k of a set: answers worth 40, 20 and 10 (X, Y, Z).
function question(k, answers = 3) {
  return {
    q: 'Pregunta ' + k,
    a: Array.from({ length: answers }, (_, g) => ({ t: 'XYZABCDEFG'[g] + k, p: [40, 20, 10][g] ?? 1, v: ['v' + g + k] })),
  };
}
function set(name, count, answers) {
  return { name, qs: Array.from({ length: count }, (_, k) => question(k, answers)) };
}

function setup({ cfg = {}, sets = [set('Cinco', 5), set('Tres', 3), set('Siete', 7, 9)] } = {}) {
  const config = Object.assign(clone(DEFAULT_CONFIG), cfg);
  const ctx = { cfg: config, bank: clone(DEFAULT_BANK), fmBank: sets };
  const state = newGame(ctx.cfg, ctx.bank);
  const act = (name, arg) => plain(actions[name](state, arg, ctx));
  return { state, ctx, act, fm: () => state.fm };
}

// Runs an action that must be refused: no effect and no change at all.
function refused(g, name, arg) {
  const before = JSON.stringify(g.state);
  assert.equal(g.act(name, arg), undefined, name + ' ' + JSON.stringify(arg));
  assert.equal(JSON.stringify(g.state), before, name + ' ' + JSON.stringify(arg));
}

test('starting builds the record from the set and the settings', () => {
  const g = setup({ cfg: { fmGoal: 150, fmTime1: 20, fmTime2: 30, fmPrize: 'Viaje', fmFail: 'Otra vez', fmShowPrize: false } });
  g.state.waiting = true;
  g.state.showQuestion = true;
  const game = plain(g.state);
  for (const arg of [undefined, {}, { set: -1 }, { set: 3 }, { set: '0' }, { set: 0.5 }]) refused(g, 'fmStart', arg);

  assert.deepStrictEqual(g.act('fmStart', { set: 1, team: 'B' }), { type: 'fmIntro', goal: 150 });
  assert.deepStrictEqual(plain(g.fm()), {
    set: 1,
    setName: 'Tres',
    team: 'B',
    goal: 150,
    prize: 'Viaje',
    fail: 'Otra vez',
    showPrize: false,
    times: [20, 30],
    qs: [question(0), question(1), question(2)],
    phase: 'P1',
    player: 0,
    cells: [[null, null, null], [null, null, null]],
    hideP1: false,
    hideClock: false,
    showResult: false,
    result: null,
    timer: { dur: 20000, left: 20000, startedAt: null },
  });
  // Only the mode, the waiting screen and the question banner change in the game.
  const after = plain(g.state);
  assert.deepStrictEqual(
    { ...after, mode: 'game', fm: null, waiting: true, showQuestion: true },
    game,
  );
  assert.equal(after.mode, 'fm');
  assert.equal(after.waiting, false);
  assert.equal(after.showQuestion, false);

  // The record holds copies: later bank edits do not reach it.
  g.ctx.fmBank[1].qs[0].a[0].v.push('nuevo');
  g.ctx.fmBank[1].qs[0].q = 'Cambiada';
  assert.deepStrictEqual(plain(g.fm().qs[0]), question(0));

  // Seven questions of nine answers: five rows of eight answers; a team that
  // is not A or B plays without a team.
  g.act('fmStart', { set: 2, team: 'C' });
  assert.equal(g.fm().qs.length, 5);
  assert.deepStrictEqual(plain(g.fm().cells), [[null, null, null, null, null], [null, null, null, null, null]]);
  assert.ok(g.fm().qs.every((q) => q.a.length === 8));
  assert.equal(g.fm().team, null);
});

test('the clock: start, pause, time up, end early and reset', () => {
  const g = setup();
  refused(g, 'fmTimer', 'start');
  g.act('fmStart', { set: 0 });
  const t = () => plain(g.fm().timer);
  refused(g, 'fmTimer', 'pause');
  refused(g, 'fmTimer', 'end');
  refused(g, 'fmTimeUp');
  refused(g, 'fmTimer', 'lap');
  assert.equal(fmRunning(g.fm()), false);

  g.state.fm.hideClock = true;
  assert.deepStrictEqual(g.act('fmTimer', 'start'), { type: 'fmTimer', op: 'start' });
  assert.equal(g.fm().hideClock, false);
  assert.deepStrictEqual(t(), { dur: 25000, left: 25000, startedAt: clock });
  refused(g, 'fmTimer', 'start');
  clock += 4000;
  assert.equal(fmLeft(g.fm()), 21000);
  assert.equal(fmLeft(g.fm(), clock + 60000), 0);
  assert.deepStrictEqual(g.act('fmTimer', 'pause'), { type: 'fmTimer', op: 'pause' });
  assert.deepStrictEqual(t(), { dur: 25000, left: 21000, startedAt: null });
  clock += 10000;
  assert.equal(fmLeft(g.fm()), 21000);

  // Restarted after a pause, it counts down from where it stopped.
  g.act('fmTimer', 'start');
  clock += 1500;
  assert.equal(fmLeft(g.fm()), 19500);
  assert.deepStrictEqual(g.act('fmTimeUp'), { type: 'fmTimeUp' });
  assert.deepStrictEqual(t(), { dur: 25000, left: 0, startedAt: null });
  assert.equal(fmTimeOver(g.fm()), true);
  refused(g, 'fmTimer', 'start');
  refused(g, 'fmTimer', 'end');

  // Reset brings back the untouched clock, also from a running one.
  assert.equal(g.act('fmTimer', 'reset'), undefined);
  assert.deepStrictEqual(t(), { dur: 25000, left: 25000, startedAt: null });
  g.act('fmTimer', 'start');
  clock += 2000;
  g.act('fmTimer', 'reset');
  assert.deepStrictEqual(t(), { dur: 25000, left: 25000, startedAt: null });

  // Ending early stops the clock where it was; only a reset lets it start again.
  g.act('fmTimer', 'start');
  clock += 5000;
  assert.deepStrictEqual(g.act('fmTimer', 'end'), { type: 'fmTimeUp', early: true });
  assert.deepStrictEqual(t(), { dur: 25000, left: 20000, startedAt: null, ended: true });
  assert.equal(fmTimeOver(g.fm()), true);
  refused(g, 'fmTimer', 'start');
  refused(g, 'fmTimer', 'end');
  g.act('fmTimer', 'reset');
  assert.deepStrictEqual(t(), { dur: 25000, left: 25000, startedAt: null });
  assert.equal(fmTimeOver(g.fm()), false);

  // Time running out on its own, seen by the queries before fmTimeUp arrives.
  g.act('fmTimer', 'start');
  clock += 26000;
  assert.equal(fmLeft(g.fm()), 0);
  assert.equal(fmTimeOver(g.fm()), true);
  refused(g, 'fmTimer', 'end');
  assert.deepStrictEqual(g.act('fmTimer', 'pause'), { type: 'fmTimer', op: 'pause' });
  assert.equal(g.fm().timer.left, 0);
});

test('saving answers: cleaning, assignment and refused arguments', () => {
  const g = setup();
  refused(g, 'fmSet', { row: 0, t: 'algo', g: 0 });
  g.act('fmStart', { set: 1 });
  const cells = () => plain(g.fm().cells);
  for (const arg of [
    undefined, { t: 'a' }, { row: -1, t: 'a' }, { row: 3, t: 'a' }, { row: 1.5, t: 'a' }, { row: '0', t: 'a' },
    { row: 0, t: 'a', g: 3 }, { row: 0, t: 'a', g: -2 }, { row: 0, t: 'a', g: '1' }, { row: 0, t: 'a', g: 0.5 },
    { row: 0, t: '   ', g: null }, { row: 0 }, { row: 3, clear: true },
  ]) refused(g, 'fmSet', arg);

  assert.equal(g.act('fmSet', { row: 0, t: '  un   coche\trojo ', g: 0 }), undefined);
  g.act('fmSet', { row: 1, t: 'x'.repeat(59) + '😀😀' });
  g.act('fmSet', { row: 2, g: -1 });
  assert.deepStrictEqual(cells()[0], [
    { t: 'un coche rojo', g: 0, shown: 0 },
    { t: 'x'.repeat(59) + '😀', g: null, shown: 0 },
    { t: '', g: -1, shown: 0 },
  ]);
  assert.equal(fmPending(g.fm(), 0), 1);
  g.act('fmSet', { row: 1, t: 'otra', g: 2 });
  assert.deepStrictEqual(cells()[0][1], { t: 'otra', g: 2, shown: 0 });
  assert.equal(g.act('fmSet', { row: 0, clear: true }), undefined);
  assert.deepStrictEqual(cells()[0][0], null);
  assert.deepStrictEqual(cells()[1], [null, null, null]);
});

test('a repeat of player 1 is refused while the clock runs and worth 0 after time', () => {
  const g = setup();
  g.act('fmStart', { set: 1 });
  g.act('fmSet', { row: 0, t: 'X', g: 0 });
  g.act('fmSet', { row: 1, g: -1 });
  g.act('fmSet', { row: 2, t: 'Z', g: 2 });
  g.act('fmTimer', 'start');
  g.act('fmTimeUp');
  while (fmMain(g.state).action === 'fmReveal') g.act('fmReveal');
  g.act('fmNext');

  g.act('fmTimer', 'start');
  assert.deepStrictEqual(g.act('fmSet', { row: 0, t: 'X otra vez', g: 0 }), { type: 'fmDupe', row: 0 });
  assert.equal(g.fm().cells[1][0], null);
  // Both "NO ESTÁ" is no repeat; a different answer is fine.
  assert.equal(g.act('fmSet', { row: 1, t: 'nada', g: -1 }), undefined);
  assert.equal(g.act('fmSet', { row: 2, t: 'Y', g: 1 }), undefined);
  assert.equal(fmRepeated(g.fm(), 1), false);

  g.act('fmTimeUp');
  assert.equal(g.act('fmSet', { row: 0, t: 'X otra vez', g: 0 }), undefined);
  assert.deepStrictEqual(plain(g.fm().cells[1][0]), { t: 'X otra vez', g: 0, shown: 0 });
  assert.equal(fmRepeated(g.fm(), 0), true);
  assert.equal(fmPoints(g.fm(), 0, 0), 40);
  assert.equal(fmPoints(g.fm(), 1, 0), 0);
  g.act('fmReveal');
  assert.deepStrictEqual(g.act('fmReveal'), { type: 'fmReveal', p: 1, i: 0, stage: 'points', points: 0, top: false });
});

test('the reveal sequence of both players ending in a loss after the last row of player 2', () => {
  const g = setup();
  g.act('fmStart', { set: 0, team: 'A' });
  const main = () => plain(fmMain(g.state));
  const label = () => main().label;
  assert.deepStrictEqual(main(), { action: null, label: 'INICIA EL RELOJ (F2)' });
  refused(g, 'fmReveal');

  // Player 1: top answer, a text not on the survey, no answer, an empty
  // "NO ESTÁ", and the second answer.
  g.act('fmTimer', 'start');
  assert.deepStrictEqual(main(), { action: null, label: 'RELOJ CORRIENDO…' });
  g.act('fmSet', { row: 0, t: 'X0', g: 0 });
  g.act('fmSet', { row: 1, t: 'otra cosa' });
  g.act('fmSet', { row: 3, g: -1 });
  g.act('fmSet', { row: 4, t: 'y' });
  clock += 3000;
  g.act('fmTimer', 'pause');
  assert.equal(label(), 'ASIGNA LAS 2 RESPUESTAS PENDIENTES');
  refused(g, 'fmReveal');
  g.act('fmSet', { row: 1, t: 'otra cosa', g: -1 });
  assert.equal(label(), 'ASIGNA LA RESPUESTA PENDIENTE');
  g.act('fmSet', { row: 4, t: 'y', g: 1 });

  const steps = [
    ['REVELAR RESPUESTAS JUGADOR 1', { i: 0, stage: 'text' }],
    ['REVELAR PUNTOS 1', { i: 0, stage: 'points', points: 40, top: true }],
    ['REVELAR RESPUESTA 2', { i: 1, stage: 'text' }],
    ['REVELAR PUNTOS 2', { i: 1, stage: 'points', points: 0, top: false }],
    ['REVELAR RESPUESTA 3 (vacía)', { i: 2, stage: 'blank', points: 0 }],
    ['REVELAR RESPUESTA 4 (vacía)', { i: 3, stage: 'blank', points: 0 }],
    ['REVELAR RESPUESTA 5', { i: 4, stage: 'text' }],
    ['REVELAR PUNTOS 5', { i: 4, stage: 'points', points: 20, top: false }],
  ];
  for (const [want, effect] of steps) {
    assert.equal(label(), want);
    assert.deepStrictEqual(g.act('fmReveal'), { type: 'fmReveal', p: 0, ...effect });
    assert.equal(g.fm().phase, 'R1');
  }
  assert.deepStrictEqual(plain(g.fm().cells[0][2]), { t: '', g: -1, shown: 2 });
  assert.equal(fmTotal(g.fm()), 60);
  assert.deepStrictEqual(main(), { action: 'fmNext', label: 'PASAR AL JUGADOR 2' });
  refused(g, 'fmReveal');

  assert.deepStrictEqual(g.act('fmNext'), { type: 'fmPlayer2' });
  refused(g, 'fmNext');
  const f = plain(g.fm());
  assert.deepStrictEqual(
    { phase: f.phase, player: f.player, hideP1: f.hideP1, hideClock: f.hideClock, timer: f.timer },
    { phase: 'P2', player: 1, hideP1: true, hideClock: false, timer: { dur: 25000, left: 25000, startedAt: null } },
  );
  assert.equal(label(), 'INICIA EL RELOJ (F2)');

  // Player 2: the first answer of question 2, the third of question 3, the
  // second of question 4 and nothing for 1 and 5.
  g.act('fmTimer', 'start');
  g.act('fmSet', { row: 1, t: 'X1', g: 0 });
  g.act('fmSet', { row: 2, t: 'Z2', g: 2 });
  g.act('fmSet', { row: 3, t: 'Y3', g: 1 });
  g.act('fmTimeUp');
  assert.equal(label(), 'REVELAR RESPUESTAS JUGADOR 2');
  const steps2 = [
    [{ i: 0, stage: 'blank', points: 0 }, 'R2'],
    [{ i: 1, stage: 'text' }, 'R2'],
    [{ i: 1, stage: 'points', points: 40, top: true }, 'R2'],
    [{ i: 2, stage: 'text' }, 'R2'],
    [{ i: 2, stage: 'points', points: 10, top: false }, 'R2'],
    [{ i: 3, stage: 'text' }, 'R2'],
    [{ i: 3, stage: 'points', points: 20, top: false }, 'R2'],
    [{ i: 4, stage: 'blank', points: 0, lose: true }, 'END'],
  ];
  for (const [effect, phase] of steps2) {
    assert.deepStrictEqual(g.act('fmReveal'), { type: 'fmReveal', p: 1, ...effect });
    assert.equal(g.fm().phase, phase);
    assert.equal(g.fm().hideP1, false);
  }
  assert.equal(fmTotal(g.fm()), 130);
  assert.equal(g.fm().result, 'lose');
  assert.equal(g.fm().showResult, true);
  assert.deepStrictEqual(main(), { action: null, label: 'DINERO RÁPIDO TERMINADO' });
  assert.equal(fmResultTitle(g.fm()), 'Lástima, sigan participando');
  refused(g, 'fmReveal');
  refused(g, 'fmNext');
});

test('player 1 alone can win; the remaining rows still reveal', () => {
  const g = setup({ cfg: { fmGoal: 160 } });
  g.act('fmStart', { set: 0 });
  for (let row = 0; row < 5; row++) g.act('fmSet', { row, t: 'X' + row, g: 0 });
  // Captured without the clock: a reveal is offered straight away.
  assert.equal(fmMain(g.state).label, 'REVELAR RESPUESTAS JUGADOR 1');
  const effects = [];
  for (let k = 0; k < 7; k++) effects.push(g.act('fmReveal'));
  // The fourth answer's text does not win: its points are not on screen yet.
  assert.equal(g.fm().result, null);
  assert.equal(fmTotal(g.fm()), 120);
  assert.deepStrictEqual(g.act('fmReveal'), { type: 'fmReveal', p: 0, i: 3, stage: 'points', points: 40, top: true, win: true });
  assert.equal(g.fm().phase, 'END');
  assert.equal(g.fm().result, 'win');
  assert.equal(g.fm().showResult, true);
  assert.equal(fmMain(g.state).label, 'REVELAR RESPUESTA 5');
  g.act('fmReveal');
  assert.deepStrictEqual(g.act('fmReveal'), { type: 'fmReveal', p: 0, i: 4, stage: 'points', points: 40, top: true });
  assert.equal(fmTotal(g.fm()), 200);
  assert.equal(g.fm().result, 'win');
  assert.deepStrictEqual(plain(fmMain(g.state)), { action: null, label: 'DINERO RÁPIDO TERMINADO' });
  refused(g, 'fmNext');
  refused(g, 'fmReveal');
  assert.ok(effects.every((e) => !('win' in e) && !('lose' in e)));
});

test('result title and flags', () => {
  const titles = [
    [{ result: 'win', showPrize: true, prize: '  Un viaje ', fail: 'x' }, 'Un viaje'],
    [{ result: 'win', showPrize: false, prize: 'Un viaje', fail: 'x' }, '¡LO LOGRARON!'],
    [{ result: 'win', showPrize: true, prize: '   ', fail: 'x' }, '¡LO LOGRARON!'],
    [{ result: 'lose', showPrize: true, prize: 'p', fail: ' Suerte ' }, 'Suerte'],
    [{ result: 'lose', showPrize: true, prize: 'p', fail: ' ' }, 'SE ACABÓ'],
    [{ result: null, showPrize: true, prize: 'p', fail: '' }, 'SE ACABÓ'],
  ];
  for (const [fm, want] of titles) assert.equal(fmResultTitle(fm), want, JSON.stringify(fm));

  const g = setup();
  assert.deepStrictEqual(plain(fmMain(g.state)), { action: null, label: '' });
  refused(g, 'fmToggle', 'hideP1');
  refused(g, 'fmTeam', 'A');
  refused(g, 'fmConfig', g.ctx.cfg);
  g.act('fmStart', { set: 1 });
  for (const name of ['hideP1', 'hideClock', 'showPrize']) {
    const was = g.fm()[name];
    assert.equal(g.act('fmToggle', name), undefined);
    assert.equal(g.fm()[name], !was, name);
  }
  refused(g, 'fmToggle', 'showResult');
  refused(g, 'fmToggle', 'result');
  g.state.fm.result = 'lose';
  g.act('fmToggle', 'showResult');
  assert.equal(g.fm().showResult, true);
  g.act('fmTeam', 'B');
  assert.equal(g.fm().team, 'B');
  g.act('fmTeam', 'b');
  assert.equal(g.fm().team, null);
});

test('changed settings reach the Fast Money in progress', () => {
  const g = setup();
  g.act('fmStart', { set: 0 });
  const cfg = { ...g.ctx.cfg, fmGoal: 300, fmTime1: 40, fmTime2: 50, fmPrize: 'Auto', fmFail: 'No', fmShowPrize: false };
  g.act('fmConfig', cfg);
  let f = plain(g.fm());
  assert.deepStrictEqual([f.goal, f.prize, f.fail, f.showPrize, f.times, f.timer],
    [300, 'Auto', 'No', false, [40, 50], { dur: 40000, left: 40000, startedAt: null }]);

  // A clock in use keeps its time; player 2's untouched clock takes the new one.
  g.act('fmTimer', 'start');
  g.act('fmConfig', { ...cfg, fmTime1: 10 });
  assert.equal(g.fm().timer.dur, 40000);
  g.act('fmTimeUp');
  while (fmMain(g.state).action === 'fmReveal') g.act('fmReveal');
  g.act('fmNext');
  assert.equal(g.fm().timer.dur, 50000);
  g.act('fmConfig', { ...cfg, fmTime2: 12 });
  assert.deepStrictEqual(plain(g.fm().timer), { dur: 12000, left: 12000, startedAt: null });

  // After the result the goal stays.
  g.state.fm.result = 'lose';
  g.act('fmConfig', { ...cfg, fmGoal: 10, fmPrize: 'Casa' });
  f = plain(g.fm());
  assert.equal(f.goal, 300);
  assert.equal(f.prize, 'Casa');
});

test('restart and exit', () => {
  const g = setup({ cfg: { fmGoal: 120 } });
  refused(g, 'fmRestart');
  refused(g, 'fmExit');
  const before = plain(g.state);
  g.act('fmStart', { set: 1, team: 'A' });
  g.act('fmSet', { row: 0, t: 'X0', g: 0 });
  g.act('fmTimer', 'start');
  g.state.waiting = true;
  g.ctx.cfg.fmGoal = 90;
  assert.deepStrictEqual(g.act('fmRestart'), { type: 'fmIntro', goal: 90 });
  assert.equal(g.state.waiting, false);
  const f = plain(g.fm());
  assert.deepStrictEqual([f.set, f.team, f.goal, f.phase, f.cells[0], f.timer.startedAt],
    [1, 'A', 90, 'P1', [null, null, null], null]);

  assert.deepStrictEqual(g.act('fmExit'), { type: 'fmExit' });
  assert.deepStrictEqual({ ...plain(g.state), waiting: true }, before);
  refused(g, 'fmExit');
  refused(g, 'fmReveal');

  // A set removed from the bank (a new file imported) cannot be restarted.
  g.act('fmStart', { set: 2 });
  g.ctx.fmBank = g.ctx.fmBank.slice(0, 2);
  refused(g, 'fmRestart');
});

test('three questions per set give three rows; the loss comes after the third', () => {
  const g = setup();
  g.act('fmStart', { set: 1 });
  g.act('fmSet', { row: 0, t: 'X0', g: 0 });
  while (fmMain(g.state).action === 'fmReveal') g.act('fmReveal');
  g.act('fmNext');
  g.act('fmSet', { row: 2, t: 'Y2', g: 1 });
  const effects = [];
  while (fmMain(g.state).action === 'fmReveal') effects.push(g.act('fmReveal'));
  assert.deepStrictEqual(effects.map((e) => [e.i, e.stage, e.points, e.lose]), [
    [0, 'blank', 0, undefined],
    [1, 'blank', 0, undefined],
    [2, 'text', undefined, undefined],
    [2, 'points', 20, true],
  ]);
  assert.equal(fmTotal(g.fm()), 60);
});

test('editor corrections: live question info and synchronising', () => {
  const g = setup();
  assert.equal(liveFm(g.state, 0, 0), null);
  g.act('fmStart', { set: 0 });
  g.act('fmSet', { row: 0, t: 'X0', g: 0 });
  g.act('fmSet', { row: 1, t: 'nada', g: -1 });
  g.act('fmTimer', 'start');
  g.act('fmTimeUp');
  while (fmMain(g.state).action === 'fmReveal') g.act('fmReveal');
  g.act('fmNext');
  g.act('fmSet', { row: 0, t: 'Z0', g: 2 });

  assert.deepStrictEqual(plain(liveFm(g.state, 0, 0)), { count: 3, locked: [40, null, 10] });
  assert.deepStrictEqual(plain(liveFm(g.state, 0, 1)), { count: 3, locked: [null, null, null] });
  assert.equal(liveFm(g.state, 1, 0), null);
  assert.equal(liveFm(g.state, 0, 5), null);

  const bank = clone(g.ctx.fmBank);
  const q0 = bank[0].qs[0];
  q0.q = 'Corregida';
  q0.a = q0.a.map((a, k) => ({ t: a.t + '!', p: a.p + 1, v: ['w' + k] }));
  bank[0].qs[1].a.push({ t: 'Nueva', p: 1, v: [] });
  bank[0].qs[1].q = 'No se copia';
  bank[0].qs[2].q = 'Otra corregida';
  bank[0].qs.length = 3;
  syncFmQuestions(g.state, bank);
  const qs = plain(g.fm().qs);
  assert.deepStrictEqual(qs[0], {
    q: 'Corregida',
    a: [{ t: 'X0!', p: 40, v: ['w0'] }, { t: 'Y0!', p: 21, v: ['w1'] }, { t: 'Z0!', p: 10, v: ['w2'] }],
  });
  assert.deepStrictEqual(qs[1], question(1));
  assert.equal(qs[2].q, 'Otra corregida');
  assert.deepStrictEqual(qs.slice(3), [question(3), question(4)]);
  // The copy is not shared with the bank.
  bank[0].qs[0].a[1].v.push('más');
  assert.deepStrictEqual(plain(g.fm().qs[0].a[1].v), ['w1']);

  // Another set in the bank, or one that is gone: nothing changes.
  const snapshot = JSON.stringify(g.state);
  syncFmQuestions(g.state, []);
  syncFmQuestions(g.state, null);
  assert.equal(JSON.stringify(g.state), snapshot);

  // A question with more than eight answers in the bank syncs its first eight.
  const big = setup();
  big.act('fmStart', { set: 2 });
  const edited = clone(big.ctx.fmBank);
  edited[2].qs[0].a[7].t = 'Octava';
  syncFmQuestions(big.state, edited);
  assert.equal(big.fm().qs[0].a[7].t, 'Octava');
  assert.equal(big.fm().qs[0].a.length, 8);
});

test('every record the actions make passes the full record check; damaged ones do not', () => {
  const { prng } = require('./helpers/prng');
  const rng = prng(77);
  const g = setup();
  const args = {
    fmStart: () => ({ set: rng.int(0, 3), team: rng.pick(['A', 'B', null]) }),
    fmTimer: () => rng.pick(['start', 'pause', 'end', 'reset']),
    fmSet: () => ({ row: rng.int(-1, 7), t: rng.pick(['', 'algo', '😀'.repeat(70)]), g: rng.pick([null, -1, 0, 1, 2, 5]), clear: rng.chance(0.1) }),
    fmToggle: () => rng.pick(['hideP1', 'hideClock', 'showPrize', 'showResult', 'other']),
    fmTeam: () => rng.pick(['A', 'B', 'C']),
    fmConfig: () => ({ fmGoal: rng.int(-5, 400), fmTime1: rng.int(0, 400) }),
  };
  g.act('fmStart', { set: 0, team: 'A' });
  for (let i = 0; i < 5000; i++) {
    const name = rng.pick(FM_ACTIONS);
    clock += rng.int(0, 4000);
    g.act(name, args[name] ? args[name]() : undefined);
    if (g.state.mode === 'fm') assert.ok(validFmState(g.fm()), `after ${name} (step ${i})`);
    else g.act('fmStart', { set: 0, team: 'B' });
  }

  const good = plain(g.fm());
  assert.ok(validFmState(good));
  const damage = {
    'not a record': () => null,
    'no cells': (f) => { delete f.cells; },
    'one player': (f) => { f.cells = [f.cells[0]]; },
    'a short cell list': (f) => { f.cells[1].pop(); },
    'a cell without text': (f) => { f.cells[0][0] = { g: 1, shown: 0 }; },
    'a cell past the answers': (f) => { f.cells[0][0] = { t: 'x', g: 99, shown: 0 }; },
    'a cell shown 3': (f) => { f.cells[0][0] = { t: 'x', g: null, shown: 3 }; },
    'an unknown phase': (f) => { f.phase = 'P3'; },
    'player 2': (f) => { f.player = 2; },
    'no timer': (f) => { delete f.timer; },
    'a timer in text': (f) => { f.timer.left = '5000'; },
    'a question without answers list': (f) => { f.qs[0].a = null; },
    'an answer without variants': (f) => { delete f.qs[0].a[0].v; },
    'a goal of 0': (f) => { f.goal = 0; },
    'times in text': (f) => { f.times = ['20', 25]; },
    'a toggle in text': (f) => { f.hideClock = 'no'; },
    'an unknown result': (f) => { f.result = 'draw'; },
  };
  for (const [label, hurt] of Object.entries(damage)) {
    const f = structuredClone(good);
    const out = hurt(f);
    assert.equal(validFmState(out === undefined ? f : out), false, label);
  }
});
