'use strict';
// Random and mutated files through decoding and both importers: every input
// gives either a well-formed bank with known warnings or one of the known
// errors, never an exception, and none takes long.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withoutTextDecoder, ROOT } = require('./helpers/load');
const { validBank, validFmBank } = require('../../games/zbl/banks/banks.js');
const { DEFAULT_BANK, DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');
const { bankToCSV, decodeCSV, fmBankToCSV, parseBankCSV, parseFmCSV } = require('../../games/zbl/banks/csv.js');
const { prng } = require('./helpers/prng');

// The written-out UTF-8 decoder is the one under test here.
withoutTextDecoder(() => decodeCSV(new Uint8Array(1)));
const INPUTS = 100000;
const SLOW_MS = 1000;

const ERRORS = {
  game: [
    /^El archivo está vacío\.$/,
    /^El archivo no parece un CSV de preguntas: [^]+$/,
    /^No se encontró ninguna pregunta válida\.$/,
    /^Fila [1-9]\d*: falta el nombre del juego\.$/,
    /^Fila [1-9]\d*: falta el número de ronda\.$/,
    /^Fila [1-9]\d*: los puntos de "[^]+" no son un número\.$/,
  ],
  fm: [
    /^El archivo está vacío\.$/,
    /^El archivo no parece un CSV de preguntas: [^]+$/,
    /^No se encontró ninguna pregunta válida\.$/,
    /^Fila [1-9]\d*: falta el nombre del juego\.$/,
    /^Fila [1-9]\d*: falta el número de pregunta\.$/,
    /^Fila [1-9]\d*: los puntos de "[^]+" no son un número\.$/,
  ],
};
const WARNINGS = {
  game: [
    /^[^]+, ronda [^]+: no tiene pregunta \(se omitió\)\.$/,
    /^[^]+, ronda [^]+: no tiene respuestas \(se omitió\)\.$/,
    /^[^]+, ronda [^]+: tiene (9|[1-9]\d+) respuestas; se usan las 8 con más puntos\.$/,
  ],
  fm: [
    /^[^]+, pregunta [^]+: no tiene texto de pregunta \(se omitió\)\.$/,
    /^[^]+, pregunta [^]+: no tiene respuestas \(se omitió\)\.$/,
    /^[^]+, pregunta [^]+: tiene (9|[1-9]\d+) respuestas; se usan las 8 con más puntos\.$/,
    /^[^]+, pregunta [^]+, "[^]+": tiene [0-2] variante\(s\); se recomiendan al menos 3\.$/,
    /^[^]+, pregunta [^]+, "[^]+": tiene (1[1-9]|[2-9]\d|\d{3,}) variantes; se usan las primeras 10\.$/,
    /^[^]+: tiene ([6-9]|[1-9]\d+) preguntas; Dinero rápido usa las primeras 5\.$/,
    /^[^]+: tiene [1-4] pregunta\(s\); lo normal son 5\.$/,
  ],
};

const isText = (s) => typeof s === 'string' && s !== '' && s === s.trim();
const isCleanText = (s) => isText(s) && !/\s\s|[\t\r\n]/.test(s);

function checkAnswers(list, toPair) {
  assert.ok(Array.isArray(list) && list.length >= 1 && list.length <= 8);
  let last = Infinity;
  for (const a of list) {
    const [t, p] = toPair(a);
    assert.ok(isCleanText(t), 'answer text');
    assert.ok(Number.isSafeInteger(p) && !Object.is(p, -0), 'points');
    assert.ok(p <= last, 'most points first');
    last = p;
  }
}

function checkGameBank(bank) {
  assert.ok(validBank(bank));
  for (const game of bank) {
    assert.ok(isText(game.name));
    for (const q of game.rounds) {
      assert.ok(isCleanText(q.q));
      checkAnswers(q.a, (a) => {
        assert.ok(Array.isArray(a) && a.length === 2);
        return a;
      });
    }
  }
}

function checkFmBank(bank) {
  assert.ok(validFmBank(bank));
  for (const set of bank) {
    assert.ok(isText(set.name));
    assert.ok(set.qs.length <= 5);
    for (const q of set.qs) {
      assert.ok(isCleanText(q.q));
      checkAnswers(q.a, (a) => {
        assert.ok(a.v.length <= 10 && a.v.every(isCleanText), 'variants');
        return [a.t, a.p];
      });
    }
  }
}

function checkResult(r, kind, input) {
  const where = JSON.stringify(Array.from(input.slice(0, 400)));
  if (r.ok === false) {
    assert.deepStrictEqual(Object.keys(r), ['ok', 'error'], where);
    assert.ok(ERRORS[kind].some((re) => re.test(r.error)), r.error + ' ' + where);
    return;
  }
  assert.equal(r.ok, true, where);
  assert.deepStrictEqual(Object.keys(r), ['ok', 'bank', 'warnings'], where);
  (kind === 'game' ? checkGameBank : checkFmBank)(r.bank);
  assert.ok(Array.isArray(r.warnings));
  for (const w of r.warnings) assert.ok(WARNINGS[kind].some((re) => re.test(w)), w + ' ' + where);
}

const SPECIAL = [0x2C, 0x3B, 0x09, 0x22, 0x22, 0x0A, 0x0D, 0x20, 0x2F, 0x7C, 0x2D, 0x30, 0x31, 0x35, 0x39];
const PIECES = ['Respuesta', 'respuesta', 'Juego', 'Ronda', 'Número', 'Pregunta', 'Puntos', 'Variantes', '\uFEFF',
  '1,000', '1.000', '-5', '99999999999999999999', '""', '"', '\r\n', ' / ', 'ñ', '😀']
  .map((s) => Array.from(Buffer.from(s, 'utf8')));

function randomBytes(rnd) {
  const out = [];
  const len = Math.floor(rnd() * 300);
  while (out.length < len) {
    const r = rnd();
    if (r < 0.35) out.push(SPECIAL[Math.floor(rnd() * SPECIAL.length)]);
    else if (r < 0.45) out.push(...PIECES[Math.floor(rnd() * PIECES.length)]);
    else if (r < 0.8) out.push(0x41 + Math.floor(rnd() * 26));
    else out.push(Math.floor(rnd() * 256));
  }
  return out;
}

function mutate(bytes, rnd) {
  const out = bytes.slice();
  for (let k = 1 + Math.floor(rnd() * 8); k > 0; k--) {
    const at = Math.floor(rnd() * (out.length + 1));
    const r = rnd();
    if (r < 0.25) out[at] = SPECIAL[Math.floor(rnd() * SPECIAL.length)];
    else if (r < 0.4) out[at] = Math.floor(rnd() * 256);
    else if (r < 0.55) out.splice(at, 0, ...PIECES[Math.floor(rnd() * PIECES.length)]);
    else if (r < 0.75) out.splice(at, 1 + Math.floor(rnd() * 6));
    else if (r < 0.9) {
      const from = Math.floor(rnd() * out.length);
      out.splice(at, 0, ...out.slice(from, from + 1 + Math.floor(rnd() * 40)));
    } else out.length = at;
  }
  return out.filter((b) => b !== undefined);
}

test('fuzz: random and mutated files give a bank or a known error', { timeout: 120000 }, () => {
  const dir = path.join(ROOT, 'tests/fixtures/csv');
  const fixtures = fs.readdirSync(dir).sort().map((f) => Array.from(fs.readFileSync(path.join(dir, f))));
  fixtures.push(Array.from(Buffer.from(bankToCSV(DEFAULT_BANK), 'utf8')));
  fixtures.push(Array.from(Buffer.from(fmBankToCSV(DEFAULT_FM_BANK), 'utf8')));
  const rnd = prng(20240611).next;
  let slowest = 0;
  let banks = 0;
  for (let n = 0; n < INPUTS; n++) {
    const bytes = rnd() < 0.3 ? randomBytes(rnd) : mutate(fixtures[Math.floor(rnd() * fixtures.length)], rnd);
    const input = new Uint8Array(bytes);
    const t0 = performance.now();
    const text = decodeCSV(input);
    const game = parseBankCSV(text);
    const fm = parseFmCSV(text);
    const ms = performance.now() - t0;
    if (ms > slowest) slowest = ms;
    assert.ok(ms < SLOW_MS, 'input took ' + ms + ' ms: ' + JSON.stringify(bytes.slice(0, 400)));
    assert.equal(typeof text, 'string');
    checkResult(game, 'game', input);
    checkResult(fm, 'fm', input);
    if (game.ok) banks++;
  }
  // The mutations must keep producing banks, or the bank checks test nothing.
  assert.ok(banks > INPUTS / 10, 'only ' + banks + ' banks');
});
