'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage, plain } = require('./helpers/load');
const {
  DEFAULT_CONFIG, KEYS, SOUND_DB, STATE_DB, clone, loadConfig, saveConfig,
} = require('../../games/zbl/banks/settings.js');
const { intValue } = require('../../games/zbl/common.js');

const DEFAULTS = {
  multipliers: [1, 1, 2, 3],
  faceoffMax: 2,
  teamNames: ['', ''],
  gameIndex: 0,
  fmGoal: 200,
  fmTime1: 25,
  fmTime2: 25,
  fmPrize: '¡Ganaron 1,000,000!',
  fmShowPrize: true,
  fmFail: 'Lástima, sigan participando',
  theme: 'clasico',
  attract: false,
  mandos: false,
  mandosPort: 8780,
  buzzKeyA: '',
  buzzKeyB: '',
  buzzPadA: null,
  buzzPadB: null,
};

// Loads the settings from a store holding `stored` (a value to be written as
// JSON, or a raw text when `raw` is set) under "zbl.config".
function loadWith(stored, { raw = false } = {}) {
  const initial = stored === undefined ? {} : { 'zbl.config': raw ? stored : JSON.stringify(stored) };
  globalThis.localStorage = memoryStorage(initial);
  return plain(loadConfig());
}

test('the stored keys of the game are constants in one place', () => {
  assert.deepEqual(plain(KEYS), {
    config: 'zbl.config',
    state: 'zbl.state',
    stateSeq: 'zbl.stateSeq',
    bank: 'zbl.bank',
    fmBank: 'zbl.fmbank',
    musicMode: 'zbl.musicMode',
    audio: 'zbl.audio',
    brand: 'zbl.marca',
  });
  assert.deepEqual(plain(SOUND_DB), { name: 'zbl-sonidos', version: 1, store: 'archivos', keyPath: 'key' });
  assert.deepEqual(plain(STATE_DB), { name: 'zbl-estado', version: 1, store: 'estado', key: 'actual' });
  assert.ok(Object.isFrozen(KEYS));
});

test('DEFAULT_CONFIG holds the built-in defaults and cannot be changed', () => {
  assert.deepEqual(plain(DEFAULT_CONFIG), DEFAULTS);
  assert.throws(() => { DEFAULT_CONFIG.multipliers.push(9); });
  assert.throws(() => { DEFAULT_CONFIG.faceoffMax = 5; });
  assert.deepEqual(plain(DEFAULT_CONFIG), DEFAULTS);
});

test('clone gives a deep copy through the JSON form', () => {
  const src = { a: [1, { b: 'x' }], c: null };
  const copy = clone(src);
  assert.deepEqual(plain(copy), src);
  copy.a[1].b = 'y';
  assert.equal(src.a[1].b, 'x');
  assert.equal(clone(undefined), undefined);
});

test('no stored record gives the defaults, classic theme, no animated mode', () => {
  const cfg = loadWith(undefined);
  assert.deepEqual(cfg, DEFAULTS);
  assert.equal(cfg.theme, 'clasico');
  assert.equal(cfg.attract, false);
});

test('each load is a fresh copy of the defaults', () => {
  globalThis.localStorage = memoryStorage();
  const a = loadConfig();
  a.multipliers.push(7);
  a.teamNames[0] = 'X';
  assert.deepEqual(plain(loadConfig()), DEFAULTS);
});

test('stored text that does not parse, or is not an object, leaves the defaults', () => {
  for (const raw of ['', '{', 'nope', 'null', '42', '"text"', '[1,2]', 'true', '{"faceoffMax":']) {
    assert.deepEqual(loadWith(raw, { raw: true }), DEFAULTS, raw);
  }
});

test('a store that cannot be read leaves the defaults', () => {
  const store = memoryStorage();
  store.getItem = () => { throw new Error('SecurityError'); };
  globalThis.localStorage = store;
  assert.deepEqual(plain(loadConfig()), DEFAULTS);
  globalThis.localStorage = undefined;
  assert.deepEqual(plain(loadConfig()), DEFAULTS);
});

const NORMALISED = [
  // [field, stored value, loaded value]
  ['faceoffMax', 0, 2],
  ['faceoffMax', 9, 8],
  ['faceoffMax', -3, 1],
  ['faceoffMax', '3x', 3],
  ['faceoffMax', '  5', 5],
  ['faceoffMax', 4.7, 4],
  ['faceoffMax', null, 2],
  ['faceoffMax', 'x3', 2],
  ['faceoffMax', true, 2],
  // a list is not a number, whatever it holds
  ['faceoffMax', [6], 2],
  ['faceoffMax', '-0', 2],
  ['fmTime1', 2, 5],
  ['fmTime1', 1000, 300],
  ['fmTime1', 0, 25],
  ['fmTime1', '40 s', 40],
  ['fmTime2', -10, 5],
  ['fmTime2', 'abc', 25],
  ['fmTime2', 300, 300],
  ['fmGoal', 0, 200],
  ['fmGoal', -5, 1],
  ['fmGoal', '350', 350],
  ['fmGoal', 'lots', 200],
  ['fmGoal', '9'.repeat(400), Number.MAX_SAFE_INTEGER],
  ['fmPrize', null, ''],
  ['fmPrize', 5, '5'],
  ['fmPrize', '  Premio  ', '  Premio  '],
  ['fmFail', null, ''],
  ['fmFail', false, 'false'],
  ['fmShowPrize', 0, true],
  ['fmShowPrize', null, true],
  ['fmShowPrize', 'false', true],
  ['fmShowPrize', false, false],
  ['attract', 'true', false],
  ['attract', 1, false],
  ['attract', true, true],
  ['theme', 'navidad', 'navidad'],
  ['theme', 'mexicana', 'mexicana'],
  ['theme', 'Navidad', 'clasico'],
  ['theme', 'plaid', 'clasico'],
  ['theme', '', 'clasico'],
  ['theme', 3, 'clasico'],
  ['theme', null, 'clasico'],
  ['teamNames', ['A', 'B', 'C'], ['', '']],
  ['teamNames', ['Solo'], ['', '']],
  ['teamNames', 'Rojos,Azules', ['', '']],
  ['teamNames', ['Rojos', 'Azules'], ['Rojos', 'Azules']],
  ['teamNames', [7, null], [7, null]],
  ['multipliers', [], [1, 1, 2, 3]],
  ['multipliers', 'x', [1, 1, 2, 3]],
  ['multipliers', null, [1, 1, 2, 3]],
  ['multipliers', [2], [2]],
  ['multipliers', ['3', 0, -1], ['3', 0, -1]],
  ['gameIndex', 7, 7],
  ['gameIndex', 'x', 'x'],
  // network controls: on only when stored as true, a port in range as a whole number
  ['mandos', true, true],
  ['mandos', 'true', false],
  ['mandos', 1, false],
  ['mandosPort', 9000, 9000],
  ['mandosPort', 1024, 1024],
  ['mandosPort', 65535, 65535],
  ['mandosPort', 1023, 8780],
  ['mandosPort', 65536, 8780],
  ['mandosPort', 0, 8780],
  ['mandosPort', '9000', 8780],
  ['mandosPort', 8780.5, 8780],
  ['mandosPort', null, 8780],
  ['buzzKeyA', 'KeyZ', 'KeyZ'],
  ['buzzKeyA', 'Numpad7', 'Numpad7'],
  ['buzzKeyB', 'F13', 'F13'],
  ['buzzKeyA', 'Key Z', ''],
  ['buzzKeyA', '<b>', ''],
  ['buzzKeyB', 5, ''],
  ['buzzKeyB', 'K'.repeat(40), ''],
  ['buzzPadA', 0, 0],
  ['buzzPadB', 16, 16],
  ['buzzPadA', -1, null],
  ['buzzPadA', 64, null],
  ['buzzPadB', '3', null],
  ['buzzPadB', 2.5, null],
];

for (const [field, stored, loaded] of NORMALISED) {
  test(`a stored ${field} of ${JSON.stringify(stored).slice(0, 20)} loads as ${JSON.stringify(loaded)}`, () => {
    const cfg = loadWith({ [field]: stored });
    assert.deepEqual(cfg[field], loaded);
    for (const k of Object.keys(DEFAULTS)) if (k !== field) assert.deepEqual(cfg[k], DEFAULTS[k], k);
  });
}

test('a partly usable record keeps what is usable, field by field', () => {
  const cfg = loadWith({ faceoffMax: 4, fmTime1: 'bad', theme: 'retro', teamNames: ['Uno'], attract: true, fmGoal: 120 });
  assert.deepEqual(cfg, { ...DEFAULTS, faceoffMax: 4, theme: 'retro', attract: true, fmGoal: 120 });
});

test('a stored list replaces the default list whole (shallow merge)', () => {
  assert.deepEqual(loadWith({ multipliers: [5, 4] }).multipliers, [5, 4]);
});

test('extra stored fields survive load and save unchanged', () => {
  const store = memoryStorage({ 'zbl.config': '{"extra":{"deep":[1,"x"]},"__proto__":"kept","fmGoal":150}' });
  globalThis.localStorage = store;
  const cfg = loadConfig();
  assert.deepEqual(plain(cfg.extra), { deep: [1, 'x'] });
  assert.equal(Object.getPrototypeOf(cfg), Object.getPrototypeOf(DEFAULT_CONFIG));
  saveConfig(cfg);
  const saved = JSON.parse(store.getItem('zbl.config'));
  assert.deepEqual(saved.extra, { deep: [1, 'x'] });
  assert.equal(Object.getOwnPropertyDescriptor(saved, '__proto__').value, 'kept');
  assert.equal(saved.fmGoal, 150);
});

test('normalisation runs in order and the record round-trips through save and load', () => {
  const store = memoryStorage();
  globalThis.localStorage = store;
  const cfg = loadConfig();
  cfg.teamNames = ['Rojos', 'Azules'];
  cfg.theme = 'halloween';
  cfg.multipliers = [1, 2];
  saveConfig(cfg);
  assert.equal(store.getItem('zbl.config'), JSON.stringify(cfg));
  assert.deepEqual(plain(loadConfig()), plain(cfg));
});

test('saveConfig stays silent when the store refuses writes', () => {
  const store = memoryStorage({}, { failWrites: true });
  globalThis.localStorage = store;
  assert.doesNotThrow(() => saveConfig(loadConfig()));
  assert.equal(store.getItem('zbl.config'), null);
  globalThis.localStorage = undefined;
  assert.doesNotThrow(() => saveConfig({}));
});

test('intValue reads the leading integer of a text or a number, nothing of a list or a record', () => {
  const cases = [[' 12ab', 12], ['-4', -4], ['+4', null], ['', null], [null, null], [3.9, 3], ['1e5', 1], [[2, 3], null], [{ n: 2 }, null], ['-', null]];
  for (const [v, n] of cases) assert.equal(intValue(v), n, JSON.stringify(v));
});
