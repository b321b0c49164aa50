'use strict';
// What the panel decides about the phones: commands to rows, the remotes'
// mirror and its pace, the texts of a judged buzz, buzzer keys, the teams'
// colours and the QR matrices the host hands over.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { memoryStorage, plain, ROOT } = require('./helpers/load');
const { createPanelCore } = require('../../games/zbl/panel/core.js');
const { mainAction } = require('../../games/zbl/rules/game.js');
const { THEMES } = require('../../games/zbl/banks/themes.js');
const M = require('../../games/zbl/panel/mandos.js');
const { qrMatrix } = require('../../games/zbl/broadcast/qr.js');

// The panel's operations over a real core, as the controls table's rows use them.
function panel({ teamNames = ['Leones', 'Tigres'], buzz = true } = {}) {
  globalThis.localStorage = memoryStorage({ 'zbl.config': JSON.stringify({ teamNames }) });
  const core = createPanelCore({ store: { load: () => null, save() {} }, link: { send() {} }, now: () => 0 });
  const resets = [];
  const P = {
    state: core.state, act: core.act, can: core.can, canUndo: core.canUndo, strike: core.strike,
    undo: () => core.undo(),
    mainAction: () => core.act(mainAction(core.state()).action),
    buzzReset: () => resets.push(1), buzzOn: () => buzz,
  };
  return { P, core, resets };
}

test('a remote command stands for one row of the controls table; anything else for none', () => {
  const cases = [
    [{ action: 'reveal', n: 1 }, { id: 'ans', arg: 1 }],
    [{ action: 'reveal', n: 8 }, { id: 'ans', arg: 8 }],
    [{ action: 'reveal', n: 9 }, null],
    [{ action: 'reveal', n: 0 }, null],
    [{ action: 'reveal', n: '2' }, null],
    [{ action: 'reveal', n: 1.5 }, null],
    [{ action: 'strike' }, { id: 'btnStrike', arg: undefined }],
    [{ action: 'control', team: 'A' }, { id: 'btnPlayA', arg: undefined }],
    [{ action: 'control', team: 'B' }, { id: 'btnPlayB', arg: undefined }],
    [{ action: 'control', team: 'C' }, null],
    [{ action: 'control' }, null],
    [{ action: 'undo' }, { id: 'btnUndo', arg: undefined }],
    [{ action: 'next' }, { id: 'btnMain', arg: undefined }],
    [{ action: 'waiting' }, { id: 'btnWaiting', arg: undefined }],
    [{ action: 'reset' }, { id: 'btnBuzzReset', arg: undefined }],
    [{ action: 'toString' }, null],
    [{ action: '__proto__' }, null],
    [{ action: 'endGame' }, null],
    [{}, null],
    [null, null],
    ['strike', null],
  ];
  for (const [cmd, want] of cases) assert.deepEqual(M.commandRow(cmd), want, JSON.stringify(cmd));
});

test('a command runs as its key would: the same rules, the same undo; refused behind a dialog or when disabled', () => {
  const { P, core, resets } = panel();
  assert.equal(M.runCommand(P, { action: 'reveal', n: 1 }, false), 'disabled'); // nothing to reveal in SETUP
  assert.equal(M.runCommand(P, { action: 'next' }, true), 'dialog');
  assert.equal(core.state().round, 0);
  assert.equal(M.runCommand(P, { action: 'next' }, false), 'done');
  assert.equal(core.state().phase, 'FACEOFF');
  assert.equal(M.runCommand(P, { action: 'reveal', n: 2 }, false), 'done');
  assert.equal(core.state().q.answers[1].shown, true);
  assert.equal(M.runCommand(P, { action: 'reveal', n: 2 }, false), 'disabled');
  assert.equal(M.runCommand(P, { action: 'control', team: 'B' }, false), 'done');
  assert.equal(core.state().control, 'B');
  assert.equal(M.runCommand(P, { action: 'undo' }, false), 'done');
  assert.equal(core.state().control, null);
  assert.equal(M.runCommand(P, { action: 'reset' }, false), 'done');
  assert.equal(resets.length, 1);
  assert.equal(M.runCommand(P, { action: 'fly' }, false), 'unknown');
  // off: the reset row is disabled
  const off = panel({ buzz: false });
  assert.equal(M.runCommand(off.P, { action: 'reset' }, false), 'disabled');
  assert.equal(off.resets.length, 0);
});

test('the mirror: the round, the board, the teams and which commands are enabled now', () => {
  const { P, core } = panel({ teamNames: ['Leones', ''] });
  let m = plain(M.mirrorOf(P, ''));
  assert.deepEqual(m, {
    round: 0, phase: 'waiting', question: '', answers: [],
    teams: { A: { name: 'Leones', color: '#ff4357', score: 0 }, B: { name: 'EQUIPO B', color: '#33a6ff', score: 0 } },
    strikes: 0, control: null, waiting: true, main: 'EMPEZAR RONDA 1',
    enabled: { reveal: [], strike: false, controlA: false, controlB: false, undo: false, next: true, waiting: true, reset: true },
    buzz: '',
  });
  P.mainAction();
  P.act('reveal', 1);
  P.act('play', 'A');
  core.chooseTheme('halloween');
  m = plain(M.mirrorOf(P, 'Leones primero por 0.183 s'));
  const q = core.state().q;
  assert.equal(m.round, 1);
  assert.equal(m.phase, 'board');
  assert.equal(m.question, q.text);
  assert.deepEqual(m.answers, q.answers.map((a, i) => ({ n: i + 1, text: a.t, points: a.p, revealed: i === 0 })));
  assert.deepEqual(m.enabled.reveal, q.answers.map((_, i) => i !== 0));
  assert.equal(m.control, 'A');
  assert.equal(m.main, '');
  assert.equal(m.enabled.next, false);
  assert.equal(m.enabled.undo, true);
  assert.equal(m.teams.A.color, '#ff7a1a');
  assert.equal(m.teams.A.score, 0);
  assert.equal(m.buzz, 'Leones primero por 0.183 s');
  // under 16 KiB however long the texts
  assert.ok(JSON.stringify(m).length < 16 * 1024);
});

test('the mirror goes out at most once per gap, the newest record, never the same one twice', () => {
  const sent = [];
  const clock = { t: 0, timers: [] };
  const env = {
    now: () => clock.t,
    later: (fn, ms) => { clock.timers.push({ at: clock.t + ms, fn }); return clock.timers.length; },
    cancel: () => { clock.timers = []; },
  };
  const run = (ms) => {
    clock.t += ms;
    const due = clock.timers.filter((x) => x.at <= clock.t);
    clock.timers = clock.timers.filter((x) => x.at > clock.t);
    due.forEach((x) => x.fn());
  };
  const s = M.createMirrorSender((d) => sent.push(d.n), env, 100);
  s.push({ n: 1 });
  assert.deepEqual(sent, [1]);
  s.push({ n: 2 });
  s.push({ n: 3 });
  run(50);
  assert.deepEqual(sent, [1]);
  run(50);
  assert.deepEqual(sent, [1, 3]);
  run(500);
  s.push({ n: 3 });
  assert.deepEqual(sent, [1, 3]); // the same record again
  run(500);
  s.forget();
  s.push({ n: 3 });
  assert.deepEqual(sent, [1, 3, 3]);
  s.push({ n: 4 });
  s.stop();
  run(500);
  assert.deepEqual(sent, [1, 3, 3]);
});

test('a judged buzz: the result, the banner and the order with the gaps', () => {
  const { P } = panel();
  const s = P.state();
  const ev = {
    type: 'judged', first: 'A', gap: 183.4, order: [
      { phone: 'p1', team: 'A', name: 'Ana', at: 10, gap: 0 },
      { phone: 'p4', team: 'A', name: '', at: 12, gap: 2.2 },
      { phone: 'p2', team: 'B', name: 'Luis', at: 193, gap: 183.4 },
      { phone: 'p3', team: 'C', name: 'x', at: 1, gap: 0 },
      'junk',
    ],
  };
  const j = M.judgedOf(ev);
  assert.equal(M.resultText(s, j), 'Leones primero por 0.183 s');
  assert.equal(M.bannerText(s, j), 'LEONES PRIMERO · 0.183 s');
  assert.deepEqual(plain(M.orderLines(s, j)), [
    { team: 'A', who: 'Leones · Ana', gap: '' },
    { team: 'A', who: 'Leones', gap: '+0.002 s' },
    { team: 'B', who: 'Tigres · Luis', gap: '+0.183 s' },
  ]);
  const cases = [
    [{ first: 'B', gap: null, order: [] }, 'Tigres primero', 'TIGRES PRIMERO'],
    [{ first: 'B', gap: 1000 }, 'Tigres primero por 1.000 s', 'TIGRES PRIMERO · 1.000 s'],
    [{ first: 'B', gap: 0.4 }, 'Tigres primero por 0.000 s', 'TIGRES PRIMERO · 0.000 s'],
    [{ first: 'A', gap: -5 }, 'Leones primero', 'LEONES PRIMERO'],
    [{ first: 'A', gap: 'x' }, 'Leones primero', 'LEONES PRIMERO'],
    [{ first: 'C', gap: 5 }, '', ''],
    [null, '', ''],
  ];
  for (const [e, result, banner] of cases) {
    const jj = M.judgedOf(e);
    assert.equal(M.resultText(s, jj), result, JSON.stringify(e));
    assert.equal(M.bannerText(s, jj), banner, JSON.stringify(e));
  }
});

test('a buzzer key that the panel already uses is known as such', () => {
  for (const code of ['KeyX', 'KeyA', 'Digit3', 'Numpad5', 'Enter', 'Backspace', 'KeyP', 'KeyW', 'F1', 'F2', 'Escape', 'Tab']) {
    assert.equal(M.panelKeyUse(code), true, code);
  }
  for (const code of ['KeyZ', 'KeyK', 'KeyY', 'F13', 'Numpad9x', 'ShiftLeft']) assert.equal(M.panelKeyUse(code), false, code);
});

test('the teams\' colours are the ones each theme paints on the broadcast', () => {
  const css = fs.readFileSync(path.join(ROOT, 'games/zbl/broadcast/broadcast.css'), 'utf8') +
    fs.readFileSync(path.join(ROOT, 'games/zbl/broadcast/temas/temas.css'), 'utf8');
  const base = /--team-a: (#[0-9a-f]{6}); --team-b: (#[0-9a-f]{6})/.exec(css);
  for (const t of THEMES) {
    const own = new RegExp('#stage\\[data-theme="' + t.id + '"\\][^{]*\\{[^}]*--team-a: (#[0-9a-f]{6}); --team-b: (#[0-9a-f]{6})').exec(css);
    const [, a, b] = own || base;
    assert.deepEqual(plain(M.teamColours(t.id)), { A: a, B: b }, t.id);
  }
  assert.deepEqual(plain(M.teamColours('plaid')), plain(M.teamColours('clasico')));
  assert.deepEqual(plain(M.teamsOf({ theme: 'retro', teams: { A: { name: ' ' }, B: { name: 'Búhos' } } })),
    { A: { name: 'EQUIPO A', color: '#ff3d7a' }, B: { name: 'Búhos', color: '#2fd8ff' } });
});

test('a QR matrix is taken only when it is a square of a QR size in 0s and 1s', () => {
  const square = (n, ch = '1') => ({ size: n, rows: Array.from({ length: n }, () => ch.repeat(n)) });
  assert.deepEqual(plain(qrMatrix(square(21))), plain(square(21)));
  assert.ok(qrMatrix(square(177)));
  const bad = [
    null, 'x', {}, square(20), square(22), square(181), { size: 21, rows: square(21).rows.slice(1) },
    { size: 21, rows: [...square(21).rows.slice(1), '2'.repeat(21)] }, { size: 21, rows: [...square(21).rows.slice(1), '1'.repeat(22)] },
    { size: 21, rows: [...square(21).rows.slice(1), 5] }, { size: '21', rows: square(21).rows },
  ];
  for (const q of bad) assert.equal(qrMatrix(q), null, JSON.stringify(q).slice(0, 40));
});
