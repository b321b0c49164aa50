'use strict';
// Loads a page's pure-logic scripts into a fresh vm context, the way the page
// would: same files, same order, one shared global. The context offers a
// localStorage and nothing of the DOM, so a script that touches the DOM fails.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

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

// The script sources of `page` marked data-pure, in document order.
function pureScripts(page) {
  const html = fs.readFileSync(page, 'utf8');
  const out = [];
  const re = /<script\b([^>]*)>/gi;
  let m;
  while ((m = re.exec(html))) {
    const attrs = m[1];
    const src = /\bsrc\s*=\s*"([^"]+)"/i.exec(attrs);
    if (src && /\bdata-pure\b/i.test(attrs)) out.push(path.resolve(path.dirname(page), src[1]));
  }
  return out;
}

// Returns { ZB, context, localStorage }. `page` is relative to the project root.
function loadPage(page = 'games/zbl/control.html', { localStorage = memoryStorage(), globals = {} } = {}) {
  const abs = path.resolve(ROOT, page);
  const context = vm.createContext({ localStorage, console, ...globals });
  for (const file of pureScripts(abs)) {
    vm.runInContext(fs.readFileSync(file, 'utf8'), context, { filename: file });
  }
  return { ZB: context.ZB, context, localStorage };
}

// Objects made inside the vm context have that context's prototypes, so
// deepStrictEqual against a literal fails; compare their JSON form instead.
function plain(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

module.exports = { loadPage, pureScripts, memoryStorage, plain, ROOT };
