'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { importArrows, memoryStorage, plain } = require('./helpers/load');
const { Brand } = require('../../games/zbl/banks/brand.js');
const { KEYS } = require('../../games/zbl/banks/settings.js');

const KEY = 'zbl.marca';
const DEFAULT = { name: '', logoMode: 'original', preset: null, logo: null };
const PNG = 'data:image/png;base64,iVBORw0KGgo=';

// The branding record on a store holding `stored`.
function brandWith(stored, opts) {
  const initial = stored === undefined ? {} : { [KEY]: stored };
  globalThis.localStorage = memoryStorage(initial, opts);
  return Brand;
}

test('both pages load the branding record', () => {
  const arrows = importArrows();
  for (const page of ['games/zbl/panel/controller.js', 'games/zbl/broadcast/brand.js']) {
    assert.ok(arrows.includes(page + ' → games/zbl/banks/brand.js'), page);
    assert.equal(Brand.KEY, KEY);
    assert.equal(Brand.KEY, KEYS.brand);
  }
});

test('stored records are read field by field', () => {
  const name50 = 'abcdefghij'.repeat(5);
  const cases = [
    ['nothing stored', undefined, DEFAULT],
    ['good', JSON.stringify({ name: 'Fiesta', logoMode: 'imagen', preset: 'nubi', logo: PNG }),
      { name: 'Fiesta', logoMode: 'imagen', preset: 'nubi', logo: PNG }],
    ['not JSON', '{"name": "Fiesta"', DEFAULT],
    ['JSON but not an object', '[1,2,3]', DEFAULT],
    ['a JSON text', '"Fiesta"', DEFAULT],
    ['null', 'null', DEFAULT],
    ['huge data address', JSON.stringify({ name: 'X', logoMode: 'imagen', logo: 'data:image/png;base64,' + 'A'.repeat(6 * 1024 * 1024) }),
      DEFAULT],
    ['wrong types', JSON.stringify({ name: 42, logoMode: true, preset: 7, logo: { src: PNG } }), DEFAULT],
    ['unknown mode and preset, not an image address', JSON.stringify({ logoMode: 'video', preset: 'zzz', logo: 'https://x/y.png' }), DEFAULT],
    ['a javascript address', JSON.stringify({ logo: 'javascript:alert(1)' }), DEFAULT],
    ['inherited preset name', JSON.stringify({ logoMode: 'incluido', preset: 'toString' }), { ...DEFAULT, logoMode: 'incluido' }],
    ['long name cut to 40 characters', JSON.stringify({ name: name50 }), { ...DEFAULT, name: name50.slice(0, 40) }],
    ['emoji name cut by characters', JSON.stringify({ name: '🎉'.repeat(45) }), { ...DEFAULT, name: '🎉'.repeat(40) }],
    ['a "__proto__" field stays data', '{"__proto__": {"logoMode": "texto"}, "name": "A"}', { ...DEFAULT, name: 'A' }],
  ];
  for (const [what, stored, want] of cases) {
    assert.deepEqual(plain(brandWith(stored).load()), want, what);
  }
});

test('show name and logo choice', () => {
  const B = brandWith(undefined);
  const cases = [
    [{ name: '  Boda  ' }, 'Boda', { mode: 'original', src: null }],
    [{ name: '    ' }, 'Zumbalo', { mode: 'original', src: null }],
    [{ name: 'x', logoMode: 'imagen', logo: PNG }, 'x', { mode: 'imagen', src: PNG }],
    // an image mode without an image shows the game's own logo
    [{ logoMode: 'imagen' }, 'Zumbalo', { mode: 'original', src: null }],
    [{ logoMode: 'texto', logo: PNG }, 'Zumbalo', { mode: 'texto', src: null }],
    [{ logoMode: 'incluido', preset: 'nubi' }, 'Zumbalo', { mode: 'imagen', src: 'img/logos/nubela.png' }],
    [{ logoMode: 'incluido', preset: 'gone' }, 'Zumbalo', { mode: 'original', src: null }],
    [{ logoMode: 'original', logo: PNG, preset: 'nubi' }, 'Zumbalo', { mode: 'original', src: null }],
  ];
  for (const [rec, name, logo] of cases) {
    assert.equal(B.showName(rec), name, JSON.stringify(rec));
    assert.deepEqual(plain(B.logoFor(rec)), logo, JSON.stringify(rec));
  }
  // without an argument: the stored record
  const S = brandWith(JSON.stringify({ name: 'Gala', logoMode: 'texto' }));
  assert.equal(S.showName(), 'Gala');
  assert.equal(S.logoFor().mode, 'texto');
  assert.equal(plain(S.preset('nubi')).show, 'Nubela');
  assert.equal(S.preset('nope'), null);
});

test('save writes the normalised record, and says when the store refuses it', () => {
  const storage = memoryStorage();
  globalThis.localStorage = storage;
  assert.equal(Brand.save({ name: 'Gala', logoMode: 'texto', extra: 1, logo: 5 }), true);
  assert.deepEqual(JSON.parse(storage.getItem(KEY)), { name: 'Gala', logoMode: 'texto', preset: null, logo: null });
  assert.equal(Brand.load().name, 'Gala');
  assert.equal(brandWith(undefined, { failWrites: true }).save({ name: 'x' }), false);
});

test('text logo size follows the name length', () => {
  const B = brandWith(undefined);
  const cases = [
    ['', 108, 108], ['Ana', 108, 108], ['A'.repeat(13), 108, 108], ['A'.repeat(14), 108, 100],
    ['A'.repeat(25), 108, 56], ['A'.repeat(25), 170, 88], ['A'.repeat(40), 108, 41], ['A'.repeat(40), 170, 65],
    // characters, not UTF-16 units
    ['🎉'.repeat(13), 108, 108],
  ];
  for (const [name, base, px] of cases) assert.equal(B.textSize(name, base), px, name.length + ' @ ' + base);
});

test('images are only reduced, keeping their proportions', () => {
  const B = brandWith(undefined);
  const cases = [
    [[4000, 1000], { w: 1400, h: 350 }], [[300, 200], { w: 300, h: 200 }], [[4000, 3000], { w: 1067, h: 800 }],
    [[1400, 800], { w: 1400, h: 800 }], [[0, 0], { w: 800, h: 400 }], [[100000, 1], { w: 1400, h: 1 }],
  ];
  for (const [[w, h], want] of cases) assert.deepEqual(plain(B.fitSize(w, h)), want, w + '×' + h);
});

// A codec that records what it was asked and answers as a platform would.
function fakeCodec({ webp = true, decodeFails = false, long = 0 } = {}) {
  const calls = [];
  return {
    calls,
    decode(file) {
      calls.push(['decode', file.name]);
      if (decodeFails || file.size === 0) return Promise.reject(new Error('bad image'));
      return Promise.resolve({ width: file.w, height: file.h, image: {} });
    },
    encode(image, w, h, type, q) {
      calls.push(['encode', w, h, type, q]);
      const t = type === 'image/webp' && !webp ? 'image/png' : type;
      const body = type === 'image/jpeg' ? 'J' : 'A'.repeat(long);
      return 'data:' + t + ';base64,' + body;
    },
    release() { calls.push(['release']); },
  };
}

test('processing the operator\'s image', async () => {
  const B = brandWith(undefined);
  const img = (extra) => ({ name: 'logo.png', type: 'image/png', size: 1000, w: 4000, h: 3000, ...extra });
  const big = 2.5 * 1024 * 1024 + 10;
  const cases = [
    ['webp when the platform writes it', img(), {}, { ok: true, url: 'data:image/webp;base64,' },
      [['decode', 'logo.png'], ['encode', 1067, 800, 'image/webp', 0.92], ['release']]],
    ['png where it cannot', img(), { webp: false }, { ok: true, url: 'data:image/png;base64,' },
      [['decode', 'logo.png'], ['encode', 1067, 800, 'image/webp', 0.92], ['encode', 1067, 800, 'image/png', undefined], ['release']]],
    ['jpeg when too long', img({ w: 300, h: 200 }), { long: big }, { ok: true, url: 'data:image/jpeg;base64,J' },
      [['decode', 'logo.png'], ['encode', 300, 200, 'image/webp', 0.92], ['encode', 300, 200, 'image/jpeg', 0.85], ['release']]],
    ['not an image', img({ type: 'text/plain' }), {}, { ok: false, error: 'El archivo no es una imagen (usa PNG, JPG, WEBP o SVG)' }, []],
    ['no type', img({ type: '' }), {}, { ok: false, error: 'El archivo no es una imagen (usa PNG, JPG, WEBP o SVG)' }, []],
    ['15 MB is accepted', img({ size: 15 * 1024 * 1024 }), {}, { ok: true, url: 'data:image/webp;base64,' }, null],
    ['one byte more is not', img({ size: 15 * 1024 * 1024 + 1 }), {}, { ok: false, error: 'La imagen pesa más de 15 MB' }, []],
    ['unreadable', img(), { decodeFails: true }, { ok: false, error: 'No se pudo leer la imagen' }, [['decode', 'logo.png']]],
    ['empty file', img({ size: 0 }), {}, { ok: false, error: 'No se pudo leer la imagen' }, [['decode', 'logo.png']]],
  ];
  for (const [what, file, opts, want, calls] of cases) {
    const codec = fakeCodec(opts);
    const got = await B.processImage(file, codec);
    assert.deepEqual(plain(got), want, what);
    if (calls) assert.deepEqual(codec.calls, calls, what);
  }
  assert.deepEqual(plain(await B.processImage(img(), null)), { ok: false, error: 'No se pudo leer la imagen' }, 'no codec');
});
