'use strict';
// Import of a 10,000-row file of each format, from bytes to bank, and the
// export of the resulting bank. Prints milliseconds per file, now and as the
// import was before (bench/lib/csv-before.js), after checking that both give
// the same banks. The import runs with the host's TextDecoder, as a browser
// has it; the decoder written out for hosts without one is timed on its own.
const assert = require('node:assert/strict');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const banks = require('../games/zbl/banks/banks.js');
const csv = require('../games/zbl/banks/csv.js');
const { makeBefore } = require('./lib/csv-before');

const before = makeBefore(banks);
const ROWS = 10000;

// A second instance of the CSV module (its own address), that finds no
// TextDecoder at its first file and so keeps the written-out decoder.
async function bareCsv() {
  const url = pathToFileURL(path.join(__dirname, '..', 'games', 'zbl', 'banks', 'csv.js')).href + '?bare';
  const mod = await import(url);
  const decoder = globalThis.TextDecoder;
  delete globalThis.TextDecoder;
  try {
    mod.decodeCSV(new Uint8Array([0x41]));
  } finally {
    globalThis.TextDecoder = decoder;
  }
  return mod;
}

function gameBank() {
  const bank = [];
  for (let g = 0; bank.length * 100 < ROWS; g++) {
    bank.push({
      name: 'Juego ' + (g + 1),
      rounds: Array.from({ length: 20 }, (_, r) => ({
        q: '¿Menciona algo que se hace en la mañana, número ' + r + '?',
        a: Array.from({ length: 5 }, (_, k) => ['Respuesta "' + k + '", con acentos: añejo', 50 - k * 10]),
      })),
    });
  }
  return bank;
}

function fmBank() {
  const bank = [];
  for (let s = 0; bank.length * 25 < ROWS; s++) {
    bank.push({
      name: 'Dinero ' + (s + 1),
      qs: Array.from({ length: 5 }, (_, q) => ({
        q: 'Algo que llevas a la playa ' + q,
        a: Array.from({ length: 5 }, (_, k) => ({
          t: 'Bloqueador ' + k,
          p: 40 - k * 5,
          v: ['protector solar', 'bronceador', 'crema', 'filtro solar', 'sábana de playa'].map((v) => v + ' ' + k),
        })),
      })),
    });
  }
  return bank;
}

function time(label, fn, rounds = 20) {
  for (let k = 0; k < 3; k++) fn(); // warm up
  const t0 = process.hrtime.bigint();
  for (let k = 0; k < rounds; k++) fn();
  const ms = Number(process.hrtime.bigint() - t0) / 1e6 / rounds;
  console.log(label.padEnd(52) + ms.toFixed(2).padStart(8) + ' ms per file');
  return ms;
}

function latin1Bytes(text) {
  // Windows-1252 file: every character here is in Latin-1.
  return Uint8Array.from(text.slice(1), (c) => c.charCodeAt(0));
}

async function main() {
  const bare = await bareCsv();
  const gameText = csv.bankToCSV(gameBank());
  const fmText = csv.fmBankToCSV(fmBank());
  const gameUtf8 = new Uint8Array(Buffer.from(gameText, 'utf8'));
  const fmUtf8 = new Uint8Array(Buffer.from(fmText, 'utf8'));
  console.log('game file: ' + (gameText.split('\r\n').length - 2) + ' rows, ' + gameUtf8.length + ' bytes');
  console.log('Fast Money file: ' + (fmText.split('\r\n').length - 2) + ' rows, ' + fmUtf8.length + ' bytes');

  const same = (a, b) => assert.deepEqual(JSON.parse(JSON.stringify(a)), JSON.parse(JSON.stringify(b)));
  const game1252 = latin1Bytes(gameText);
  same(csv.parseBankCSV(csv.decodeCSV(gameUtf8)), before.parseBankCSV(before.decodeCSV(gameUtf8)));
  same(csv.parseBankCSV(csv.decodeCSV(game1252)), before.parseBankCSV(before.decodeCSV(game1252)));
  same(csv.parseFmCSV(csv.decodeCSV(fmUtf8)), before.parseFmCSV(before.decodeCSV(fmUtf8)));
  console.log('before and now give the same banks and warnings');

  const gameWas = time('game import (UTF-8 bytes → bank), before', () => before.parseBankCSV(before.decodeCSV(gameUtf8)));
  const gameNow = time('game import (UTF-8 bytes → bank)', () => csv.parseBankCSV(csv.decodeCSV(gameUtf8)));
  time('game import (Windows-1252 bytes → bank), before', () => before.parseBankCSV(before.decodeCSV(game1252)));
  time('game import (Windows-1252 bytes → bank)', () => csv.parseBankCSV(csv.decodeCSV(game1252)));
  const fmWas = time('Fast Money import (UTF-8 bytes → bank), before', () => before.parseFmCSV(before.decodeCSV(fmUtf8)), 10);
  const fmNow = time('Fast Money import (UTF-8 bytes → bank)', () => csv.parseFmCSV(csv.decodeCSV(fmUtf8)));
  time('Fast Money import, written-out UTF-8', () => bare.parseFmCSV(bare.decodeCSV(fmUtf8)));
  time('decodeCSV only (game file)', () => csv.decodeCSV(gameUtf8));
  time('decodeCSV only, written-out UTF-8 (game file)', () => bare.decodeCSV(gameUtf8));
  const g = csv.parseBankCSV(gameText).bank;
  const f = csv.parseFmCSV(fmText).bank;
  time('game export', () => csv.bankToCSV(g));
  time('Fast Money export', () => csv.fmBankToCSV(f));
  console.log('speed-up: game ' + (gameWas / gameNow).toFixed(1) + '×, Fast Money ' + (fmWas / fmNow).toFixed(1) + '×');
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
