'use strict';
// The normal forms kept per question and the bounded edit distance: a kept
// form must never outlive a change of its text, and the bound must never
// change a distance within it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { editDistance, fmSuggest } = require('../../games/zbl/rules/matching.js');

const forms = (q, typed) => plain(fmSuggest(q, typed, 6)).map((m) => m.g + ':' + m.v);

test('a question edited in place is matched with its new texts', () => {
  const q = {
    q: 'Algo que se maneja',
    a: [
      { t: 'Coche', p: 42, v: ['carro', 'auto'] },
      { t: 'Moto', p: 25, v: ['motoneta'] },
    ],
  };
  assert.deepEqual(forms(q, 'carro'), ['0:carro']);
  // Each step edits the question the way the editor's sync does (in place)
  // and gives what the same typed text must now find.
  const steps = [
    ['a variant renamed', () => { q.a[0].v[0] = 'carruaje'; }, 'carro', []],
    ['a variant added', () => { q.a[1].v.push('carro'); }, 'carro', ['1:carro']],
    ['a variant removed', () => { q.a[1].v.pop(); }, 'carro', []],
    ['the survey text changed', () => { q.a[1].t = 'Carro'; }, 'carro', ['1:Carro']],
    ['the variant list replaced', () => { q.a[0].v = ['carro']; }, 'carro', ['1:Carro', '0:carro']],
    ['an answer dropped', () => { q.a.pop(); }, 'carro', ['0:carro']],
    ['an answer made unreadable', () => { q.a.push(null); q.a[0] = null; }, 'carro', []],
    ['an answer back', () => { q.a[1] = { t: 'Auto', p: 3, v: ['carro'] }; }, 'carro', ['1:carro']],
    ['a variant list that is not a list', () => { q.a[1].v = 'carro'; }, 'carro', []],
  ];
  for (const [what, edit, typed, want] of steps) {
    edit();
    assert.deepEqual(forms(q, typed), want, what);
  }
});

test('two questions alike in shape keep their own forms', () => {
  const a = { a: [{ t: 'Perro', p: 1, v: [] }] };
  const b = { a: [{ t: 'Gato', p: 1, v: [] }] };
  assert.deepEqual([forms(a, 'perro'), forms(b, 'perro'), forms(a, 'gato'), forms(b, 'gato')],
    [['0:Perro'], [], [], ['0:Gato']]);
});

test('the bounded edit distance is exact within its bound and bound + 1 beyond', () => {
  function full(x, y) {
    const d = Array.from({ length: x.length + 1 }, (_, i) => [i, ...Array(y.length).fill(0)]);
    for (let j = 0; j <= y.length; j++) d[0][j] = j;
    for (let i = 1; i <= x.length; i++) {
      for (let j = 1; j <= y.length; j++) {
        d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (x[i - 1] === y[j - 1] ? 0 : 1));
      }
    }
    return d[x.length][y.length];
  }
  let seed = 11;
  const rnd = (n) => { seed = (seed * 1103515245 + 12345) >>> 0; return (seed >>> 16) % n; };
  // short words over few letters, so that common starts, ends and near misses are frequent
  const word = () => Array.from({ length: rnd(12) }, () => 'ab c'[rnd(4)]).join('');
  for (let k = 0; k < 4000; k++) {
    const x = word();
    const y = rnd(3) ? word() : x.slice(0, rnd(x.length + 1)) + 'ab'[rnd(2)] + x.slice(rnd(x.length + 1));
    const want = full(x, y);
    for (const max of [0, 1, 2, 3]) {
      assert.equal(editDistance(x, y, max), Math.min(want, max + 1), JSON.stringify([x, y, max]));
    }
    assert.equal(editDistance(x, y), want, JSON.stringify([x, y]));
  }
  // a long text after a short one: the rows kept between calls grow
  assert.equal(editDistance('a'.repeat(300), 'a'.repeat(299) + 'b', 2), 1);
  assert.equal(editDistance('ab', 'ba', 1), 2);
});
