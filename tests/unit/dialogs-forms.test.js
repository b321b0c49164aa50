'use strict';
// What the settings dialog and the question editor decide without drawing:
// the settings form, the bank lines and lists, where the editor opens and
// what its list marks.
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { DEFAULT_BANK, DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');
const { fmBankToCSV } = require('../../games/zbl/banks/csv.js');
const { DEFAULT_CONFIG, clone } = require('../../games/zbl/banks/settings.js');
const {
  bankLine, bankListLines, editorClamp, editorForm, editorMarks, editorStart, editorTabSet, readSettingsForm,
  settingsFields,
} = require('../../games/zbl/panel/forms.js');
const { actions, newGame } = require('../../games/zbl/rules/game.js');

const FIELDS = {
  multipliers: '1, 1, 2, 3', faceoffMax: '2', attract: false, fmGoal: '200', fmTime1: '25', fmTime2: '25',
  fmPrize: '¡Ganaron!', fmShowPrize: true, fmFail: 'Lástima',
  mandos: false, mandosPort: '8780', buzzKeyA: '', buzzKeyB: '', buzzPadA: '', buzzPadB: '',
};
const MULT = 'Los multiplicadores deben ser números del 1 al 10 separados por coma';
const FACEOFF = 'Las respuestas del cara a cara deben ser de 1 a 8';
const GOAL = 'La meta de Dinero rápido debe ser un número mayor que 0';
const SECONDS = 'Los segundos de Dinero rápido deben ser de 5 a 300';
const PORT = 'El puerto debe ser un número del 1024 al 65535';

test('the settings form is read in its order; the first failing check gives its notice', () => {
  const cases = [
    [{ multipliers: '2; 2 3' }, { multipliers: [2, 2, 3] }],
    [{ multipliers: ' ,1,,;10\t' }, { multipliers: [1, 10] }],
    [{ multipliers: '1, 0, 2' }, MULT],
    [{ multipliers: '' }, MULT],
    [{ multipliers: ' , ; ' }, MULT],
    [{ multipliers: '11' }, MULT],
    [{ multipliers: '2x' }, MULT],
    [{ multipliers: '1.5' }, MULT],
    [{ multipliers: '0', faceoffMax: '9' }, MULT],
    [{ faceoffMax: '9' }, FACEOFF],
    [{ faceoffMax: '0' }, FACEOFF],
    [{ faceoffMax: '' }, FACEOFF],
    [{ faceoffMax: '8' }, { faceoffMax: 8 }],
    [{ fmGoal: '0' }, GOAL],
    [{ fmGoal: 'mucho' }, GOAL],
    [{ fmGoal: '1', fmTime1: '4' }, SECONDS],
    [{ fmTime2: '301' }, SECONDS],
    [{ fmTime2: '' }, SECONDS],
    [{ fmGoal: '0', fmTime1: '1' }, GOAL],
    [{ fmTime1: '5', fmTime2: '300' }, { fmTime1: 5, fmTime2: 300 }],
    [{ fmPrize: '  ¡Premio!  ', fmFail: '\tNo\n' }, { fmPrize: '¡Premio!', fmFail: 'No' }],
    [{ fmPrize: '😀'.repeat(70) }, { fmPrize: '😀'.repeat(60) }],
    [{ attract: true, fmShowPrize: false }, { attract: true, fmShowPrize: false }],
    [{ attract: 'true' }, { attract: false }],
    // the network controls' port and buzzers
    [{ mandos: true, mandosPort: ' 9000 ' }, { mandos: true, mandosPort: 9000 }],
    [{ mandosPort: '1024' }, { mandosPort: 1024 }],
    [{ mandosPort: '65535' }, { mandosPort: 65535 }],
    [{ mandosPort: '1023' }, PORT],
    [{ mandosPort: '65536' }, PORT],
    [{ mandosPort: '' }, PORT],
    [{ mandosPort: '80a' }, PORT],
    [{ mandosPort: '8780.5' }, PORT],
    [{ fmTime1: '1', mandosPort: '' }, SECONDS],
    [{ buzzKeyA: 'KeyZ', buzzKeyB: 'Numpad1' }, { buzzKeyA: 'KeyZ', buzzKeyB: 'Numpad1' }],
    [{ buzzKeyA: 'KeyZ', buzzKeyB: 'KeyZ' }, 'Los pulsadores A y B no pueden usar la misma tecla'],
    [{ buzzKeyA: '<img>', buzzKeyB: '' }, { buzzKeyA: '', buzzKeyB: '' }],
    [{ buzzPadA: '0', buzzPadB: '3' }, { buzzPadA: 0, buzzPadB: 3 }],
    [{ buzzPadA: '', buzzPadB: 'x' }, { buzzPadA: null, buzzPadB: null }],
    [{ buzzPadA: '99' }, { buzzPadA: null }],
    [{ buzzPadA: '2', buzzPadB: '2' }, 'Los pulsadores A y B no pueden usar el mismo botón de mando'],
  ];
  for (const [patch, want] of cases) {
    const r = plain(readSettingsForm({ ...FIELDS, ...patch }));
    const label = JSON.stringify(patch);
    if (typeof want === 'string') {
      assert.deepEqual(r, { ok: false, error: want }, label);
    } else {
      assert.equal(r.ok, true, label);
      for (const [k, v] of Object.entries(want)) assert.deepEqual(r.values[k], v, label + ' ' + k);
    }
  }
  assert.deepEqual(Object.keys(readSettingsForm(FIELDS).values).sort(),
    ['attract', 'buzzKeyA', 'buzzKeyB', 'buzzPadA', 'buzzPadB', 'faceoffMax', 'fmFail', 'fmGoal', 'fmPrize', 'fmShowPrize',
      'fmTime1', 'fmTime2', 'mandos', 'mandosPort', 'multipliers']);
});

test('the fields show the settings, and read back as the same values', () => {
  const f = plain(settingsFields(DEFAULT_CONFIG));
  assert.equal(f.multipliers, '1, 1, 2, 3');
  const back = plain(readSettingsForm(f).values);
  for (const k of Object.keys(back)) assert.deepEqual(back[k], plain(DEFAULT_CONFIG[k]), k);
  const mapped = plain(settingsFields({ ...DEFAULT_CONFIG, mandos: true, buzzKeyA: 'KeyQ', buzzPadB: 0 }));
  assert.deepEqual([mapped.mandos, mapped.mandosPort, mapped.buzzKeyA, mapped.buzzPadA, mapped.buzzPadB], [true, '8780', 'KeyQ', '', '0']);
  assert.deepEqual(plain(readSettingsForm(mapped).values).buzzPadB, 0);
});

test('bank lines count games and questions of the bank shown', () => {
  assert.deepEqual(plain(bankLine(DEFAULT_BANK, false, 'game', false)),
    { title: 'Preguntas originales', text: ': 3 juego(s), 12 pregunta(s).', pending: '' });
  assert.deepEqual(plain(bankLine([{ name: 'X', rounds: [{}] }], true, 'game', true)),
    { title: 'Preguntas importadas', text: ': 1 juego(s), 1 pregunta(s).', pending: ' Pulsa Guardar para usarlas.' });
  assert.deepEqual(plain(bankLine(DEFAULT_FM_BANK, true, 'fm', false)).text, ': 1 juego(s) de Dinero rápido.');
});

test('bank lists name each game, then each question with its answers and variants', () => {
  const game = plain(bankListLines(DEFAULT_BANK, 'game'));
  assert.deepEqual(game.slice(0, 3), [
    { head: 'Juego 1' }, { line: 'R1 · ¿Algo que la gente hace por la mañana? (4 resp.)' },
    { line: 'R2 · Menciona algo que encuentras en una oficina (5 resp.)' },
  ]);
  assert.equal(game.length, 15);
  const fm = plain(bankListLines(DEFAULT_FM_BANK, 'fm'));
  assert.deepEqual(fm[1], { line: '1 · Algo que llevas a la playa (5 resp., 23 variantes)' });
  // a huge bank shows its start, then one entry saying there is more
  const cut = plain(bankListLines(DEFAULT_BANK, 'game', 4));
  assert.deepEqual(cut.map((e) => Object.keys(e)[0]), ['head', 'line', 'line', 'line', 'more']);
});

function game(patch) {
  return Object.assign(newGame(DEFAULT_CONFIG, DEFAULT_BANK), patch);
}

function play(state, steps) {
  const ctx = { cfg: clone(DEFAULT_CONFIG), bank: DEFAULT_BANK, fmBank: DEFAULT_FM_BANK };
  for (const [name, arg] of steps) actions[name](state, arg, ctx);
  return state;
}

test('the editor opens at the question in use', () => {
  const faceoff2 = play(game(), [['startRound'], ['reveal', 1], ['play', 'A'], ['awardTo', 'A'], ['startRound']]);
  const chosen = play(game(), [['setQuestion', { g: 2, r: 3 }]]);
  const fm = play(game(), [['fmStart', { set: 0, team: 'A' }], ['fmSet', { row: 0, t: 'sol', g: 0 }],
    ['fmSet', { row: 1, t: 'coche', g: 0 }]]);
  const cases = [
    ['before round 1: the question round 1 will use', game(), 'game', 0, { gi: 0, qi: 0 }],
    ['before round 1, another question chosen', chosen, 'game', 0, { gi: 2, qi: 3 }],
    ['face-off of round 2', faceoff2, 'game', 0, { gi: 0, qi: 1 }],
    ['no reference at all', game({ nextRef: null, gameIndex: 1 }), 'game', 0, { gi: 1, qi: 0 }],
    ['Fast Money tab without a final: the set chosen in the card', game(), 'fm', 3, { gi: 3, qi: 0 }],
    ['Fast Money: the first question the player has not answered', fm, 'fm', 3, { gi: 0, qi: 2 }],
  ];
  for (const [label, state, tab, chosenSet, want] of cases) {
    assert.deepEqual(plain(editorStart(state, tab, chosenSet)), want, label);
  }
  assert.equal(editorTabSet(fm, 'fm'), 0);
  assert.deepEqual(plain(editorClamp(DEFAULT_BANK, 'game', 7, 9)), { gi: 2, qi: 3 });
  assert.deepEqual(plain(editorClamp(DEFAULT_FM_BANK, 'fm', -1, 2)), { gi: 0, qi: 2 });
});

test('the editor list marks the question in play, the used ones and Fast Money questions past the fifth', () => {
  const s = play(game(), [['startRound'], ['reveal', 1], ['play', 'A'], ['awardTo', 'A'], ['startRound']]);
  assert.deepEqual(plain(editorMarks(s, DEFAULT_BANK, 'game', 0)), ['used', 'live', '', '']);
  assert.deepEqual(plain(editorMarks(s, DEFAULT_BANK, 'game', 1)), ['', '', '', '']);
  const seven = clone(DEFAULT_FM_BANK);
  seven[0].qs.push(clone(seven[0].qs[0]), clone(seven[0].qs[1]));
  assert.deepEqual(plain(editorMarks(game(), seven, 'fm', 0)), ['', '', '', '', '', 'unused', 'unused']);
  const fm = play(game(), [['fmStart', { set: 0, team: 'A' }]]);
  assert.deepEqual(plain(editorMarks(fm, seven, 'fm', 0)), ['live', 'live', 'live', 'live', 'live', 'unused', 'unused']);
  // a set with another name at that place is not the one in play
  const renamed = clone(seven);
  renamed[0].name = 'Otro';
  assert.deepEqual(plain(editorMarks(fm, renamed, 'fm', 0)).slice(0, 2), ['', '']);
});

test('a bank question becomes the form: points as text, variants joined by " / "', () => {
  assert.deepEqual(plain(editorForm(DEFAULT_BANK, 'game', 0, 0)).a[0], { t: 'Desayunar', p: '50' });
  const fm = plain(editorForm(DEFAULT_FM_BANK, 'fm', 0, 1));
  assert.equal(fm.q, 'Algo que se maneja');
  assert.deepEqual(fm.a[0], { t: 'Coche', p: '42', v: 'carro / automóvil / auto / camioneta / vehículo' });
  assert.deepEqual(plain(editorForm(DEFAULT_BANK, 'game', 5, 0)), { q: '', a: [] });
});

test("the native Save test's expected file is the export of the built-in Fast Money questions", () => {
  const fs = require('node:fs');
  const path = require('node:path');
  const file = fs.readFileSync(path.join(__dirname, '..', 'fixtures', 'csv', 'builtin-fm-export.csv'), 'utf8');
  assert.equal(file, fmBankToCSV(DEFAULT_FM_BANK));
});
