'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { memoryStorage, plain } = require('./helpers/load');
const {
  FM_MAX_VARIANTS, FM_MIN_VARIANTS, FM_QUESTIONS, MAX_ANSWERS, clearBank, clearFmBank, editFmQuestion, editRound,
  fmNorm, fmParseVariants, loadBank, loadFmBank, saveBank, saveFmBank, validBank, validFmBank,
} = require('../../games/zbl/banks/banks.js');
const { DEFAULT_BANK, DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');

// The page's store for the calls that follow.
function useStore(initial = {}, opts) {
  globalThis.localStorage = memoryStorage(initial, opts);
}

test('limits', () => {
  assert.equal(MAX_ANSWERS, 8);
  assert.equal(FM_QUESTIONS, 5);
  assert.equal(FM_MIN_VARIANTS, 3);
  assert.equal(FM_MAX_VARIANTS, 10);
});

test('the built-in game bank: three games of four questions, 4 to 6 answers, most points first', () => {
  const bank = plain(DEFAULT_BANK);
  assert.deepEqual(bank.map((g) => g.name), ['Juego 1', 'Juego 2', 'Juego 3']);
  for (const g of bank) {
    assert.equal(g.rounds.length, 4);
    for (const q of g.rounds) {
      assert.equal(typeof q.q, 'string');
      assert.ok(q.a.length >= 4 && q.a.length <= 6, q.q);
      for (const [t, p] of q.a) assert.ok(typeof t === 'string' && t && Number.isInteger(p));
      const pts = q.a.map((a) => a[1]);
      assert.deepEqual(pts, [...pts].sort((x, y) => y - x), q.q);
    }
  }
  assert.ok(validBank(bank));
  assert.deepEqual(bank[0].rounds[0], {
    q: '¿Algo que la gente hace por la mañana?',
    a: [['Desayunar', 50], ['Bañarse', 40], ['Cepillarse los dientes', 30], ['Ver el celular', 20]],
  });
  assert.deepEqual(bank[1].rounds[3].a, [['Corta / Minifalda', 21], ['Larga', 15], ['Tableada / Plisada', 13],
    ['Recta / Ajustada', 11], ['Circular / Holgada', 7], ['Escolar', 5]]);
  assert.deepEqual(bank[2].rounds[0].a.map((a) => a[1]), [24, 16, 12, 10, 6]);
  assert.match(bank[2].rounds[0].q, /canción/);
  assert.deepEqual(bank[2].rounds[3].a[5], ['No levantar el plato', 4]);
});

test('the built-in Fast Money bank: one set of five questions with five answers and variants', () => {
  const fm = plain(DEFAULT_FM_BANK);
  assert.equal(fm.length, 1);
  assert.equal(fm[0].name, 'Juego 1');
  assert.deepEqual(fm[0].qs.map((q) => q.q), ['Algo que llevas a la playa', 'Algo que se maneja',
    'Una fruta de color amarillo', 'Algo que haces antes de dormir', 'Un animal que vive en la granja']);
  for (const q of fm[0].qs) {
    assert.equal(q.a.length, 5);
    for (const a of q.a) assert.ok(a.v.length >= 3 && a.v.length <= 10, a.t);
  }
  assert.deepEqual(fm[0].qs[1].a[0], { t: 'Coche', p: 42, v: ['carro', 'automóvil', 'auto', 'camioneta', 'vehículo'] });
  assert.deepEqual(fm[0].qs[4].a[4], { t: 'Borrego', p: 6, v: ['oveja', 'cordero', 'cabra', 'chivo'] });
  assert.ok(validFmBank(fm));
});

test('built-in data cannot be changed and is handed out as deep copies', () => {
  useStore();
  assert.throws(() => { DEFAULT_BANK[0].rounds[0].a[0][1] = 99; });
  assert.throws(() => { DEFAULT_FM_BANK[0].qs.pop(); });
  const a = loadBank();
  const b = loadBank();
  assert.equal(a.custom, false);
  assert.notEqual(a.bank, DEFAULT_BANK);
  a.bank[0].name = 'changed';
  a.bank[0].rounds[0].a[0][1] = 1;
  assert.equal(b.bank[0].name, 'Juego 1');
  assert.equal(DEFAULT_BANK[0].rounds[0].a[0][1], 50);
  const f = loadFmBank();
  assert.equal(f.custom, false);
  f.bank[0].qs[0].a[0].v.push('x');
  assert.equal(DEFAULT_FM_BANK[0].qs[0].a[0].v.length, 5);
});

const GOOD = [{ name: 'Mío', rounds: [{ q: '¿Qué?', a: [['Sí', 10]] }] }];
const GOOD_FM = [{ name: 'Set', qs: [{ q: '¿Qué?', a: [{ t: 'Sí', p: 10, v: [] }] }] }];

const BANK_CASES = [
  // [stored value, accepted]
  [GOOD, true],
  [[{ rounds: [{ q: '', a: [['anything', 0]] }] }], true],
  [[{ rounds: [{ q: '', a: ['anything'] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: [['a', 5], ['b', -2.5]] }] }, { rounds: [{ q: 'r', a: [['', 0]] }] }], true],
  [[{ name: 'x', rounds: [{ q: 'q', a: [['a', 5], null] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: [[]] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: [['a']] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: [['a', '5']] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: [[5, 5]] }] }], false],
  [[], false],
  [{}, false],
  [null, false],
  ['text', false],
  [[null], false],
  [[{ name: 'x' }], false],
  [[{ name: 'x', rounds: [] }], false],
  [[{ name: 'x', rounds: {} }], false],
  [[{ name: 'x', rounds: [null] }], false],
  [[{ name: 'x', rounds: [{ a: [['a', 1]] }] }], false],
  [[{ name: 'x', rounds: [{ q: 5, a: [['a', 1]] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: [] }] }], false],
  [[{ name: 'x', rounds: [{ q: 'q', a: 'a' }] }], false],
  [[GOOD[0], { name: 'bad', rounds: [] }], false],
];

for (const [stored, accepted] of BANK_CASES) {
  test(`stored game bank ${JSON.stringify(stored).slice(0, 60)} is ${accepted ? 'accepted' : 'refused'}`, () => {
    useStore({ 'zbl.bank': JSON.stringify(stored) });
    assert.equal(validBank(stored), accepted);
    const info = plain(loadBank());
    assert.equal(info.custom, accepted);
    assert.deepEqual(info.bank, accepted ? stored : plain(DEFAULT_BANK));
  });
}

const FM_CASES = [
  [GOOD_FM, true],
  [[{ qs: [{ q: 'q', a: [{ t: '', p: -3.5, v: ['x', 5] }] }] }], true],
  [[], false],
  [{}, false],
  [[{ name: 'x', qs: [] }], false],
  [[{ name: 'x', rounds: GOOD[0].rounds }], false],
  [[{ name: 'x', qs: [{ q: 'q', a: [] }] }], false],
  [[{ name: 'x', qs: [{ q: 'q', a: [['Sí', 10]] }] }], false],
  [[{ name: 'x', qs: [{ q: 'q', a: [{ t: 'Sí', p: '10', v: [] }] }] }], false],
  [[{ name: 'x', qs: [{ q: 'q', a: [{ t: 'Sí', p: 10 }] }] }], false],
  [[{ name: 'x', qs: [{ q: 'q', a: [{ t: 'Sí', p: 10, v: 'a/b' }] }] }], false],
  [[{ name: 'x', qs: [{ q: 'q', a: [{ t: 1, p: 10, v: [] }] }] }], false],
  [[{ name: 'x', qs: [{ q: null, a: [{ t: 'Sí', p: 10, v: [] }] }] }], false],
];

for (const [stored, accepted] of FM_CASES) {
  test(`stored Fast Money bank ${JSON.stringify(stored).slice(0, 60)} is ${accepted ? 'accepted' : 'refused'}`, () => {
    useStore({ 'zbl.fmbank': JSON.stringify(stored) });
    assert.equal(validFmBank(stored), accepted);
    const info = plain(loadFmBank());
    assert.equal(info.custom, accepted);
    assert.deepEqual(info.bank, accepted ? stored : plain(DEFAULT_FM_BANK));
  });
}

test('a Fast Money answer with points that overflow to infinity is refused', () => {
  const raw = '[{"name":"x","qs":[{"q":"q","a":[{"t":"a","p":1e400,"v":[]}]}]}]';
  useStore({ 'zbl.fmbank': raw });
  assert.equal(loadFmBank().custom, false);
});

test('stored text that does not parse gives the built-in bank and stays untouched', () => {
  const store = memoryStorage({ 'zbl.bank': '[{"name":', 'zbl.fmbank': 'garbage' });
  globalThis.localStorage = store;
  assert.equal(loadBank().custom, false);
  assert.equal(loadFmBank().custom, false);
  assert.equal(store.getItem('zbl.bank'), '[{"name":');
  assert.equal(store.getItem('zbl.fmbank'), 'garbage');
});

test('an unreadable store gives the built-in banks', () => {
  const store = memoryStorage();
  store.getItem = () => { throw new Error('SecurityError'); };
  globalThis.localStorage = store;
  assert.equal(loadBank().custom, false);
  assert.equal(loadFmBank().custom, false);
  globalThis.localStorage = undefined;
  assert.equal(loadBank().custom, false);
  assert.equal(saveBank(GOOD), false);
  assert.doesNotThrow(() => clearFmBank());
});

test('save, load and clear both banks', () => {
  const store = memoryStorage();
  globalThis.localStorage = store;
  assert.equal(saveBank(GOOD), true);
  assert.equal(saveFmBank(GOOD_FM), true);
  assert.equal(store.getItem('zbl.bank'), JSON.stringify(GOOD));
  assert.deepEqual(plain(loadBank()), { bank: GOOD, custom: true });
  assert.deepEqual(plain(loadFmBank()), { bank: GOOD_FM, custom: true });
  clearBank();
  assert.equal(store.getItem('zbl.bank'), null);
  assert.equal(loadBank().custom, false);
  assert.equal(loadFmBank().custom, true);
  clearFmBank();
  assert.equal(loadFmBank().custom, false);
});

test('a store that refuses writes makes the save functions return false', () => {
  const store = memoryStorage({ 'zbl.bank': JSON.stringify(GOOD) }, { failWrites: true });
  globalThis.localStorage = store;
  assert.equal(saveBank(DEFAULT_BANK), false);
  assert.equal(saveFmBank(DEFAULT_FM_BANK), false);
  assert.doesNotThrow(() => clearBank());
  assert.doesNotThrow(() => clearFmBank());
  assert.deepEqual(plain(loadBank()).bank, GOOD);
});

const NORM = [
  ['¿La Bicicleta?', 'bicicleta'],
  ['Los Carros', 'carro'],
  ['Árbol  de   Navidad', 'arbol de navidad'],
  ['Ñandú', 'nandu'],
  ['El', 'el'],
  ['tres', 'tre'],
  ['Lavarse los dientes', 'lavarse los diente'],
  ['autobuses', 'autobuse'],
  ['', ''],
  [undefined, ''],
  [null, ''],
  ['  ¡¿...!?  ', ''],
  ['El la los perros', 'perro'],
  ['la la', 'la'],
  ['Mis  Cosas', 'cosa'],
  ['unos', 'uno'],
  ['Pingüino', 'pinguino'],
  ['Camión-de carga', 'camion de carga'],
  ['gas', 'gas'],
  ['Bus 100s', 'bus 100'],
  ['Straße', 'stra e'],
  ['ÉL ES', 'es'],
  [42, '42'],
];

for (const [input, out] of NORM) {
  test(`fmNorm(${JSON.stringify(input)}) is ${JSON.stringify(out)}`, () => {
    assert.equal(fmNorm(input), out);
  });
}

const VARIANTS = [
  // [answer, variant text, variants, warnings]
  ['Coche', 'carro / Carro / coche / autos / auto', ['carro', 'autos'],
    ['tiene 2 variante(s); se recomiendan al menos 3.']],
  ['Coche', 'carro|auto /  camioneta   grande ', ['carro', 'auto', 'camioneta grande'], []],
  ['Coche', '', [], ['tiene 0 variante(s); se recomiendan al menos 3.']],
  ['Coche', undefined, [], ['tiene 0 variante(s); se recomiendan al menos 3.']],
  ['Coche', ' / | ///', [], ['tiene 0 variante(s); se recomiendan al menos 3.']],
  ['Coche', 'Los Coches / el coche / carros / carro / auto', ['carros', 'auto'],
    ['tiene 2 variante(s); se recomiendan al menos 3.']],
  ['x', 'a/b/c/d/e/f/g/h/i/j/k/l', ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'],
    ['tiene 12 variantes; se usan las primeras 10.']],
  ['x', 'a/b/c/d/e/f/g/h/i/j', ['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'], []],
  ['x', ['uno', 'dos', 'tres'], ['uno', 'dos', 'tres'], []],
];

for (const [answer, text, v, warnings] of VARIANTS) {
  test(`fmParseVariants(${JSON.stringify(answer)}, ${JSON.stringify(text)})`, () => {
    assert.deepEqual(plain(fmParseVariants(answer, text)), { v, warnings });
  });
}

const row = (t, p, v) => ({ t, p, v });

const EDIT_ERRORS = [
  // [data, live, message]
  [{ q: '  ', a: [row('a', '1')] }, undefined, 'Escribe la pregunta.'],
  [{ a: [row('a', '1')] }, undefined, 'Escribe la pregunta.'],
  [undefined, undefined, 'Escribe la pregunta.'],
  [{ q: 'Q', a: [] }, undefined, 'La pregunta necesita al menos una respuesta.'],
  [{ q: 'Q' }, undefined, 'La pregunta necesita al menos una respuesta.'],
  [{ q: 'Q', a: Array.from({ length: 9 }, (_, i) => row('r' + i, '1')) }, undefined, 'Máximo 8 respuestas por pregunta.'],
  [{ q: 'Q', a: [row('a', '3'), row('b', '2')] }, { count: 3, locked: [null, null, null] },
    'La pregunta está en juego: no se pueden agregar ni quitar respuestas ahora.'],
  [{ q: 'Q', a: [row('a', '3'), row('  ', '2')] }, undefined, 'Respuesta 2: falta el texto.'],
  [{ q: 'Q', a: [row('a', '3'), row('b')] }, undefined, 'Respuesta 2: los puntos deben ser un número entero (0 o más).'],
  [{ q: 'Q', a: [row('a', '-3')] }, undefined, 'Respuesta 1: los puntos deben ser un número entero (0 o más).'],
  [{ q: 'Q', a: [row('a', '2.5')] }, undefined, 'Respuesta 1: los puntos deben ser un número entero (0 o más).'],
  [{ q: 'Q', a: [row('a', '1 0')] }, undefined, 'Respuesta 1: los puntos deben ser un número entero (0 o más).'],
  [{ q: 'Q', a: [row('a', 'x'), row('', '1')] }, undefined, 'Respuesta 1: los puntos deben ser un número entero (0 o más).'],
  [{ q: 'Q', a: [row('', 'x')] }, undefined, 'Respuesta 1: falta el texto.'],
];

for (const [data, live, message] of EDIT_ERRORS) {
  test(`editRound and editFmQuestion refuse: ${message}`, () => {
    assert.deepEqual(plain(editRound(data, live)), { ok: false, error: message });
    assert.deepEqual(plain(editFmQuestion(data, live)), { ok: false, error: message });
  });
}

test('a locked answer of a question in play keeps its points', () => {
  const live = { count: 3, locked: [null, 30, null] };
  const data = { q: 'Q', a: [row('Uno', '40'), row(' Dos  bis ', '35'), row('Tres', '10')] };
  assert.deepEqual(plain(editRound(data, live)), {
    ok: false,
    error: 'Respuesta 2 («Dos bis»): ya salió en pantalla; sus puntos no se pueden cambiar.',
  });
  assert.deepEqual(plain(editFmQuestion(data, live)), {
    ok: false,
    error: 'Respuesta 2 («Dos bis»): ya se capturó en este Dinero rápido; sus puntos no se pueden cambiar.',
  });
  data.a[1].p = ' 30 ';
  assert.deepEqual(plain(editRound(data, live)), { ok: true, q: { q: 'Q', a: [['Uno', 40], ['Dos bis', 30], ['Tres', 10]] } });
});

test('a question in play keeps its board order', () => {
  const live = { count: 3, locked: [null, null, null] };
  const data = { q: 'Q', a: [row('Uno', '30'), row('Dos', '20'), row('Tres', '25')] };
  assert.deepEqual(plain(editRound(data, live)), {
    ok: false,
    error: 'La pregunta está en juego: el orden del tablero no puede cambiar (la respuesta 3 no puede valer más que la 2).',
  });
  data.a[2].p = '20';
  assert.deepEqual(plain(editRound(data, live)), { ok: true, q: { q: 'Q', a: [['Uno', 30], ['Dos', 20], ['Tres', 20]] } });
  // Fast Money in play keeps the entered order without checking it.
  data.a[2].p = '25';
  assert.deepEqual(plain(editFmQuestion(data, live)).q.a.map((a) => a.p), [30, 20, 25]);
});

test('editing a question in play: a changed answer text is accepted', () => {
  const live = { count: 2, locked: [50, null] };
  const data = { q: ' ¿Algo   nuevo? ', a: [row('Desayunar bien', '50'), row('Bañarse', '45')] };
  assert.deepEqual(plain(editRound(data, live)), {
    ok: true, q: { q: '¿Algo nuevo?', a: [['Desayunar bien', 50], ['Bañarse', 45]] },
  });
});

test('a question not in play is stored sorted by points, equal points keeping their order', () => {
  const data = { q: 'Q', a: [row('diez', '10'), row('treinta', '30'), row('veinte', 20), row('otro veinte', '020')] };
  assert.deepEqual(plain(editRound(data)), {
    ok: true, q: { q: 'Q', a: [['treinta', 30], ['veinte', 20], ['otro veinte', 20], ['diez', 10]] },
  });
  assert.deepEqual(plain(editRound({ q: 'Q', a: [['a', '1'], ['b', '2']] }, null)), {
    ok: true, q: { q: 'Q', a: [['b', 2], ['a', 1]] },
  });
});

test('editFmQuestion parses variants, prefixes their warnings and sorts when not in play', () => {
  const data = {
    q: 'Algo que se maneja',
    a: [
      row('Moto', '25', 'motocicleta / motoneta / scooter'),
      row('Coche', '42', 'carro / Carro / coche / autos / auto'),
      row('Tractor', '5'),
    ],
  };
  assert.deepEqual(plain(editFmQuestion(data)), {
    ok: true,
    q: {
      q: 'Algo que se maneja',
      a: [
        { t: 'Coche', p: 42, v: ['carro', 'autos'] },
        { t: 'Moto', p: 25, v: ['motocicleta', 'motoneta', 'scooter'] },
        { t: 'Tractor', p: 5, v: [] },
      ],
    },
    warnings: [
      '«Coche»: tiene 2 variante(s); se recomiendan al menos 3.',
      '«Tractor»: tiene 0 variante(s); se recomiendan al menos 3.',
    ],
  });
});

test('edited points beyond the exact integer range are kept at the largest exact integer', () => {
  const big = '9'.repeat(30);
  assert.deepEqual(plain(editRound({ q: 'Q', a: [row('a', big), row('b', '5')] })).q.a,
    [['a', Number.MAX_SAFE_INTEGER], ['b', 5]]);
  assert.equal(plain(editFmQuestion({ q: 'Q', a: [row('a', big)] })).q.a[0].p, Number.MAX_SAFE_INTEGER);
  // Shown on the board with capped points, the answer can be saved again unchanged.
  const live = { count: 1, locked: [Number.MAX_SAFE_INTEGER] };
  assert.equal(editRound({ q: 'Q', a: [row('a', '1' + '0'.repeat(20))] }, live).ok, true);
});

test('validation stops at the first failing check', () => {
  // Text missing in row 1 comes before bad points in row 2.
  const data = { q: 'Q', a: [row('', '1'), row('b', 'x')] };
  assert.equal(editRound(data).error, 'Respuesta 1: falta el texto.');
  // The count check comes before the rows.
  assert.equal(editRound(data, { count: 1, locked: [null] }).error,
    'La pregunta está en juego: no se pueden agregar ni quitar respuestas ahora.');
});
