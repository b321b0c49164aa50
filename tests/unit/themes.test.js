'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { DEFAULT_BANK } = require('../../games/zbl/banks/builtin.js');
const { THEMES, theme } = require('../../games/zbl/banks/themes.js');
const { actions, newGame } = require('../../games/zbl/rules/game.js');

const NEXT = 'Preparándonos para la siguiente ronda…';

const EXPECTED = [
  { id: 'clasico', name: 'Clásico (azul)', wait: null, waitNext: null, jingle: false,
    confetti: ['#ffd84d', '#fff2b0', '#ff4357', '#33a6ff', '#ffffff', '#ffb02e'] },
  { id: 'navidad', name: 'Navidad', wait: '¡Felices fiestas! Empezaremos en un momento…', waitNext: NEXT, jingle: true,
    confetti: ['#e8283c', '#ff6b6b', '#1fbf5f', '#9ff0c0', '#ffd84d', '#ffffff'] },
  { id: 'retro', name: 'Retro 80s', wait: null, waitNext: null, jingle: false, board: 'lista',
    confetti: ['#ff2bd6', '#6ff6ff', '#ffb627', '#9d4dff', '#ffffff', '#ff6b9a'] },
  { id: 'babyshower', name: 'Baby Shower', wait: '¡Bienvenidos al baby shower! Empezaremos en un momento…',
    waitNext: NEXT, jingle: false, confetti: ['#ffaecf', '#c9b2ff', '#a8dcff', '#9fe8cc', '#fff6e0', '#ffffff'] },
  { id: 'halloween', name: 'Halloween', wait: '¡Feliz Halloween! Empezaremos en un momento…', waitNext: NEXT,
    jingle: false, confetti: ['#ff8a1f', '#ffd08a', '#8be33a', '#6a2aa8', '#ffffff', '#ff5a1a'] },
  { id: 'mexicana', name: 'Fiesta Mexicana', wait: '¡Que empiece la fiesta! Empezaremos en un momento…',
    waitNext: NEXT, jingle: false, confetti: ['#e4007c', '#ffd23f', '#13b5a6', '#ff7a00', '#25c45a', '#ffffff'] },
];

test('the theme list holds the six themes in order, with every field', () => {
  assert.deepEqual(plain(THEMES), EXPECTED);
  for (const t of THEMES) {
    assert.equal(t.confetti.length, 6);
    for (const c of t.confetti) assert.match(c, /^#[0-9a-f]{6}$/);
    assert.equal('board' in t, t.id === 'retro', t.id);
  }
});

test('the theme list cannot be changed', () => {
  assert.throws(() => { THEMES.push({ id: 'x' }); });
  assert.throws(() => { THEMES[0].name = 'otro'; });
  assert.throws(() => { THEMES[1].confetti[0] = '#000000'; });
});

test('theme finds an entry by exact id and falls back to the classic theme', () => {
  for (const t of THEMES) assert.equal(theme(t.id), t);
  for (const id of ['', undefined, null, 'Navidad', 'navidad ', 'plaid', 0, {}]) {
    assert.equal(theme(id).id, 'clasico', JSON.stringify(id));
  }
  assert.equal(theme().name, 'Clásico (azul)');
});

test('a stored or played theme id follows the list', () => {
  const s = newGame({ theme: 'retro' }, DEFAULT_BANK);
  assert.equal(theme(s.theme).board, 'lista');
  actions.setTheme(s, 'desconocido');
  assert.equal(theme(s.theme).id, 'clasico');
});
