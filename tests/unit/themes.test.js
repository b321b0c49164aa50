'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, plain } = require('./helpers/load');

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
  const { ZB } = loadPage();
  assert.deepEqual(plain(ZB.THEMES), EXPECTED);
  for (const t of ZB.THEMES) {
    assert.equal(t.confetti.length, 6);
    for (const c of t.confetti) assert.match(c, /^#[0-9a-f]{6}$/);
    assert.equal('board' in t, t.id === 'retro', t.id);
  }
});

test('the theme list cannot be changed', () => {
  const { ZB } = loadPage();
  assert.throws(() => { ZB.THEMES.push({ id: 'x' }); });
  assert.throws(() => { ZB.THEMES[0].name = 'otro'; });
  assert.throws(() => { ZB.THEMES[1].confetti[0] = '#000000'; });
});

test('theme finds an entry by exact id and falls back to the classic theme', () => {
  const { ZB } = loadPage();
  for (const t of ZB.THEMES) assert.equal(ZB.theme(t.id), t);
  for (const id of ['', undefined, null, 'Navidad', 'navidad ', 'plaid', 0, {}]) {
    assert.equal(ZB.theme(id).id, 'clasico', JSON.stringify(id));
  }
  assert.equal(ZB.theme().name, 'Clásico (azul)');
});

test('a stored or played theme id follows the list', () => {
  const { ZB } = loadPage();
  const s = ZB.newGame({ theme: 'retro' }, ZB.DEFAULT_BANK);
  assert.equal(ZB.theme(s.theme).board, 'lista');
  ZB.actions.setTheme(s, 'desconocido');
  assert.equal(ZB.theme(s.theme).id, 'clasico');
});
