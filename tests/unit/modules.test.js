'use strict';
// The loading contract of the page code: the pure modules load in Node with
// a localStorage and nothing of the DOM, the folders import each other
// without a cycle, and the pure folders import only pure files.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { pathToFileURL } = require('node:url');
const { memoryStorage, importArrows, ROOT } = require('./helpers/load');

const inFolder = (dir) => fs.readdirSync(path.join(ROOT, dir)).filter((f) => f.endsWith('.js')).map((f) => dir + '/' + f);
const PURE = [
  'games/zbl/common.js',
  ...inFolder('games/zbl/rules'),
  ...inFolder('games/zbl/banks'),
  'games/zbl/broadcast/link.js',
  'games/zbl/audio/musiccue.js',
  'games/zbl/audio/sources.js',
  'games/zbl/mandos/clock.js',
  'games/zbl/broadcast/qr.js',
  ...['cues', 'restore', 'core', 'controls', 'forms', 'cuelabels', 'mandos'].map((f) => 'games/zbl/panel/' + f + '.js'),
  ...['notes', 'report', 'catalogue'].map((f) => 'launcher/' + f + '.js'),
];

// Run in a fresh process: the module given as its argument, imported with a
// localStorage as the only browser global.
const CHILD = `
globalThis.localStorage = require(${JSON.stringify(path.join(__dirname, 'helpers/load.js'))}).memoryStorage();
if (typeof window !== 'undefined' || typeof document !== 'undefined') throw new Error('a DOM global');
import(process.argv[1]).catch((e) => { console.error(e && e.stack || e); process.exitCode = 1; });
`;

const graph = (...args) => spawnSync(process.execPath, [path.join(ROOT, 'scripts/import-graph.js'), ...args], { encoding: 'utf8' });

test('every pure module imports in Node with a localStorage and no DOM', () => {
  for (const file of PURE) {
    const run = spawnSync(process.execPath, ['-e', CHILD, pathToFileURL(path.join(ROOT, file)).href], { encoding: 'utf8' });
    assert.equal(run.status, 0, file + ': ' + run.stderr);
  }
});

test('no cycle between folders', () => {
  const run = graph();
  assert.equal(run.status, 0, run.stdout + run.stderr);
});

test('the pure folders import only pure files', () => {
  const arrows = importArrows().map((line) => [line, ...line.split(' → ')]);
  const pureFolder = (f) => /^games\/zbl\/(rules|banks)\//.test(f) || f === 'games/zbl/common.js';
  const checked = arrows.filter(([, from]) => pureFolder(from));
  assert.ok(checked.length > 0, 'no file arrows read');
  for (const [, from, to] of checked) assert.ok(PURE.includes(to), from + ' → ' + to);
});

test('a store that refuses writes throws like a full browser store', () => {
  const store = memoryStorage({}, { failWrites: true });
  assert.throws(() => store.setItem('k', 'v'));
});
