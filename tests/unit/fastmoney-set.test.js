'use strict';
// The set in play is the bank's set at the record's position only while it
// still has the record's name: a Fast Money file imported during the final
// must not make restart, the editor's live info or its sync treat another set
// as the one in play.
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage, plain } = require('./helpers/load');
const { DEFAULT_BANK } = require('../../games/zbl/banks/builtin.js');
const { DEFAULT_CONFIG, clone } = require('../../games/zbl/banks/settings.js');
const { createPanelCore } = require('../../games/zbl/panel/core.js');
const { liveFm, syncFmQuestions } = require('../../games/zbl/rules/fastmoney.js');
const { actions, newGame } = require('../../games/zbl/rules/game.js');

function set(name, tag) {
  return {
    name,
    qs: Array.from({ length: 3 }, (_, k) => ({
      q: tag + ' pregunta ' + k,
      a: [{ t: tag + ' A' + k, p: 30, v: [] }, { t: tag + ' B' + k, p: 10, v: [] }],
    })),
  };
}

function inPlay() {
  const cfg = clone(DEFAULT_CONFIG);
  const ctx = { cfg, bank: clone(DEFAULT_BANK), fmBank: [set('Primera', 'uno'), set('Segunda', 'dos')] };
  const state = newGame(cfg, ctx.bank);
  actions.fmStart(state, { set: 1, team: 'A' }, ctx);
  actions.fmSet(state, { row: 0, t: 'dos A0', g: 0 }, ctx);
  return { state, ctx };
}

test('after another file is imported, the set in play is found by position and name or not at all', () => {
  const edited = () => {
    const s = set('Segunda', 'dos');
    s.qs[1].q = 'dos corregida';
    return s;
  };
  // [what the bank now holds, the set is still there]
  const cases = [
    ['the same bank, one question corrected', [set('Primera', 'uno'), edited()], true],
    ['another set at its position', [set('Primera', 'uno'), set('Otra', 'dos')], false],
    ['its name at another position', [set('Segunda', 'dos'), set('Primera', 'uno')], false],
    ['one set only', [set('Segunda', 'dos')], false],
    ['no sets', [], false],
    ['a set without a name where it was', [set('Primera', 'uno'), { ...set('x', 'dos'), name: null }], false],
  ];
  for (const [what, bank, there] of cases) {
    const { state, ctx } = inPlay();
    ctx.fmBank = bank;
    const before = JSON.stringify(state);

    syncFmQuestions(state, bank);
    assert.equal(state.fm.qs[1].q, there ? 'dos corregida' : 'dos pregunta 1', what + ': sync');
    assert.equal(JSON.stringify(state) === before, !there, what + ': sync changes nothing else');

    const live = liveFm(state, 1, 0, bank);
    assert.deepEqual(plain(live), there ? { count: 2, locked: [30, null] } : null, what + ': live info');

    const fx = plain(actions.fmRestart(state, undefined, ctx));
    assert.deepEqual(fx, there ? { type: 'fmIntro', goal: ctx.cfg.fmGoal } : undefined, what + ': restart');
    if (there) assert.deepEqual([state.fm.setName, state.fm.cells[0][0]], ['Segunda', null], what);
  }
});

test('a set started without a name is still found while the bank keeps it so', () => {
  const cfg = clone(DEFAULT_CONFIG);
  const nameless = { ...set('x', 'uno'), name: undefined };
  const ctx = { cfg, bank: clone(DEFAULT_BANK), fmBank: [nameless] };
  const state = newGame(cfg, ctx.bank);
  actions.fmStart(state, { set: 0 }, ctx);
  assert.equal(state.fm.setName, '');
  assert.ok(liveFm(state, 0, 0, ctx.fmBank));
  assert.ok(actions.fmRestart(state, undefined, ctx));
  ctx.fmBank = [{ ...nameless, name: 'Ahora con nombre' }];
  assert.equal(actions.fmRestart(state, undefined, ctx), undefined);
});

test('the panel core refuses to restart a set that an import replaced', () => {
  globalThis.localStorage = memoryStorage();
  const sent = [];
  const core = createPanelCore({ store: { load: () => null, save() {} }, link: { send: (t, p) => sent.push(p) }, now: () => 0 });
  core.setFmBank({ bank: [set('Primera', 'uno'), set('Segunda', 'dos')], custom: true });
  assert.ok(core.act('fmStart', { set: 1, team: null }));
  assert.ok(core.can('fmRestart'));
  core.setFmBank({ bank: [set('Primera', 'uno'), set('Importada', 'tres')], custom: true });
  assert.equal(core.can('fmRestart'), false);
  assert.equal(core.act('fmRestart'), undefined);
  assert.equal(core.state().fm.setName, 'Segunda');
});
