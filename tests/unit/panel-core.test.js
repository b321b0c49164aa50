'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage, plain } = require('./helpers/load');
const { createPanelCore, localStateStore, savedCopies, readLocalSave } = require('../../games/zbl/panel/core.js');
const { actions, faceoffMax } = require('../../games/zbl/rules/game.js');

// A core on its own local store, with a recording store and link and a clock
// the test moves by hand.
function rig({ saved = null, storage = memoryStorage() } = {}) {
  globalThis.localStorage = storage;
  const saves = [];
  const sent = [];
  const events = [];
  const clock = { t: 10_000 };
  const core = createPanelCore({
    store: { load: () => saved, save: (json) => saves.push(json) },
    link: { send: (type, payload) => sent.push({ type, payload: plain(payload) }) },
    now: () => clock.t,
    onCommit: (fx, reset) => events.push(['commit', fx && fx.type, reset]),
    onEffect: (fx) => events.push(['effect', fx.type]),
    onUndo: () => events.push(['undo', core.state().round]),
  });
  return { core, saves, sent, events, clock };
}

test('an action commits in order: save, send, then the listeners; an invalid one does nothing', () => {
  const { core, saves, sent, events } = rig();
  assert.equal(core.act('strike'), undefined); // nothing to strike in SETUP
  assert.equal(core.act('noSuchAction'), undefined);
  assert.deepEqual([saves.length, sent.length, events.length, core.canUndo()], [0, 0, 0, false]);

  const fx = core.act('startRound');
  assert.equal(fx.type, 'round');
  assert.equal(saves.length, 1);
  assert.equal(JSON.parse(saves[0]).phase, 'FACEOFF');
  assert.deepEqual(sent.map((m) => [m.type, m.payload.fx.type, m.payload.reset]), [['update', 'round', false]]);
  assert.deepEqual(events, [['commit', 'round', false], ['effect', 'round']]);
  assert.equal(core.canUndo(), true);
});

test('a signal that changes nothing is sent and played but leaves no snapshot', () => {
  const { core, sent, events } = rig();
  core.act('dupe');
  assert.equal(sent.length, 1);
  assert.deepEqual(events.map((e) => e[0]), ['commit', 'effect']);
  assert.equal(core.canUndo(), false);
});

test('undo keeps 300 snapshots: after 301 changes the 301st undo has nothing left', () => {
  const { core, sent, events } = rig();
  for (let i = 0; i < 301; i++) core.act('setWaiting', i % 2 === 1);
  let undone = 0;
  while (core.undo()) undone += 1;
  assert.equal(undone, 300);
  // the oldest change is the one that fell out: the waiting screen stays off
  assert.equal(core.state().waiting, false);
  const last = sent[sent.length - 1].payload;
  assert.equal(last.reset, true);
  assert.equal(last.fx, null);
  assert.deepEqual(events.slice(-2), [['undo', 0], ['commit', null, true]]);
});

test('a rule that throws puts the game back as it was and records nothing', () => {
  const { core, saves } = rig();
  core.act('startRound');
  const before = JSON.stringify(core.state());
  actions.explode = (s) => {
    s.pool = 999;
    s.teams.A.score = 5;
    throw new Error('boom');
  };
  assert.equal(core.act('explode'), undefined);
  assert.equal(JSON.stringify(core.state()), before);
  assert.equal(saves.length, 1);
  // and the next undo still goes back to the start
  assert.equal(core.undo(), true);
  assert.equal(core.state().phase, 'SETUP');
});

test('can() asks the rules on a copy and never changes the game', () => {
  const { core } = rig();
  const before = JSON.stringify(core.state());
  const cases = [
    ['startRound', undefined, true],
    ['strike', undefined, false],
    ['reveal', 1, false],
    ['setWaiting', false, true],
    ['setWaiting', true, false], // already on
    ['dupe', undefined, true],
    ['noSuchAction', undefined, false],
  ];
  for (const [name, arg, want] of cases) assert.equal(core.can(name, arg), want, name + ' ' + arg);
  assert.equal(JSON.stringify(core.state()), before);

  core.act('startRound');
  core.act('reveal', 2);
  const faceoff = [['reveal', 2, false], ['reveal', 3, true], ['play', 'A', true], ['strike', undefined, false], ['resetStrikes', undefined, false]];
  for (const [name, arg, want] of faceoff) assert.equal(core.can(name, arg), want, name + ' ' + arg);
  core.act('play', 'A');
  core.act('strike');
  assert.equal(core.can('resetStrikes'), true); // it changes the state without an effect
});

test('the face-off limit is read as the rules clamp it', () => {
  const storage = memoryStorage({ 'zbl.config': JSON.stringify({ faceoffMax: 50 }) });
  const { core } = rig({ storage });
  assert.equal(faceoffMax(core.cfg), 8);
  core.act('startRound');
  for (let n = 1; n <= core.state().q.answers.length; n++) core.act('reveal', n);
  assert.equal(core.state().faceoff, core.state().q.answers.length);
});

test('the strike guard drops a second strike within 700 ms of the last one that passed', () => {
  const { core, clock } = rig();
  core.act('startRound');
  core.act('play', 'A');
  const steps = [[0, 1], [500, 1], [699, 1], [800, 2], [1400, 2], [1600, 3]];
  const start = clock.t;
  for (const [at, strikes] of steps) {
    clock.t = start + at;
    core.strike();
    assert.equal(core.state().strikes, strikes, 'at ' + at);
  }
});

test('a new game can be undone; another game cannot', () => {
  const { core } = rig();
  core.act('startRound');
  core.newGame();
  assert.equal(core.state().phase, 'SETUP');
  assert.equal(core.undo(), true);
  assert.equal(core.state().phase, 'FACEOFF');

  assert.equal(core.chooseGame(core.state().gameIndex), false);
  assert.equal(core.chooseGame(99), false);
  assert.equal(core.chooseGame(1), true);
  assert.equal(core.state().gameIndex, 1);
  assert.equal(core.cfg.gameIndex, 1);
  assert.equal(core.canUndo(), false);
});

test('a new game after a finished one proposes the next game of the bank; undo and a game cut short keep theirs', () => {
  const { core } = rig();
  const finish = () => {
    core.act('startRound');
    core.act('awardTo', 'A');
    core.act('endGame');
    assert.equal(core.state().phase, 'GAME_OVER');
  };
  const games = core.bankInfo().bank.length;
  finish();
  assert.equal(core.newGame(), true);
  assert.deepEqual([core.state().gameIndex, core.state().phase, core.cfg.gameIndex], [1, 'SETUP', 1]);
  assert.equal(JSON.parse(localStorage.getItem('zbl.config')).gameIndex, 1);
  // undo brings the finished game back, and the next new game proposes the same
  assert.equal(core.undo(), true);
  assert.equal(core.state().gameIndex, 0);
  core.newGame();
  assert.equal(core.state().gameIndex, 1);
  // a game cut short starts over on the same game
  core.act('startRound');
  assert.equal(core.newGame(), false);
  assert.equal(core.state().gameIndex, 1);
  // the last game wraps around to the first
  assert.equal(core.chooseGame(games - 1), true);
  finish();
  core.newGame();
  assert.equal(core.state().gameIndex, 0);
});

test('a corrected score is one undoable step, sent without an effect; a refused one records nothing', () => {
  const { core, sent } = rig();
  core.act('startRound');
  core.act('reveal', 1);
  core.act('awardTo', 'A');
  const before = core.state().teams.A.score;
  const steps = () => sent.length;
  const n = steps();
  assert.equal(core.act('setScore', { team: 'A', score: 'diez' }), undefined);
  assert.equal(core.act('setScore', { team: 'A', score: before }), undefined);
  assert.equal(steps(), n, 'nothing sent for a refused correction');
  core.act('setScore', { team: 'A', score: '1234' });
  assert.equal(core.state().teams.A.score, 1234);
  const last = sent[sent.length - 1].payload;
  assert.deepEqual([last.fx, last.reset, last.state.teams.A.score], [null, false, 1234]);
  assert.equal(core.undo(), true);
  assert.equal(core.state().teams.A.score, before);
  assert.equal(core.state().phase, 'POST_ROUND');
});

test('restore: a sound saved game comes back, anything else starts a new one', () => {
  const sound = rig();
  sound.core.act('startRound');
  sound.core.act('reveal', 1);
  const json = sound.saves[sound.saves.length - 1];

  const cases = [
    { name: 'the saved game', saved: json, restored: true, phase: 'FACEOFF' },
    { name: 'no saved game', saved: null, restored: false, phase: 'SETUP' },
    { name: 'not JSON', saved: '{oops', restored: false, phase: 'SETUP' },
    { name: 'a game index past the bank', saved: JSON.stringify({ ...JSON.parse(json), gameIndex: 40 }), restored: false, phase: 'SETUP' },
    { name: 'an unknown phase', saved: JSON.stringify({ ...JSON.parse(json), phase: 'DANCE' }), restored: false, phase: 'SETUP' },
    { name: 'a broken final', saved: JSON.stringify({ ...JSON.parse(json), mode: 'fm', fm: { open: true } }), restored: true, phase: 'FACEOFF', mode: 'game' },
  ];
  for (const c of cases) {
    const { core } = rig({ saved: c.saved });
    assert.equal(core.restored, c.restored, c.name);
    assert.equal(core.state().phase, c.phase, c.name);
    if (c.mode) assert.equal(core.state().mode, c.mode, c.name);
    assert.equal(core.canUndo(), false, c.name);
  }
});

test('an edited question reaches the state and every snapshot, and adds none', () => {
  const { core, sent } = rig();
  core.act('startRound');
  core.act('reveal', 1);
  const gi = core.state().q.ref.g;
  const ri = core.state().q.ref.r;
  const round = plain(core.bankInfo().bank[gi].rounds[ri]);
  round.q = 'Texto corregido';
  round.a[1][0] = 'Respuesta corregida';
  assert.equal(core.saveRound(gi, ri, round), true);
  assert.equal(core.bankInfo().custom, true);
  assert.equal(core.state().q.text, 'Texto corregido');
  assert.equal(sent[sent.length - 1].payload.reset, true);
  core.undo(); // back before the reveal: the corrected texts stay
  assert.equal(core.state().q.answers[1].t, 'Respuesta corregida');
  assert.equal(core.state().q.answers[0].shown, false);
  assert.equal(core.undo(), true);
  assert.equal(core.undo(), false);
});

test('a team name is cut by characters in the settings as in the state', () => {
  const { core } = rig();
  const name = '😀'.repeat(45);
  core.setTeamName('B', '  ' + name + '  ');
  assert.equal(Array.from(core.cfg.teamNames[1]).length, 40);
  assert.equal(core.cfg.teamNames[1], core.state().teams.B.name);
});

test('the saved copies are tried newest first, the local one first on a tie', () => {
  const L = (json, seq) => ({ json, seq });
  const cases = [
    [L('a', 5), L('b', 6), ['b', 'a']],
    [L('a', 6), L('b', 5), ['a', 'b']],
    [L('a', 5), L('b', 5), ['a', 'b']],
    [L('a', 0), null, ['a']],
    [L(null, 0), L('b', 1), ['b']],
    [L(null, 0), null, []],
    // a copy that is not a text is still tried (and fails) before an older one
    [L('a', 3), { json: 7, seq: 9 }, [7, 'a']],
    // a copy without a valid number counts as the oldest
    [L('a', 3), { json: 'b', seq: '9' }, ['a', 'b']],
    [L('a', 3), { seq: 9 }, ['a']],
  ];
  for (const [local, copy, want] of cases) assert.deepEqual(savedCopies(local, copy), want, JSON.stringify([local, copy]));
});

test('the newest copy that restores wins; the ones before it count as unreadable', () => {
  const game = (round) => {
    globalThis.localStorage = memoryStorage();
    const { core } = rig();
    core.act('startRound');
    for (let i = 1; i < round; i++) core.state().round = i + 1;
    return JSON.stringify(core.state());
  };
  const good = game(2);
  const older = game(1);
  const cases = [
    // [copies, restored round or null, unreadable]
    [[good], 2, 0],
    [['{"phase":', good], 2, 1],
    [[7, '[]', older], 1, 2],
    [[good, '{"phase":'], 2, 0],
    [['{"phase":', 'null'], null, 2],
    [[], null, 0],
  ];
  for (const [copies, round, unreadable] of cases) {
    globalThis.localStorage = memoryStorage();
    const core = createPanelCore({ store: { load: () => copies, save() {} }, link: { send() {} } });
    assert.deepEqual([core.restored ? core.state().round : null, core.unreadable], [round, unreadable], JSON.stringify(copies).slice(0, 60));
  }
});

test('the local store numbers every save and carries on from the stored number', () => {
  const storage = memoryStorage({ 'zbl.state': '{"x":1}', 'zbl.stateSeq': '41' });
  globalThis.localStorage = storage;
  const store = localStateStore();
  assert.deepEqual(store.load(), ['{"x":1}']);
  store.save('{"x":2}');
  assert.deepEqual([storage.getItem('zbl.state'), storage.getItem('zbl.stateSeq')], ['{"x":2}', '42']);
  for (const bad of ['', 'x', '-3', '1e400', '2.5']) {
    storage.setItem('zbl.stateSeq', bad);
    assert.equal(readLocalSave().seq, 0, bad);
  }
});
