'use strict';
// The support report: technical data, report text, the description check,
// and the WhatsApp and mail links against what the host's link check allows.
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { Report } = require('../../launcher/report.js');

const R = Report;
const when = new Date(2026, 11, 19, 9, 5, 30);

test('problem types in their order', () => {
  assert.deepEqual(plain(R.TYPES), [
    'No abre un juego o se cierra', 'Pantalla del público / proyector', 'Sonido o música',
    'Preguntas o archivo CSV', 'Actualización del launcher', 'Otro',
  ]);
});

test('technical data with and without the version and the PC', () => {
  const cases = [
    { version: '1.1.0', pc: null, want: 'Launcher: v1.1.0\nFecha: 2026-12-19 09:05' },
    { version: '', pc: null, want: 'Launcher: v?\nFecha: 2026-12-19 09:05' },
    { version: '1.1.0', pc: { equipo: 'SALA-1', windows: 'Windows 11 Pro 24H2 (build 26100)' },
      want: 'Launcher: v1.1.0\nEquipo: SALA-1 · Windows 11 Pro 24H2 (build 26100)\nFecha: 2026-12-19 09:05' },
    { version: '1.1.0', pc: { equipo: '', windows: 'Windows' }, want: 'Launcher: v1.1.0\nEquipo: ? · Windows\nFecha: 2026-12-19 09:05' },
  ];
  for (const c of cases) assert.equal(R.techData(c.version, c.pc, when), c.want, JSON.stringify(c.pc));
  assert.equal(R.techData('1', null, new Date(987, 0, 2, 3, 4)).split('\n')[1], 'Fecha: 0987-01-02 03:04');
});

test('report text', () => {
  const tech = R.techData('1.1.0', null, when);
  assert.equal(R.reportText('Sonido o música', '  No suena la música.\n  ', tech),
    'Reporte de problema — Velmora\nTipo: Sonido o música\n\nNo suena la música.\n\n— Datos técnicos —\n' +
    'Launcher: v1.1.0\nFecha: 2026-12-19 09:05');
});

test('description check: at least 5 characters once trimmed, counted as characters', () => {
  const cases = [['abcd', false], ['  abcd \n', false], ['abcde', true], ['😀😀😀😀', false], ['😀😀😀😀😀', true], ['', false]];
  for (const [text, ok] of cases) assert.equal(R.descriptionOk(text), ok, JSON.stringify(text));
});

// What the host's open_external accepts: the chat prefix + 1..15 digits with
// an optional text=, or mailto:<address> with subject= (one line) and body=,
// each once; every value in encodeURIComponent form.
function hostAllows(url, prefix, email) {
  const [base, query, extra] = url.split('?');
  if (extra !== undefined) return false;
  let fields;
  if (base.startsWith(prefix) && /^\d{1,15}$/.test(base.slice(prefix.length))) fields = { text: true };
  else if (base === 'mailto:' + email) fields = { subject: false, body: true };
  else return false;
  if (query === undefined) return true;
  const seen = new Set();
  for (const pair of query.split('&')) {
    const eq = pair.indexOf('=');
    if (eq < 0) return false;
    const name = pair.slice(0, eq);
    if (!(name in fields) || seen.has(name)) return false;
    seen.add(name);
    const value = pair.slice(eq + 1);
    if (!/^(?:[A-Za-z0-9\-_.!~*'()]|%[0-9A-Fa-f]{2})*$/.test(value)) return false;
    // eslint-disable-next-line no-control-regex
    const controls = fields[name] ? /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f]/ : /[\x00-\x1f\x7f]/;
    if (controls.test(decodeURIComponent(value))) return false;
  }
  return true;
}

test('links: percent-encoding in UTF-8, subject without body, and each one passes the host check', () => {
  const prefix = 'https://wa.me/';
  const email = 'soporte@velmora.app';
  const report = R.reportText('Otro', 'Está mal:\nsí', R.techData('1.1.0', null, when));
  const cases = [
    { url: R.chatLink(prefix, '525512345678', 'Hola, necesito ayuda con Velmora.'),
      want: 'https://wa.me/525512345678?text=Hola%2C%20necesito%20ayuda%20con%20Velmora.' },
    { url: R.chatLink(prefix, '525512345678', ''), want: 'https://wa.me/525512345678' },
    { url: R.chatLink(prefix, '525512345678', 'á\nb (¿ok?) & 100% #1'),
      want: 'https://wa.me/525512345678?text=%C3%A1%0Ab%20(%C2%BFok%3F)%20%26%20100%25%20%231' },
    { url: R.mailLink(email, 'Ayuda con Velmora', ''), want: 'mailto:soporte@velmora.app?subject=Ayuda%20con%20Velmora' },
    { url: R.mailLink(email, 'Reporte: Otro', report), want: null },
    { url: R.chatLink(prefix, '525512345678', report), want: null },
    { url: R.chatLink(prefix, '525512345678', 'roto \uD800 aquí'), want: 'https://wa.me/525512345678?text=roto%20%EF%BF%BD%20aqu%C3%AD' },
  ];
  for (const c of cases) {
    if (c.want) assert.equal(c.url, c.want);
    assert.ok(hostAllows(c.url, prefix, email), c.url);
  }
  const mail = R.mailLink(email, 'Reporte: Otro', report);
  assert.ok(mail.includes('&body=Reporte%20de%20problema%20%E2%80%94%20Velmora%0ATipo%3A%20Otro%0A%0AEst%C3%A1%20mal%3A%0As%C3%AD'));
  assert.ok(!R.mailLink(email, 'Ayuda con Velmora', '').includes('body'));
});
