'use strict';
// The fast paths of the import (normal form through a table, clean texts cut
// by index, variants compared as codes, the host's UTF-8 decoder) against the
// plain definitions they stand for, on every code unit and on random texts.
const test = require('node:test');
const assert = require('node:assert/strict');
const { pathToFileURL } = require('node:url');
const { withoutTextDecoder } = require('./helpers/load');
const { FM_MAX_VARIANTS, cleanText, fmNorm, fmParseVariants } = require('../../games/zbl/banks/banks.js');
const { decodeCSV } = require('../../games/zbl/banks/csv.js');
const { prng } = require('./helpers/prng');

// This instance keeps to the written-out decoder; a second one, imported
// apart, takes the host's.
withoutTextDecoder(() => decodeCSV(new Uint8Array(1)));
const hostDecoding = () => import(pathToFileURL(require.resolve('../../games/zbl/banks/csv.js')).href + '?host');

const ARTICLES = ['el', 'la', 'los', 'las', 'un', 'una', 'unos', 'unas', 'mi', 'mis', 'su', 'sus'];

// The normal form as its definition reads, step by step.
function normByDefinition(text) {
  const words = String(text).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, ' ').trim().split(' ');
  while (words.length > 1 && ARTICLES.includes(words[0])) words.shift();
  return words.map((w) => (w.length > 3 && w.endsWith('s') ? w.slice(0, -1) : w)).join(' ');
}

const cleanByDefinition = (s) => s.trim().replace(/\s+/g, ' ');

// Variants as defined: split, clean, drop empties and repeated normal forms.
function variantsByDefinition(answer, text) {
  const seen = new Set([normByDefinition(answer)]);
  const out = [];
  for (const piece of text.split(/[/|]/)) {
    const item = cleanByDefinition(piece);
    const norm = normByDefinition(item);
    if (!item || seen.has(norm)) continue;
    seen.add(norm);
    out.push(item);
  }
  return out.slice(0, FM_MAX_VARIANTS);
}

const PIECES = [...ARTICLES, 'El', 'LOS', 'Unos', 'coches', 'tres', 'Árbol', 'ÑANDÚ', 'sábana', 'crème', 'ß', 'æ', 'µ',
  'ª', '×', 'ÿ', 'İ', 'Σ', 'ǅ', 'e\u0301', 'ﬁ', '😀', ' ', '  ', '\t', '\n', '\u00A0', '\u2003', '\u3000', '\uFEFF',
  '/', '|', ' / ', '-', '¿', '?', '0', '42', 's', 'S'];

function randomText(rnd) {
  let s = '';
  for (let n = Math.floor(rnd() * 10); n > 0; n--) {
    const r = rnd();
    if (r < 0.7) s += PIECES[Math.floor(rnd() * PIECES.length)];
    else if (r < 0.9) s += String.fromCharCode(Math.floor(rnd() * 0x300));
    else s += String.fromCharCode(Math.floor(rnd() * 0x10000));
  }
  return s;
}

test('the normal form agrees with its definition for every code unit, in a word and alone', () => {
  for (let c = 0; c < 0x10000; c++) {
    const ch = String.fromCharCode(c);
    for (const s of [ch, 'la ' + ch + 'os', 'X' + ch + 'Y', ch + ' el']) {
      assert.equal(fmNorm(s), normByDefinition(s), 'U+' + c.toString(16) + ' in ' + JSON.stringify(s));
    }
  }
});

test('the normal form, clean texts and variant lists agree with their definitions on random texts', () => {
  const rnd = prng(17).next;
  for (let k = 0; k < 60000; k++) {
    const s = randomText(rnd);
    assert.equal(fmNorm(s), normByDefinition(s), JSON.stringify(s));
    assert.equal(cleanText(s), cleanByDefinition(s), JSON.stringify(s));
    const answer = randomText(rnd);
    assert.deepEqual([...fmParseVariants(answer, s).v], variantsByDefinition(answer, s), JSON.stringify([answer, s]));
  }
});

test('clean texts agree with trim and collapse for every code unit at the ends and inside', () => {
  for (let c = 0; c < 0x10000; c++) {
    const ch = String.fromCharCode(c);
    for (const s of [ch, ch + 'a', 'a' + ch, 'a' + ch + 'b', 'a ' + ch + 'b', 'a' + ch + ch + 'b']) {
      assert.equal(cleanText(s), cleanByDefinition(s), 'U+' + c.toString(16));
    }
  }
});

test('a long text is normalised whole and leaves no large buffer behind', () => {
  const long = 'Ábaco '.repeat(100000);
  assert.equal(fmNorm(long), normByDefinition(long));
  assert.equal(fmNorm('Los Carros'), 'carro');
  const v = fmParseVariants('x', 'uno / ' + 'dos '.repeat(50000) + '/ tres / uno');
  assert.equal(v.v.length, 3);
});

test("the host's UTF-8 decoder and the written-out one give the same text or both refuse", async () => {
  const withDecoder = await hostDecoding();
  const cases = [
    [], [0xEF, 0xBB, 0xBF, 0x41], [0xEF, 0xBB, 0xBF], [0xC3, 0xB1], [0xC3], [0xC0, 0x80], [0xC1, 0xBF],
    [0xE0, 0x80, 0x80], [0xE0, 0xA0, 0x80], [0xED, 0xA0, 0x80], [0xED, 0x9F, 0xBF], [0xF0, 0x8F, 0xBF, 0xBF],
    [0xF0, 0x90, 0x80, 0x80], [0xF4, 0x8F, 0xBF, 0xBF], [0xF4, 0x90, 0x80, 0x80], [0xF5, 0x80, 0x80, 0x80],
    [0x80], [0xBF], [0xE2, 0x82], [0xE2, 0x82, 0xAC], [0xF0, 0x9F, 0x98, 0x80], [0xF0, 0x9F, 0x98], [0xFF, 0xFE],
    [0x42, 0x61, 0xF1, 0x61, 0x72, 0x73, 0x65], [0x80, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x9F],
  ];
  const rnd = prng(5).next;
  for (let k = 0; k < 50000; k++) {
    const bytes = [];
    for (let n = Math.floor(rnd() * 10); n > 0; n--) {
      const r = rnd();
      bytes.push(r < 0.3 ? Math.floor(rnd() * 0x80) : r < 0.6 ? 0x80 + Math.floor(rnd() * 0x40)
        : r < 0.85 ? 0xC0 + Math.floor(rnd() * 0x40) : Math.floor(rnd() * 0x100));
    }
    cases.push(bytes);
  }
  for (const bytes of cases) {
    const u8 = Uint8Array.from(bytes);
    assert.equal(withDecoder.decodeCSV(u8), decodeCSV(u8), JSON.stringify(bytes));
  }
});
