'use strict';
// fmSuggest as the capture view calls it: once per keystroke, on the largest
// question allowed (8 answers of 11 forms each). Prints microseconds per call,
// now and as it was before (bench/lib/matching-before.js), after checking that
// both give the same suggestions for every keystroke.
const assert = require('node:assert/strict');
const banks = require('../games/zbl/banks/banks.js');
const { fmStrong, fmSuggest } = require('../games/zbl/rules/matching.js');
const { makeBefore } = require('./lib/matching-before');

const before = makeBefore(banks);

const WORDS = ['camioneta', 'bicicleta', 'motocicleta', 'automóvil', 'tractor', 'pesero', 'montaña', 'de carga',
  'eléctrica', 'vehículo', 'scooter', 'grúa', 'patineta', 'lancha', 'avión', 'helicóptero'];
const question = {
  q: 'Algo que se maneja',
  a: Array.from({ length: banks.MAX_ANSWERS }, (_, g) => ({
    t: WORDS[g] + ' ' + WORDS[(g + 3) % WORDS.length],
    p: 50 - g * 5,
    v: Array.from({ length: banks.FM_MAX_VARIANTS }, (_, k) => WORDS[(g + k) % WORDS.length] + ' ' + WORDS[(g * 7 + k) % WORDS.length]),
  })),
};

// Every prefix of a few typed answers, as the operator's keystrokes give them.
const typed = ['Los camiones de carga', 'bicicleta de montana', 'helicotpero', 'una patineta electrica', 'x'];
const inputs = [];
for (const t of typed) for (let n = 1; n <= t.length; n++) inputs.push(t.slice(0, n));

for (const s of inputs) {
  assert.deepEqual(JSON.parse(JSON.stringify(fmSuggest(question, s, 6))), before(question, s, 6), s);
}

function run(label, fn, rounds) {
  for (let k = 0; k < 200; k++) for (const s of inputs) fn(s); // warm up
  const t0 = process.hrtime.bigint();
  for (let k = 0; k < rounds; k++) for (const s of inputs) fn(s);
  const us = Number(process.hrtime.bigint() - t0) / 1000 / (rounds * inputs.length);
  console.log(label.padEnd(40) + us.toFixed(2).padStart(8) + ' µs per call');
  return us;
}

console.log('question: ' + question.a.length + ' answers × ' + (1 + question.a[0].v.length) + ' forms, '
  + inputs.length + ' keystrokes; both versions give the same lists');
const was = run('fmSuggest (max 6), before', (s) => before(question, s, 6), 300);
const now = run('fmSuggest (max 6)', (s) => fmSuggest(question, s, 6), 1000);
run('fmStrong', (s) => fmStrong(question, s), 1000);
// A question edited between keystrokes pays for its normal forms once.
run('fmSuggest, text edited before each call', (s) => {
  question.a[0].v[0] = question.a[0].v[0] === 'patineta' ? 'patinet' : 'patineta';
  return fmSuggest(question, s, 6);
}, 200);
console.log('speed-up ' + (was / now).toFixed(1) + '×');
