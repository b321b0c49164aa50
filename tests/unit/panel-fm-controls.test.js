'use strict';
// The Fast Money rows of the controls table: their keys, their help lines
// (texts and order as the help shows them) and their buttons on the page.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { plain, ROOT } = require('./helpers/load');
const { PANEL_CONTROLS, fmKeyMap, panelKeyMap } = require('../../games/zbl/panel/controls.js');

const html = fs.readFileSync(path.join(ROOT, 'games/zbl/control.html'), 'utf8');
const rows = PANEL_CONTROLS;
const fmRows = rows.filter((r) => r.mode === 'fm');

test('each Fast Money key is bound once where it is read, and none of them in the main game', () => {
  for (const field of ['fmKeys', 'boxKeys']) {
    const seen = new Map();
    for (const row of fmRows) {
      for (const name of row[field] || []) {
        assert.ok(!seen.has(name), field + ' ' + name + ' is bound twice');
        seen.set(name, row);
      }
    }
  }
  for (const row of rows) {
    if (row.mode === 'fm') assert.equal(row.keys, undefined, row.id + ': a Fast Money row with main-game keys');
    else assert.equal(row.fmKeys || row.boxKeys, undefined, row.id + ': main-game row with Fast Money keys');
  }
  const { plain: free, box } = fmKeyMap(rows);
  // [map, key name, control id or help key, argument]
  const cases = [
    [free, 'F2', 'fmTimerBtn', undefined],
    [free, 'Enter', 'fmMain', undefined],
    [free, 'Numpad3', '[1] … [8] · [0]', 2],
    [free, 'Digit9', '[1] … [8] · [0]', 8],
    [free, 'Digit0', 'btnFmNotOn', undefined],
    [free, 'KeyD', 'fmDupe', undefined],
    [free, 'KeyW', 'fmWaiting', undefined],
    [free, 'Backspace', 'fmUndo', undefined],
    [box, 'Shift+NumpadEnter', '[Shift+Enter]', undefined],
    [box, 'ArrowUp', '[↑] [↓]', -1],
    [box, 'ArrowDown', '[↑] [↓]', 1],
    [box, 'Digit1', '[1] … [8] · [0]', 0],
    [box, 'Tab', 'btnFmPass', undefined],
    [box, 'Escape', '[Esc]', undefined],
    [box, 'Backspace', 'fmUndo', undefined],
  ];
  for (const [map, name, who, arg] of cases) {
    const hit = map[name];
    assert.ok(hit, name);
    assert.equal(hit.row.id || hit.row.help[0], who, name);
    assert.equal(hit.arg, arg, name);
  }
  // the clock keys also act from the box and the team selector; nothing
  // else that is read outside the box does
  assert.deepEqual(plain(fmRows.filter((r) => r.typing).flatMap((r) => r.fmKeys)), ['F2', 'F3', 'F4']);
  // digits act in the box only while it is empty; a typed digit stays text
  assert.deepEqual([box.Digit5.row.boxEmpty, box.Numpad0.row.boxEmpty, box.Enter.row.boxEmpty], [true, true, undefined]);
  // so does Backspace: it undoes only from an empty box, else it deletes
  assert.equal(box.Backspace.row.boxEmpty, true);
  // the main game's keys are what they were
  assert.equal(panelKeyMap(rows).plain.Enter.row.id, 'btnMain');
});

test('the help lists the Fast Money keys under their heading, in order', () => {
  const from = rows.findIndex((r) => r.section === 'Dinero rápido');
  assert.ok(from > 0);
  const lines = plain(rows.slice(from + 1).filter((r) => r.help).map((r) => r.help));
  assert.deepEqual(lines, [
    ['[F2]', 'Iniciar / pausar el reloj'],
    ['[F3]', 'Terminar el tiempo (el jugador acabó antes)'],
    ['[F4]', 'Ocultar / mostrar el reloj en pantalla'],
    ['[Enter]', 'En la casilla: guarda la respuesta (la sugerencia marcada); con ella vacía, lo que diga el botón principal (revelar). Fuera de ella: revelar'],
    ['[Shift+Enter]', 'Guarda el texto tal cual lo escribiste'],
    ['[↑] [↓]', 'Cambiar de sugerencia'],
    ['[1] … [8] · [0]', 'Con la casilla vacía: elegir esa respuesta · No está'],
    ['[Tab]', 'Paso: saltar la pregunta'],
    ['[Esc]', 'Borrar lo escrito; con la casilla vacía, salir de ella (para usar [D], [W]…)'],
    ['[Ctrl+Z] · [Retroceso]', 'Deshacer (en la casilla, con ella vacía)'],
    ['[D] / [W]', 'Repetida / Pantalla de espera (fuera de la casilla)'],
  ]);
  // and nothing of Fast Money before the heading
  assert.ok(rows.slice(0, from).every((r) => r.mode !== 'fm'));
});

test('every Fast Money button of the table is in the capture view or on the side card', () => {
  const region = (id) => {
    const start = html.indexOf('id="' + id + '"');
    assert.ok(start > 0, id);
    return html.slice(start);
  };
  const view = region('fmView').slice(0, region('fmView').indexOf('</section>'));
  const card = region('fmCard').slice(0, region('fmCard').indexOf('</aside>'));
  const ids = rows.filter((r) => r.id && /Fm|^fm/.test(r.id)).map((r) => r.id);
  assert.equal(ids.length, 27);
  for (const id of ids) {
    assert.ok(view.includes('<button id="' + id + '"') || card.includes('<button id="' + id + '"'), id);
  }
  // with no final, the capture view's buttons are asked nothing of the rules
  const P = { state: () => ({ fm: null }), can: () => { throw new Error('asked'); }, canUndo: () => true };
  for (const row of fmRows) if (row.enabled) assert.equal(row.enabled(P), false, row.id);
});
