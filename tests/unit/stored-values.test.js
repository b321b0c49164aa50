'use strict';
// Stored values of unexpected types or nested past any record of ours: every
// reader falls back to its default, leaves the stored text as it was and
// never turns a list or a record into text (which walks it once per level).
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage } = require('./helpers/load');
const { DEFAULT_CONFIG, KEYS, loadConfig } = require('../../games/zbl/banks/settings.js');
const { loadBank, loadFmBank, fmNorm, cleanText } = require('../../games/zbl/banks/banks.js');
const { MAX_DEPTH, nestedDeeperThan, parseStored, textOf, cutChars, charCount } = require('../../games/zbl/common.js');
const { action, faceoffMax, multFor, newGame } = require('../../games/zbl/rules/game.js');
const { bankLine, bankListLines, editorForm, settingsFields } = require('../../games/zbl/panel/forms.js');

const nest = (inner, levels, open = '[', close = ']') => open.repeat(levels) + inner + close.repeat(levels);
const DEEP = nest('1', 5000);
const DEEP_RECORD = nest('1', 5000, '{"a":', '}');

test('the nesting of a JSON text is read without parsing it; strings do not count', () => {
  const cases = [
    ['[]', 1, false],
    ['[[]]', 1, true],
    ['{"a":[1,{"b":2}]}', 3, false],
    ['{"a":[1,{"b":2}]}', 2, true],
    ['"[[[[[["', 1, false],
    ['["\\"[[[", {"x": "\\\\"}]', 2, false],
    ['["\\\\", [[1]]]', 2, true],
    [DEEP, MAX_DEPTH, true],
    [nest('1', MAX_DEPTH), MAX_DEPTH, false],
    ['[[[[', 2, true],
  ];
  for (const [text, limit, deeper] of cases) assert.equal(nestedDeeperThan(text, limit), deeper, text.slice(0, 40));
  assert.equal(parseStored(DEEP), undefined);
  assert.equal(parseStored(DEEP_RECORD), undefined);
  assert.deepEqual(parseStored(nest('1', MAX_DEPTH)).flat(Infinity), [1]);
  assert.equal(parseStored('{"a":'), undefined);
  assert.equal(parseStored(null), undefined);
});

test('texts are taken from texts, numbers and booleans only', () => {
  const deep = JSON.parse(DEEP);
  const cases = [['x', 'x'], [5, '5'], [false, 'false'], [null, 'd'], [undefined, 'd'], [[1, 2], 'd'], [{ a: 1 }, 'd'], [deep, 'd']];
  for (const [v, want] of cases) assert.equal(textOf(v, 'd'), want, String(want));
  assert.equal(cutChars(deep, 5), '');
  assert.equal(charCount(deep), 0);
  assert.equal(fmNorm(deep), '');
  assert.equal(cleanText(deep), '');
});

// A settings record whose `field` is nested 5,000 levels deep (a text of
// some 10 KB), or three levels (under the limit, so the record is read).
const CONFIG_FIELDS = ['faceoffMax', 'fmGoal', 'fmTime1', 'fmTime2', 'fmPrize', 'fmFail', 'multipliers', 'gameIndex', 'teamNames', 'theme'];

test('a settings field nested deep or of a structured type gives the defaults; the stored text stays', () => {
  const deep = JSON.parse(DEEP);
  for (const field of CONFIG_FIELDS) {
    for (const [label, text] of [
      ['deep list', `{"${field}":${DEEP},"fmGoal2":1}`],
      ['deep record', `{"${field}":${DEEP_RECORD}}`],
      ['shallow list', `{"${field}":[[["7"]]],"attract":true}`],
      ['shallow record', `{"${field}":{"n":{"m":7}},"attract":true}`],
    ]) {
      const name = `${field}, ${label}`;
      const store = memoryStorage({ [KEYS.config]: text });
      globalThis.localStorage = store;
      const cfg = loadConfig();
      // a shallow record is read: its other fields count, this one gives the default
      assert.equal(cfg.attract, label.startsWith('shallow'), name);
      for (const k of ['faceoffMax', 'fmGoal', 'fmTime1', 'fmTime2', 'fmPrize', 'fmFail', 'theme']) {
        assert.deepEqual(cfg[k], DEFAULT_CONFIG[k], `${name}: ${k}`);
      }
      assert.equal(store.getItem(KEYS.config), text, `${name}: the stored text is kept`);
      // what reads the record afterwards: a new game, the rules, the dialog
      const { bank } = loadBank();
      const s = newGame(cfg, bank);
      assert.equal(s.gameIndex, 0, name);
      assert.equal(faceoffMax(cfg), 2, name);
      assert.ok(multFor(cfg, 1) >= 1, name);
      assert.equal(typeof settingsFields(cfg).multipliers, 'string', name);
      assert.ok(action('startRound')(s, undefined, { cfg, bank, fmBank: loadFmBank().bank }), name);
    }
  }
  // the same values handed straight to the readers, as a dialog or an import could
  const cfg = { ...DEFAULT_CONFIG, multipliers: [deep, 2], faceoffMax: deep, gameIndex: deep, teamNames: [deep, deep] };
  assert.equal(multFor(cfg, 1), 1);
  assert.equal(multFor(cfg, 2), 2);
  assert.equal(faceoffMax(cfg), 2);
  assert.equal(newGame(cfg, loadBank().bank).teams.A.name, '');
  assert.equal(settingsFields({ ...cfg, fmPrize: deep }).multipliers, ', 2');
});

test('a bank whose game or set name is nested deep gives the built-in bank; the stored text stays', () => {
  const game = (name) => `[{"name":${name},"rounds":[{"q":"¿Qué?","a":[["Algo",10]]}]}]`;
  const set = (name) => `[{"name":${name},"qs":[{"q":"¿Qué?","a":[{"t":"Algo","p":10,"v":[]}]}]}]`;
  for (const [key, text, load] of [
    [KEYS.bank, game(DEEP), loadBank],
    [KEYS.bank, game(DEEP_RECORD), loadBank],
    [KEYS.fmBank, set(DEEP), loadFmBank],
  ]) {
    const store = memoryStorage({ [key]: text });
    globalThis.localStorage = store;
    assert.equal(load().custom, false, key);
    assert.equal(store.getItem(key), text, key);
  }
  // a name of another type, under the limit: the bank is used and the name is empty
  globalThis.localStorage = memoryStorage({ [KEYS.bank]: game('[[["x"]]]'), [KEYS.fmBank]: set('{"a":[1]}') });
  const info = loadBank();
  assert.equal(info.custom, true);
  const s = newGame(DEFAULT_CONFIG, info.bank);
  assert.equal(s.gameName, '');
  const fm = loadFmBank().bank;
  assert.match(bankLine(info.bank, true, 'game').text, /1 juego/);
  assert.deepEqual(bankListLines(fm, 'fm', 5).length > 0, true);
  assert.equal(editorForm(fm, 'fm', 0, 0).q, '¿Qué?');
  const started = action('fmStart')(s, { set: 0, team: 'A' }, { cfg: DEFAULT_CONFIG, bank: info.bank, fmBank: fm });
  assert.ok(started);
  assert.equal(s.fm.setName, '');
});
