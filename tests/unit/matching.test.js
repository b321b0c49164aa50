'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');
const { editDistance, fmStrong, fmSuggest } = require('../../games/zbl/rules/matching.js');

const DRIVE = {
  q: 'Algo que se maneja',
  a: [
    { t: 'Coche', p: 42, v: ['carro', 'automóvil', 'auto', 'camioneta', 'vehículo'] },
    { t: 'Moto', p: 25, v: ['motocicleta', 'motoneta', 'scooter', 'cuatrimoto'] },
    { t: 'Bicicleta', p: 15, v: ['bici', 'cicla', 'bicicleta de montaña'] },
    { t: 'Camión', p: 8, v: ['tráiler', 'autobús', 'camión de carga', 'pesero', 'microbús'] },
    { t: 'Tractor', p: 5, v: ['maquinaria', 'montacargas', 'grúa', 'excavadora'] },
  ],
};
const COCHE = 0, MOTO = 1, BICI = 2, CAMION = 3, TRACTOR = 4;

function s(v, g, kind, score) {
  return { g, v, kind, score };
}

test('suggestions and strong match for typed texts against one question', () => {
  const cases = [
    ['Los Carros', [s('carro', COCHE, 'exact', 0.001)], COCHE],
    ['carr', [s('carro', COCHE, 'fuzzy', 1.101)], COCHE],
    ['Automovil', [s('automóvil', COCHE, 'exact', 0.001)], COCHE],
    ['camionta', [s('camioneta', COCHE, 'fuzzy', 1.101), s('Camión', CAMION, 'fuzzy', 1.2)], COCHE],
    ['camion', [
      s('Camión', CAMION, 'exact', 0),
      s('camioneta', COCHE, 'prefix', 2.031),
      s('camión de carga', CAMION, 'prefix', 2.091),
    ], CAMION],
    ['moto', [s('Moto', MOTO, 'exact', 0), s('motoneta', MOTO, 'prefix', 2.041)], MOTO],
    ['mo', [
      s('Moto', MOTO, 'prefix', 2.02),
      s('motoneta', MOTO, 'prefix', 2.061),
      s('montacargas', TRACTOR, 'prefix', 2.081),
    ], null],
    ['bic', [s('bici', BICI, 'prefix', 2.011), s('Bicicleta', BICI, 'prefix', 2.06)], null],
    ['x', [], null],
    // Nothing left after normalising.
    ['¿¡ ... !?', [], null],
    ['   ', [], null],
    // Three characters allow no typo, only a completion.
    ['aut', [
      s('auto', COCHE, 'prefix', 2.011),
      s('autobús', CAMION, 'prefix', 2.031),
      s('automóvil', COCHE, 'prefix', 2.061),
    ], null],
  ];
  // The same question as it ships in the built-in Fast Money bank.
  const builtin = DEFAULT_FM_BANK[0].qs.find((q) => q.q === DRIVE.q);
  assert.deepStrictEqual(plain(builtin), DRIVE);
  for (const [typed, want, strong] of cases) {
    assert.deepStrictEqual(plain(fmSuggest(builtin, typed, 6)), want, typed);
    const got = fmStrong(builtin, typed);
    assert.equal(got ? got.g : null, strong, 'strong: ' + typed);
  }
});

test('the error allowance grows with the length of the typed text', () => {
  const q = { q: '', a: [{ t: 'abcdefg', p: 1, v: [] }, { t: 'abcdefghij', p: 1, v: [] }] };
  // 7 characters: one error.
  assert.deepStrictEqual(plain(fmSuggest(q, 'abcdefx')), [s('abcdefg', 0, 'fuzzy', 1.1)]);
  assert.deepStrictEqual(plain(fmSuggest(q, 'abcdexx')), []);
  // 8 characters: two errors, against either form.
  assert.deepStrictEqual(plain(fmSuggest(q, 'abcdefgh')), [
    s('abcdefg', 0, 'fuzzy', 1.1),
    s('abcdefghij', 1, 'fuzzy', 1.2),
  ]);
  // camionta reaches Camión at distance 2 (eight characters).
  assert.deepStrictEqual(plain(fmSuggest(DRIVE, 'camionta')[1]), s('Camión', CAMION, 'fuzzy', 1.2));
});

test('ties: survey text before variants, earlier answer first, then form order', () => {
  const q = {
    q: '',
    a: [
      { t: 'Perro', p: 30, v: ['gato'] },
      { t: 'Gato', p: 20, v: ['perro'] },
      { t: 'Pez', p: 10, v: ['pecera', 'pecesito'] },
      { t: 'Pecado', p: 5, v: [] },
    ],
  };
  assert.deepStrictEqual(plain(fmSuggest(q, 'gato')), [
    s('Gato', 1, 'exact', 0),
    s('gato', 0, 'exact', 0.001),
  ]);
  // pecera (variant) and Pecado (survey text) are both three letters longer.
  assert.deepStrictEqual(plain(fmSuggest(q, 'pec')), [
    s('Pecado', 3, 'prefix', 2.03),
    s('pecera', 2, 'prefix', 2.031),
    s('pecesito', 2, 'prefix', 2.051),
  ]);
  const twins = { q: '', a: [{ t: 'Casa', p: 9, v: [] }, { t: 'casas', p: 5, v: [] }] };
  assert.deepStrictEqual(plain(fmSuggest(twins, 'la casa')).map((x) => x.g), [0, 1]);
});

test('the list holds at most two per answer and at most the maximum count', () => {
  const q = {
    q: '',
    a: Array.from({ length: 8 }, (_, g) => ({
      t: 'pa' + 'x'.repeat(g + 1),
      p: 10 - g,
      v: ['pa' + 'y'.repeat(g + 1), 'pa' + 'z'.repeat(g + 1), 'pa' + 'w'.repeat(g + 1)],
    })),
  };
  const six = fmSuggest(q, 'pa');
  assert.equal(six.length, 6);
  assert.deepStrictEqual(plain(six).map((x) => x.g), [0, 0, 1, 1, 2, 2]);
  assert.equal(fmSuggest(q, 'pa', 0).length, 6);
  assert.equal(fmSuggest(q, 'pa', 3).length, 3);
  assert.equal(fmSuggest(q, 'pa', 100).length, 16);
  assert.deepStrictEqual(plain(fmSuggest(q, 'pa', 1)), [s('pax', 0, 'prefix', 2.01)]);
});

test('a later word of a form matches from three characters and ranks after start matches', () => {
  const q = {
    q: '',
    a: [
      { t: 'Ver el celular', p: 8, v: ['redes sociales'] },
      { t: 'Cel' + 'x'.repeat(48), p: 2, v: [] },
    ],
  };
  assert.deepStrictEqual(plain(fmSuggest(q, 'cel')), [
    s('Cel' + 'x'.repeat(48), 1, 'prefix', 2.48),
    s('Ver el celular', 0, 'prefix', 2.5),
  ]);
  assert.deepStrictEqual(plain(fmSuggest(q, 'ce')).map((x) => x.g), [1]);
  assert.deepStrictEqual(plain(fmSuggest(q, 'soci')), [s('redes sociales', 0, 'prefix', 2.501)]);
  // Only a completion: no strong match even as the only suggestion.
  assert.equal(fmStrong(q, 'cel'), null);
});

test('no question or a malformed one gives no suggestions', () => {
  for (const q of [null, undefined, {}, { a: null }]) {
    assert.deepStrictEqual(plain(fmSuggest(q, 'coche')), []);
    assert.equal(fmStrong(q, 'coche'), null);
  }
  const odd = { a: [{ t: 'Coche', p: 1 }, null, { t: null, p: 2, v: [null, 7, 'auto'] }] };
  assert.deepStrictEqual(plain(fmSuggest(odd, 'auto')), [s('auto', 2, 'exact', 0.001)]);
});

test('edit distance with two rows equals the full table', () => {
  function full(a, b) {
    const d = Array.from({ length: a.length + 1 }, (_, i) => [i, ...Array(b.length).fill(0)]);
    for (let j = 0; j <= b.length; j++) d[0][j] = j;
    for (let i = 1; i <= a.length; i++) {
      for (let j = 1; j <= b.length; j++) {
        d[i][j] = Math.min(d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] === b[j - 1] ? 0 : 1));
      }
    }
    return d[a.length][b.length];
  }
  let seed = 7;
  const rnd = (n) => { seed = (seed * 1103515245 + 12345) >>> 0; return (seed >>> 16) % n; };
  const word = () => Array.from({ length: rnd(9) }, () => 'ab c'[rnd(4)]).join('');
  for (let k = 0; k < 2000; k++) {
    const a = word(), b = word();
    assert.equal(editDistance(a, b), full(a, b), JSON.stringify([a, b]));
  }
  assert.equal(editDistance('kitten', 'sitting'), 3);
});
