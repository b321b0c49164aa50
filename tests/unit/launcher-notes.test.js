'use strict';
// The release-notes reader, the version order, the news dialog's choice of
// sections and titles, and the splash offer's notes.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { importArrows, plain, ROOT } = require('./helpers/load');
const { Notes } = require('../../launcher/notes.js');
const { Report } = require('../../launcher/report.js');

const read = (text) => plain(Notes.read(text));

test('the library and the splash load the reader as a pure module', () => {
  // Their page modules import it; modules.test.js imports it without a DOM.
  const arrows = importArrows();
  for (const arrow of ['launcher/splash.js → launcher/notes.js', 'launcher/news.js → launcher/notes.js',
    'launcher/support.js → launcher/report.js']) assert.ok(arrows.includes(arrow), arrow);
  assert.equal(typeof Notes.read, 'function');
  assert.equal(typeof Report.reportText, 'function');
});

test('headings: each separator, none, blanks, and what is not a heading', () => {
  const cases = [
    { line: '## 1.1.0 · 2026-12-17', version: '1.1.0', fecha: '2026-12-17' },
    { line: '## 2.0 – 2027-01-05', version: '2.0', fecha: '2027-01-05' },
    { line: '##1.0.2-2026-11-10', version: '1.0.2', fecha: '2026-11-10' },
    { line: '  ##   3.4.5   ·   edición de invierno  ', version: '3.4.5', fecha: 'edición de invierno' },
    { line: '## 1.0.0', version: '1.0.0', fecha: '' },
    { line: '## 1.0.0 ·', version: '1.0.0', fecha: '' },
  ];
  for (const c of cases) {
    assert.deepEqual(read(c.line + '\n+ algo'), [
      { version: c.version, fecha: c.fecha, items: [{ tipo: 'anadido', texto: 'algo' }] },
    ], c.line);
  }
  // "##" without a version, or a version with no separator before the text,
  // is an item line (fixed, whole line).
  for (const line of ['## Próximamente', '## 1.0 2026']) {
    assert.deepEqual(read(line), [{ version: '', fecha: '', items: [{ tipo: 'corregido', texto: line }] }], line);
  }
});

test('items, comments, blank lines, lines before the first heading, CRLF and CR', () => {
  const text = [
    '# un comentario',
    'antes de todo',
    '- quitado sin versión',
    '',
    '## 2.0 – 2027-01-05',
    '   +   nuevo   ',
    '* arreglado',
    '-quitado',
    'texto suelto con - guion',
    '#comentario pegado',
    '   ',
    '## 1.9.2',
  ];
  const expected = [
    { version: '', fecha: '', items: [
      { tipo: 'corregido', texto: 'antes de todo' },
      { tipo: 'eliminado', texto: 'quitado sin versión' },
    ] },
    { version: '2.0', fecha: '2027-01-05', items: [
      { tipo: 'anadido', texto: 'nuevo' },
      { tipo: 'corregido', texto: 'arreglado' },
      { tipo: 'eliminado', texto: 'quitado' },
      { tipo: 'corregido', texto: 'texto suelto con - guion' },
    ] },
    { version: '1.9.2', fecha: '', items: [] },
  ];
  for (const eol of ['\n', '\r\n', '\r']) {
    assert.deepEqual(read(text.join(eol)), expected, JSON.stringify(eol));
  }
  for (const empty of ['', null, undefined, '\n\n# solo comentarios\r\n']) {
    assert.deepEqual(read(empty), [], String(empty));
  }
});

test('version order: first three numbers, missing or non-numeric parts are 0, exact digits', () => {
  const cases = [
    ['1.1', '1.1.0', 0],
    ['1.10.0', '1.9.2', 1],
    ['1.0.1', '1.1.0', -1],
    ['2', '1.99.99', 1],
    ['1.1.0.7', '1.1.0', 0],
    ['1.x.3', '1.0.3', 0],
    ['1.1.0-beta', '1.1.0', 0],
    ['', '0.0.0', 0],
    ['01.002.3', '1.2.3', 0],
    ['99999999999999999999.0.0', '99999999999999999998.0.0', 1],
    ['99999999999999999999.0.0', '1.1.0', 1],
  ];
  for (const [a, b, want] of cases) {
    assert.equal(Notes.compare(a, b), want, `${a} vs ${b}`);
    assert.equal(Notes.compare(b, a), want === 0 ? 0 : -want, `${b} vs ${a}`);
  }
});

test('formatting a section: heading and date, groups in order, escaped texts, no items', () => {
  const note = {
    version: '2.0', fecha: '<b>hoy</b>',
    items: [
      { tipo: 'eliminado', texto: 'viejo & roto' },
      { tipo: 'anadido', texto: '<img src=x onerror=alert(1)>' },
      { tipo: 'corregido', texto: '"comillas"' },
    ],
  };
  const out = Notes.html(note, true);
  assert.match(out, /^<div class="rn-section"><h3 class="rn-head">Versión 2\.0 <span class="rn-date">&lt;b&gt;hoy&lt;\/b&gt;<\/span><\/h3>/);
  const order = [...out.matchAll(/<span class="rn-tag">([^<]+)<\/span>/g)].map((m) => m[1]);
  assert.deepEqual(order, ['Añadido', 'Corregido', 'Eliminado']);
  assert.ok(out.includes('<li>&lt;img src=x onerror=alert(1)&gt;</li>'));
  assert.ok(out.includes('<li>viejo &amp; roto</li>'));
  assert.ok(out.includes('<li>&quot;comillas&quot;</li>'));
  assert.ok(!/<img|<b>/.test(out));

  const bare = Notes.html({ version: '1.0.0', fecha: '', items: [] }, true);
  assert.equal(bare, '<div class="rn-section"><h3 class="rn-head">Versión 1.0.0</h3><p class="rn-empty">Mejoras y correcciones.</p></div>');
  const untitled = Notes.html({ version: '1.0.0', fecha: 'x', items: [{ tipo: 'corregido', texto: 'a' }] }, false);
  assert.ok(!untitled.includes('rn-head'));
  assert.ok(!untitled.includes('Añadido') && untitled.includes('Corregido'));
});

test('news modes: which sections, which title, the link to all versions', () => {
  const sections = Notes.read(fs.readFileSync(path.join(ROOT, 'launcher/novedades.txt'), 'utf8'));
  const withLoose = [{ version: '', fecha: '', items: [{ tipo: 'corregido', texto: 'suelto' }] }, ...sections];
  const versions = (r) => plain(r.sections.map((s) => s.version));
  const cases = [
    { mode: 'all', current: '1.1.0', want: ['1.1.0', '1.0.2', '1.0.1', '1.0.0'], title: 'Novedades', link: false },
    { mode: 'all', current: '1.0.2', want: ['1.0.2', '1.0.1', '1.0.0'], title: 'Novedades', link: false },
    { mode: 'all', current: '', want: ['1.1.0', '1.0.2', '1.0.1', '1.0.0'], title: 'Novedades', link: false },
    { mode: 'current', current: '1.1.0', want: ['1.1.0'], title: 'Novedades de la versión 1.1.0', link: true },
    { mode: 'current', current: '1.1', want: ['1.1.0'], title: 'Novedades de la versión 1.1', link: true },
    { mode: 'since', since: '1.0.1', current: '1.1.0', want: ['1.1.0', '1.0.2'], title: '¡Actualizado a la versión 1.1.0!', link: true },
    { mode: 'since', since: '1.0.0', current: '1.0.2', want: ['1.0.2', '1.0.1'], title: '¡Actualizado a la versión 1.0.2!', link: true },
    // Nothing kept: the file's first section.
    { mode: 'current', current: '1.5.0', want: ['1.1.0'], title: 'Novedades de la versión 1.5.0', link: true },
    { mode: 'current', current: '1.5.0', list: withLoose, want: [''], title: 'Novedades de la versión 1.5.0', link: true },
    { mode: 'since', since: '1.0.0', current: '1.0.0', list: withLoose, want: [''], title: '¡Actualizado a la versión 1.0.0!', link: true },
    { mode: 'all', current: '1.1.0', list: withLoose, want: ['1.1.0', '1.0.2', '1.0.1', '1.0.0'], title: 'Novedades', link: false },
    { mode: 'all', current: '1.1.0', list: [], want: [], title: 'Novedades', link: false },
  ];
  for (const c of cases) {
    const r = Notes.pick(c.list || sections, c.mode, c.current, c.since);
    const label = `${c.mode} ${c.current} ${c.since || ''}`;
    assert.deepEqual(versions(r), c.want, label);
    assert.equal(r.title, c.title, label);
    assert.equal(r.showAll, c.link, label);
  }
});

test('first start of a version: stored value to mode', () => {
  const cases = [
    [null, '1.1.0', 'current'],
    ['', '1.1.0', 'current'],
    ['1.0.1', '1.1.0', 'since'],
    ['1.1', '1.1.0', null],
    ['1.1.0', '1.1.0', null],
    ['1.2.0', '1.1.0', null],
    ['basura', '1.1.0', 'since'],
  ];
  for (const [seen, current, want] of cases) assert.equal(Notes.firstStart(seen, current), want, `${seen} → ${current}`);
});

test('the notes of an offered update: first version without heading, plain text, or the stock line', () => {
  const structured = Notes.offer('## 1.2.0 · 2027-01-01\n+ nuevo\n* arreglo\n- quitado\n## 1.1.0\n+ viejo');
  assert.ok(structured.html);
  assert.ok(!structured.html.includes('rn-head'));
  assert.ok(!structured.html.includes('viejo'));
  assert.deepEqual([...structured.html.matchAll(/rn-tag">([^<]+)/g)].map((m) => m[1]), ['Añadido', 'Corregido', 'Eliminado']);
  assert.deepEqual(plain(Notes.offer('Corrige <b>el</b> sonido.\nY más.')), { text: 'Corrige <b>el</b> sonido.\nY más.' });
  for (const none of [null, '', '   \n ']) assert.deepEqual(plain(Notes.offer(none)), { text: 'Mejoras y correcciones.' });
});

test('the shipped notes: four versions newest first, each with items, no technical words', () => {
  const sections = read(fs.readFileSync(path.join(ROOT, 'launcher/novedades.txt'), 'utf8'));
  assert.deepEqual(sections.map((s) => [s.version, s.fecha]), [
    ['1.1.0', '2026-12-17'], ['1.0.2', '2026-11-10'], ['1.0.1', '2026-11-09'], ['1.0.0', '2026-11-08'],
  ]);
  for (const s of sections) assert.ok(s.items.length > 0, s.version);
  const words = sections.flatMap((s) => s.items.map((i) => i.texto)).join(' ');
  assert.doesNotMatch(words, /\b(bug|host|bridge|WebView|JSON|API|commit|minisign|C\+\+|JavaScript|script|HTTP)\b/i);
});
