'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { plain, withoutTextDecoder, ROOT } = require('./helpers/load');
const { fmNorm } = require('../../games/zbl/banks/banks.js');
const { DEFAULT_BANK, DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');
const {
  bankToCSV, decodeCSV, fmBankToCSV, parseBankCSV, parseFmCSV, readCSVRows,
} = require('../../games/zbl/banks/csv.js');

// The written-out UTF-8 decoder is the one under test here.
withoutTextDecoder(() => decodeCSV(new Uint8Array(1)));
const FIXTURES = path.join(ROOT, 'tests/fixtures/csv');

function fixture(name) {
  return decodeCSV(new Uint8Array(fs.readFileSync(path.join(FIXTURES, name))));
}

const H = 'Juego,Ronda,Pregunta,Respuesta,Puntos\n';
const FH = 'Juego,Número,Pregunta,Respuesta,Puntos,Variantes\n';
const V3 = 'uno / dos / tres';

test('decoding: strict UTF-8, otherwise Windows-1252', () => {
  const cases = [
    [[0x42, 0x61, 0xC3, 0xB1, 0x61, 0x72], 'Bañar'],
    [[0x42, 0x61, 0xF1, 0x61, 0x72], 'Bañar'],
    // The BOM is left for the row reader to remove.
    [[0xEF, 0xBB, 0xBF, 0x41], '\uFEFFA'],
    // Overlong, surrogate and beyond U+10FFFF forms are not UTF-8.
    [[0xC0, 0xAF], 'À¯'],
    [[0xED, 0xA0, 0x80], 'í\u00A0€'],
    [[0xF4, 0x90, 0x80, 0x80], 'ô\u0090€€'],
    // A truncated sequence at the end.
    [[0x41, 0xE2, 0x82], 'Aâ‚'],
    [[0xF0, 0x9F, 0x98, 0x80], '😀'],
    [Array.from({ length: 32 }, (_, k) => 0x80 + k),
      '€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ'],
    [[], ''],
  ];
  for (const [bytes, want] of cases) {
    assert.equal(decodeCSV(new Uint8Array(bytes)), want, JSON.stringify(bytes));
  }
  // An ArrayBuffer, as a browser file gives it, and a view into a larger buffer.
  assert.equal(decodeCSV(new Uint8Array([0x43, 0xC3, 0xA9]).buffer), 'Cé');
  assert.equal(decodeCSV(new Uint8Array([0xFF, 0x61, 0x62, 0xFF]).subarray(1, 3)), 'ab');
});

test('decoding agrees with the platform decoders on random bytes', () => {
  // Node's windows-1252 decoder reads 0x80–0x9F as Latin-1, so the fallback
  // is compared with Latin-1 outside that range (the range itself is above).
  const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
  const latin1 = new TextDecoder('latin1');
  let seed = 42;
  const rnd = (n) => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return seed % n; };
  const pieces = [[0xC3, 0xB1], [0xE2, 0x82, 0xAC], [0xF0, 0x9F, 0x98, 0x80], [0xED, 0x9F, 0xBF], [0x61], [0x0A]];
  for (let k = 0; k < 3000; k++) {
    const bytes = [];
    const len = rnd(12);
    for (let i = 0; i < len; i++) {
      if (rnd(3) === 0) bytes.push(rnd(256));
      else bytes.push(...pieces[rnd(pieces.length)]);
    }
    const u8 = new Uint8Array(bytes);
    const got = decodeCSV(u8);
    let want;
    try {
      want = utf8.decode(u8);
    } catch {
      const high = (b) => b >= 0x80 && b <= 0x9F;
      want = [...latin1.decode(u8)].map((c, i) => (high(bytes[i]) ? got[i] : c)).join('');
      assert.equal(got.length, bytes.length);
    }
    assert.equal(got, want, JSON.stringify(bytes));
  }
});

test('reading rows: separator, quotes, line ends and blank rows', () => {
  const cases = [
    ['a,b;c\td\n', [['a', 'b;c\td']]],
    ['a;b;c,d\n', [['a', 'b', 'c,d']]],
    ['a\tb\tc;d,e\n', [['a', 'b', 'c;d,e']]],
    // Ties go to the comma, then the semicolon.
    ['a,b;c\n', [['a', 'b;c']]],
    ['a;b\tc\n', [['a', 'b\tc']]],
    ['only\n', [['only']]],
    ['\uFEFFa;b\r\nc;d', [['a', 'b'], ['c', 'd']]],
    ['a\rb\r\n\r\nc\n\n', [['a'], ['b'], ['c']]],
    ['"a,b","c""d"\n', [['a,b', 'c"d']]],
    ['x"y,z"w,v', [['xy,zw', 'v']]],
    ['"line\r\nbreak",2\n', [['line\r\nbreak', '2']]],
    ['"open, never closed\nstill', [['open, never closed\nstill']]],
    ['a,\n', [['a', '']]],
    [' , ,\n\t,\n;,\nx', [[';', ''], ['x']]],
    ['""\n"",""\n', []],
  ];
  for (const [text, want] of cases) {
    assert.deepStrictEqual(plain(readCSVRows(text)), want, JSON.stringify(text));
  }
});

test('game files from the fixtures', () => {
  const morning = [{
    name: 'Mañana',
    rounds: [
      {
        q: '¿Algo que la gente hace por la mañana?',
        a: [['Desayunar', 50], ['Bañarse', 40], ['Cepillarse los dientes', 30]],
      },
      { q: 'Algo que llevas cuando viajas', a: [['Maleta', 50], ['Pasaporte', 45]] },
    ],
  }];
  const cases = [
    ['utf8-bom.csv', morning, []],
    ['windows-1252.csv', morning, []],
    ['semicolon.csv', [{
      name: 'Final',
      rounds: [{ q: 'Algo que cuesta mucho', a: [['Una boda, con mariachi', 1500], ['Una casa', 1000], ['Un coche', 250]] }],
    }], []],
    ['tab.csv', [{ name: 'Tabla', rounds: [{ q: 'Color del cielo', a: [['Azul', 60], ['Gris, nublado', 30]] }] }], []],
    ['quoted.csv', [{
      name: 'Juego "A"',
      rounds: [{ q: 'Dice: "hola, ¿qué tal?" en dos líneas', a: [['Sí, "claro"', 30], ['Otra respuesta', 20]] }],
    }], []],
    ['reordered-header.csv', [{ name: 'Mascotas', rounds: [{ q: 'Una mascota', a: [['Gato', 20], ['Perro', 10]] }] }], []],
    ['no-header.csv', [{ name: 'Sin encabezado', rounds: [{ q: 'Una fruta', a: [['Manzana', 40], ['Pera', 20]] }] }], []],
    ['ten-answers.csv', [{
      name: 'Muchas',
      rounds: [{
        q: 'Un número',
        a: [['R2', 50], ['R5', 45], ['R8', 40], ['R10', 35], ['R3', 30], ['R9', 25], ['R6', 20], ['R7', 15]],
      }],
    }], ['Muchas, ronda 1: tiene 10 respuestas; se usan las 8 con más puntos.']],
    ['numbers-10-2-1.csv', [{
      name: 'Orden',
      rounds: [{ q: 'Primera', a: [['P', 1]] }, { q: 'Segunda', a: [['S', 1]] }, { q: 'Décima', a: [['D', 1]] }],
    }], []],
  ];
  for (const [name, bank, warnings] of cases) {
    assert.deepStrictEqual(plain(parseBankCSV(fixture(name))), { ok: true, bank, warnings }, name);
  }
});

test('Fast Money files from the fixtures', () => {
  const want = {
    ok: true,
    bank: [{
      name: 'Verano',
      qs: [
        {
          q: 'Algo que llevas a la playa',
          a: [
            { t: 'Bloqueador', p: 38, v: ['protector solar', 'bronceador', 'crema'] },
            { t: 'Toalla', p: 24, v: ['toalla de playa', 'manta', 'sábana'] },
          ],
        },
        {
          q: 'Algo que se maneja',
          a: [
            { t: 'Coche', p: 42, v: ['carro', 'autos'] },
            { t: 'Moto', p: 25, v: ['motocicleta', 'motoneta', 'scooter'] },
          ],
        },
      ],
    }],
    warnings: [
      'Verano, pregunta 2, "Coche": tiene 2 variante(s); se recomiendan al menos 3.',
      'Verano: tiene 2 pregunta(s); lo normal son 5.',
    ],
  };
  for (const name of ['fm-utf8-bom.csv', 'fm-windows-1252.csv']) {
    assert.deepStrictEqual(plain(parseFmCSV(fixture(name))), want, name);
  }
});

test('game file errors stop the import with their message', () => {
  const cases = [
    ['', 'El archivo está vacío.'],
    [' , ,\r\n\r\n\t,,\n', 'El archivo está vacío.'],
    [H, 'No se encontró ninguna pregunta válida.'],
    [H + 'J,1,,Sin pregunta,5\nJ,2,Sin respuestas,,\n', 'No se encontró ninguna pregunta válida.'],
    [H + ',1,P,R,5\n', 'Fila 2: falta el nombre del juego.'],
    [H + 'J,,P,R,5\n', 'Fila 2: falta el número de ronda.'],
    [H + 'J,1,P,Uno,5\nJ,1,,Dos,cinco\n', 'Fila 3: los puntos de "Dos" no son un número.'],
    [H + 'J,1,P,Uno,\n', 'Fila 2: los puntos de "Uno" no son un número.'],
    [H + 'J,1,P,  Muy   largo ,--5\n', 'Fila 2: los puntos de "Muy largo" no son un número.'],
    [H + 'J,1,P,Enorme,' + '9'.repeat(30) + '\n', 'Fila 2: los puntos de "Enorme" no son un número.'],
    // Missing game comes before a missing number.
    [H + ',,P,R,x\n', 'Fila 2: falta el nombre del juego.'],
    // The row number is the row of the file: blank rows and a missing header count as rows.
    [H + 'J,1,P,R,5\n,,,,\nJ,1,P,S,x\n', 'Fila 4: los puntos de "S" no son un número.'],
    ['J,1,P,R,x\n', 'Fila 1: los puntos de "R" no son un número.'],
    [H + 'J,1,"P\nen dos líneas",R,5\n,,,S,x\n', 'Fila 3: los puntos de "S" no son un número.'],
  ];
  for (const [text, error] of cases) {
    assert.deepStrictEqual(plain(parseBankCSV(text)), { ok: false, error }, JSON.stringify(text));
  }
});

test('a file that is not a CSV of questions says so, where its rows would give row messages', () => {
  const NOT = 'El archivo no parece un CSV de preguntas: guárdalo desde la hoja de cálculo como «CSV» y vuelve a importarlo.';
  // the start of a PNG picture, of a spreadsheet's own format (a zip), plain text
  const png = Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0x0d, 0x49, 0x48, 0x44, 0x52, 0, 0, 1, 0]);
  const zip = Uint8Array.from([0x50, 0x4b, 0x03, 0x04, 0x14, 0, 0x06, 0, 0x08, 0, 0, 0, 0x21, 0]);
  const cases = [
    [decodeCSV(png), NOT],
    [decodeCSV(zip), NOT],
    ['Querido diario:\nhoy jugamos Zumbalo.\n', NOT],
    ['\uFEFF\r\n  \r\nsolo una columna\n', NOT],
    ['J\u0001\u0002\u0003\u0004,1,P,R,5\n', NOT],
    // real CSV files keep their row messages
    [H + 'J,,P,R,5\n', 'Fila 2: falta el número de ronda.'],
    ['J;;P;R;5\n', 'Fila 1: falta el número de ronda.'],
    ['', 'El archivo está vacío.'],
  ];
  for (const [text, error] of cases) {
    assert.deepStrictEqual(plain(parseBankCSV(text)), { ok: false, error }, JSON.stringify(text));
    if (error === NOT) assert.deepStrictEqual(plain(parseFmCSV(text)), { ok: false, error }, JSON.stringify(text));
  }
});

test('Fast Money file errors', () => {
  const cases = [
    ['\uFEFF', 'El archivo está vacío.'],
    [FH, 'No se encontró ninguna pregunta válida.'],
    [FH + ',1,P,R,5,' + V3 + '\n', 'Fila 2: falta el nombre del juego.'],
    [FH + 'J,,P,R,5,' + V3 + '\n', 'Fila 2: falta el número de pregunta.'],
    [FH + 'J,1,P,R,mucho,' + V3 + '\n', 'Fila 2: los puntos de "R" no son un número.'],
  ];
  for (const [text, error] of cases) {
    assert.deepStrictEqual(plain(parseFmCSV(text)), { ok: false, error }, JSON.stringify(text));
  }
});

test('game file reading rules and warnings', () => {
  const r = parseBankCSV(
    ' juego ;RONDA;Pregunta; Respuesta ;Puntos;juego\n'
    + 'Uno;3;;A;1\n'
    + ';;Tercera;B;1,000 pts\n'
    + ';x;Sin número;C;-7\n'
    + 'Dos;;Hereda la ronda x;D;5\n'
    + 'Uno;2;Segunda;;\n'
    + 'Uno;1;;E;1\n'
    + 'Uno;4;Sin respuestas;;\n'
    + 'Vacío;1;;F;1\n'
    + 'Uno;3;Otro texto ignorado;G;1\n'
    + 'Uno;2;;H;50pts\n',
  );
  assert.deepStrictEqual(plain(r), {
    ok: true,
    bank: [
      {
        name: 'Uno',
        rounds: [
          // "x" counts as 0 and goes first; equal points keep the file order.
          { q: 'Sin número', a: [['C', -7]] },
          { q: 'Segunda', a: [['H', 50]] },
          { q: 'Tercera', a: [['B', 1000], ['A', 1], ['G', 1]] },
        ],
      },
      { name: 'Dos', rounds: [{ q: 'Hereda la ronda x', a: [['D', 5]] }] },
    ],
    warnings: [
      'Uno, ronda 1: no tiene pregunta (se omitió).',
      'Uno, ronda 4: no tiene respuestas (se omitió).',
      'Vacío, ronda 1: no tiene pregunta (se omitió).',
    ],
  });
});

test('Fast Money reading rules and warnings, in the order found', () => {
  const nine = Array.from({ length: 9 }, (_, k) => ',1,,R' + k + ',' + (k + 1) + ',' + V3 + '\n').join('');
  const r = parseFmCSV(
    ' VARIANTES ,Numero,pregunta,RESPUESTA,Puntos,JUEGO\n'
    + V3 + ',1,Nueve,R9,0,Siete\n'
    + nine.replace(/^,1,,(R\d+),(\d+),(.*)$/gm, '$3,1,,$1,$2,')
    + 'a|b|c|d|e|f|g|h|i|j|k|l,2,Doce,Muchas,3,\n'
    + ',2,,Nada,2,\n'
    + ',3,,,,\n'
    + 'x / y / z,7,P7,R,1,\n'
    + 'x / y / z,6,P6,R,1,\n'
    + 'x / y / z,5,P5,R,1,\n'
    + 'x / y / z,4,P4,R,1,\n'
    + 'x / y / z,0,P0,R,1,\n'
    + ',8,Sin respuestas,,,\n'
    + V3 + ',1,Otra,R,1,Dos\n',
  );
  assert.equal(r.ok, true);
  assert.deepStrictEqual(plain(r.warnings), [
    'Siete, pregunta 2, "Muchas": tiene 12 variantes; se usan las primeras 10.',
    'Siete, pregunta 2, "Nada": tiene 0 variante(s); se recomiendan al menos 3.',
    'Siete, pregunta 1: tiene 10 respuestas; se usan las 8 con más puntos.',
    'Siete, pregunta 3: no tiene texto de pregunta (se omitió).',
    'Siete, pregunta 8: no tiene respuestas (se omitió).',
    'Siete: tiene 7 preguntas; Dinero rápido usa las primeras 5.',
    'Dos: tiene 1 pregunta(s); lo normal son 5.',
  ]);
  const [seven, two] = plain(r.bank);
  assert.deepStrictEqual(seven.qs.map((q) => q.q), ['P0', 'Nueve', 'Doce', 'P4', 'P5']);
  assert.deepStrictEqual(seven.qs[1].a.map((a) => a.p), [9, 8, 7, 6, 5, 4, 3, 2]);
  assert.deepStrictEqual(seven.qs[2].a, [
    { t: 'Muchas', p: 3, v: 'abcdefghij'.split('') },
    { t: 'Nada', p: 2, v: [] },
  ]);
  assert.deepStrictEqual(two, { name: 'Dos', qs: [{ q: 'Otra', a: [{ t: 'R', p: 1, v: ['uno', 'dos', 'tres'] }] }] });
});

test('export: BOM, header, quoting and CRLF', () => {
  const bank = [{ name: 'Uno, dos', rounds: [{ q: 'Di "hola"', a: [['A;B', 10], ['Línea\nnueva', -2]] }] }];
  assert.equal(bankToCSV(bank),
    '\uFEFFJuego,Ronda,Pregunta,Respuesta,Puntos\r\n'
    + '"Uno, dos",1,"Di ""hola""","A;B",10\r\n'
    + '"Uno, dos",1,,"Línea\nnueva",-2\r\n');
  const fm = [{ name: 'S', qs: [{ q: 'Q', a: [{ t: 'Coche', p: 42, v: ['carro', 'auto'] }, { t: 'Moto', p: 1, v: [] }] }] }];
  assert.equal(fmBankToCSV(fm),
    '\uFEFFJuego,Número,Pregunta,Respuesta,Puntos,Variantes\r\n'
    + 'S,1,Q,Coche,42,carro / auto\r\n'
    + 'S,1,,Moto,1,\r\n');
});

// Random banks in the form an import produces: trimmed texts with single
// spaces, unique names, answers from most to fewest points.
function randomBanks(seed) {
  const rnd = (n) => { seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0; return seed % n; };
  const chars = 'abcñáéÍÓú¿?¡!"\',;:/|.-_()0123456789€'.split('');
  const word = () => Array.from({ length: 1 + rnd(6) }, () => chars[rnd(chars.length)]).join('');
  const text = () => Array.from({ length: 1 + rnd(4) }, word).join(' ');
  const answers = (min) => Array.from({ length: 1 + rnd(8) }, () => [text(), min + rnd(3000)])
    .sort((x, y) => y[1] - x[1]);
  const names = (n) => Array.from({ length: n }, (_, k) => text() + ' ' + k);
  const game = names(1 + rnd(4)).map((name) => ({
    name,
    rounds: Array.from({ length: 1 + rnd(12) }, () => ({ q: text(), a: answers(-100) })),
  }));
  const variants = (t) => {
    const seen = new Set([fmNorm(t)]);
    const out = [];
    for (let k = rnd(11); k > 0; k--) {
      const v = Array.from({ length: 1 + rnd(3) }, () => Array.from({ length: 1 + rnd(8) }, () => 'abcdeñé'[rnd(7)]).join('')).join(' ');
      if (!seen.has(fmNorm(v))) { seen.add(fmNorm(v)); out.push(v); }
    }
    return out;
  };
  const fm = names(1 + rnd(3)).map((name) => ({
    name,
    qs: Array.from({ length: 1 + rnd(5) }, () => ({
      q: text(),
      a: answers(0).map(([t, p]) => ({ t, p, v: variants(t) })),
    })),
  }));
  return { game, fm };
}

test('export then import gives the same bank', () => {
  const through = (text) => decodeCSV(new Uint8Array(Buffer.from(text, 'utf8')));
  const check = (bank, fmBank) => {
    const g = parseBankCSV(through(bankToCSV(bank)));
    assert.equal(g.ok, true, g.error);
    assert.deepStrictEqual(plain(g.bank), plain(bank));
    const f = parseFmCSV(through(fmBankToCSV(fmBank)));
    assert.equal(f.ok, true, f.error);
    assert.deepStrictEqual(plain(f.bank), plain(fmBank));
  };
  check(DEFAULT_BANK, DEFAULT_FM_BANK);
  for (let seed = 1; seed <= 300; seed++) {
    const { game, fm } = randomBanks(seed);
    check(game, fm);
  }
});
