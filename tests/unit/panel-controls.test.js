'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { ROOT } = require('./helpers/load');
const { PANEL_CONTROLS, helpParts, panelKeyMap } = require('../../games/zbl/panel/controls.js');

const html = fs.readFileSync(path.join(ROOT, 'games/zbl/control.html'), 'utf8');
const rows = PANEL_CONTROLS;

test('every key is bound once, and every bound row runs something', () => {
  const seen = new Map();
  for (const row of rows) {
    for (const code of [...(row.keys || []), ...(row.ctrlKeys || []).map((c) => 'Ctrl+' + c)]) {
      assert.ok(!seen.has(code), code + ' is bound by ' + seen.get(code) + ' and ' + row.id);
      seen.set(code, row.id);
      assert.equal(typeof row.run, 'function', row.id);
    }
  }
  const map = panelKeyMap(rows);
  assert.deepEqual([map.plain.Digit3.arg, map.plain.Numpad9.arg, map.plain.Digit0.row.id], [3, 9, 'btnX0']);
  assert.equal(map.ctrl.KeyZ.row.id, 'btnUndo');
});

test('the table and the page agree on the buttons', () => {
  // the panel's controls (btn…, and the Fast Money view's fm…); dialogs keep their own buttons
  const pageButtons = [...html.matchAll(/<button id="((?:btn|fm)\w+)"/g)].map((m) => m[1]);
  const tableButtons = rows.filter((r) => r.id && !r.count).map((r) => r.id);
  for (const id of tableButtons) assert.ok(pageButtons.includes(id), id + ' is not on the page');
  for (const id of pageButtons) assert.ok(tableButtons.includes(id), id + ' has no row');
});

test('help texts are split into plain text and keys', () => {
  const cases = [
    ['[1] … [8]', ['{1}', ' … ', '{8}']],
    ['[Ctrl+−] / [Ctrl++]', ['{Ctrl+−}', ' / ', '{Ctrl++}']],
    ['Achicar ([Ctrl+0] lo deja normal)', ['Achicar (', '{Ctrl+0}', ' lo deja normal)']],
    ['Deshacer', ['Deshacer']],
  ];
  for (const [text, want] of cases) {
    assert.deepEqual(Array.from(helpParts(text), (p) => (typeof p === 'string' ? p : '{' + p.key + '}')), want, text);
  }
});
