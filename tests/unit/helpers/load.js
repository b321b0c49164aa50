'use strict';
// What the unit tests share around the page modules they import: the
// project root, a stand-in for the browser's localStorage, the JSON form of
// a result, a host without TextDecoder and the modules' import arrows.
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');

// A Storage-like object backed by a Map. `failWrites` makes setItem throw,
// as a full or locked browser store does.
function memoryStorage(initial = {}, { failWrites = false } = {}) {
  const data = new Map(Object.entries(initial).map(([k, v]) => [k, String(v)]));
  return {
    get length() { return data.size; },
    key(i) { return [...data.keys()][i] ?? null; },
    getItem(k) { return data.has(String(k)) ? data.get(String(k)) : null; },
    setItem(k, v) {
      if (failWrites) throw new Error('QuotaExceededError');
      data.set(String(k), String(v));
    },
    removeItem(k) {
      if (failWrites) throw new Error('QuotaExceededError');
      data.delete(String(k));
    },
    clear() { data.clear(); },
    dump() { return Object.fromEntries(data); },
  };
}

// The JSON form of a value: what the tests compare.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

// Runs `fn` while the host has no TextDecoder. The CSV module looks for one
// once, at its first file: a first decode made here keeps that module on its
// written-out decoder, the one a host without TextDecoder uses.
function withoutTextDecoder(fn) {
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'TextDecoder');
  delete globalThis.TextDecoder;
  try {
    return fn();
  } finally {
    Object.defineProperty(globalThis, 'TextDecoder', saved);
  }
}

// The page code's file-level import arrows, as "from → to" paths from the root.
function importArrows() {
  const { graph } = require('../../../scripts/import-graph.js');
  return graph().edges.map(([from, to]) => path.relative(ROOT, from) + ' → ' + path.relative(ROOT, to));
}

module.exports = { memoryStorage, plain, withoutTextDecoder, importArrows, ROOT };
