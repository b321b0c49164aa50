'use strict';
// Recorded sounds on the panel's own engine in chromium: uploads stored in
// IndexedDB and played from media elements, the folder files found by
// probing, and what the engine then reports and plays.
const { test, expect } = require('@playwright/test');

const PANEL = '/games/zbl/control.html';
const MAX = 20971520;

// Before the page's scripts: a WAV maker, and a log of every media element
// that is asked to play.
function init() {
  window.__played = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    window.__played.push(this);
    return play.call(this);
  };
  // 16-bit stereo PCM at 44.1 kHz, `bytes` long in all; a 440 Hz tone in
  // its first second
  window.__wav = (bytes, name = 'tono.wav') => {
    const buf = new ArrayBuffer(bytes);
    const v = new DataView(buf);
    const text = (at, s) => [...s].forEach((c, i) => v.setUint8(at + i, c.charCodeAt(0)));
    const data = bytes - 44;
    text(0, 'RIFF');
    v.setUint32(4, bytes - 8, true);
    text(8, 'WAVEfmt ');
    v.setUint32(16, 16, true);
    v.setUint16(20, 1, true);
    v.setUint16(22, 2, true);
    v.setUint32(24, 44100, true);
    v.setUint32(28, 44100 * 4, true);
    v.setUint16(32, 4, true);
    v.setUint16(34, 16, true);
    text(36, 'data');
    v.setUint32(40, data, true);
    const frames = Math.min(44100, Math.floor(data / 4));
    for (let i = 0; i < frames; i++) {
      const s = Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / 44100));
      v.setInt16(44 + i * 4, s, true);
      v.setInt16(46 + i * 4, s, true);
    }
    return new File([buf], name, { type: 'audio/wav' });
  };
  window.__stored = () => new Promise((resolve) => {
    const req = indexedDB.open('zbl-sonidos', 1);
    req.onupgradeneeded = () => req.result.createObjectStore('archivos', { keyPath: 'key' });
    req.onsuccess = () => {
      const db = req.result;
      const all = db.transaction('archivos').objectStore('archivos').getAllKeys();
      all.onsuccess = () => {
        db.close();
        resolve(all.result.sort());
      };
    };
  });
}

async function open(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(init);
  await page.goto(PANEL);
  await page.waitForFunction(() => window.zblTest && window.zblTest.sound);
  return errors;
}

async function unlock(page) {
  await page.evaluate(() => window.zblTest.sound.unlock());
  await page.waitForFunction(() => window.zblTest.sound.unlocked());
}

// upload(id, scope, bytes | 'text', name) → true or the refusal's message
const upload = (page, id, scope, bytes, name) => page.evaluate(async ([i, s, b, n]) => {
  const f = b === 'text' ? new File(['esto no es audio, solo texto'], n, { type: 'audio/mpeg' }) : window.__wav(b, n);
  try {
    return await window.zblTest.sound.upload(i, s, f);
  } catch (e) {
    return e.message;
  }
}, [id, scope, bytes, name]);

test('uploads: exactly 20 MB is taken, a byte more, a text named .mp3 and an unknown cue are refused with nothing stored', async ({ page }) => {
  const errors = await open(page);
  const cases = [
    ['strike', '*', MAX + 1, 'grande.wav', 'El archivo pesa más de 20 MB'],
    ['strike', '*', 'text', 'cancion.mp3', 'Formato de audio no compatible'],
    ['aplausos', '*', 2000, 'a.wav', 'Sonido desconocido'],
  ];
  for (const [id, scope, bytes, name, message] of cases) {
    expect(await upload(page, id, scope, bytes, name), name).toBe(message);
  }
  expect(await page.evaluate(() => window.__stored())).toEqual([]);
  expect(await page.evaluate(() => window.zblTest.sound.uploadsList())).toEqual([]);
  expect(await upload(page, 'strike', '*', MAX, 'justo.wav')).toBe(true);
  expect(await page.evaluate(() => window.zblTest.sound.uploadsList()))
    .toEqual([{ key: '*/strike', id: 'strike', scope: '*', name: 'justo.wav', size: MAX }]);
  expect(await page.evaluate(() => window.__stored())).toEqual(['*/strike']);
  expect(errors).toEqual([]);
});

test('uploads persist across a restart and count per theme; the theme upload wins there', async ({ page }) => {
  const errors = await open(page);
  expect(await upload(page, 'strike', '*', 20000, 'todos.wav')).toBe(true);
  expect(await upload(page, 'strike', 'halloween', 20000, 'bruja.wav')).toBe(true);
  await page.reload();
  await page.waitForFunction(() => window.zblTest && window.zblTest.sound && window.zblTest.sound.uploadsList().length === 2);
  const seen = await page.evaluate(() => ['halloween', 'navidad'].map((t) => {
    const S = window.zblTest.sound;
    S.setTheme(t);
    return [t, S.uploadedCount(), S.sourceOf('strike')];
  }));
  expect(seen).toEqual([
    ['halloween', 2, { kind: 'subido', scope: 'halloween', name: 'bruja.wav', of: null }],
    ['navidad', 1, { kind: 'subido', scope: '*', name: 'todos.wav', of: null }],
  ]);
  // the audio card's note, under the game's own (classic) theme
  await expect(page.locator('#replacedNote')).toHaveText('1 sonido(s) propio(s) subidos desde Personalizar.');
  expect(await page.evaluate(() => window.zblTest.sound.removeUpload('strike', 'halloween'))).toBe(true);
  expect(await page.evaluate(() => window.__stored())).toEqual(['*/strike']);
  expect(errors).toEqual([]);
});

test('uploading especificar ends its alias: it plays the upload while REPETIDA keeps its own sound', async ({ page }) => {
  const errors = await open(page);
  await unlock(page);
  expect(await page.evaluate(() => window.zblTest.sound.sourceOf('especificar'))).toEqual({ kind: 'igual', scope: null, name: null, of: 'repetida' });
  expect(await upload(page, 'especificar', '*', 40000, 'duda.wav')).toBe(true);
  const played = await page.evaluate(() => {
    const S = window.zblTest.sound;
    S.play('especificar');
    const one = window.__played.length;
    S.play('repetida');
    return { one, two: window.__played.length, src: window.__played[0].src, volume: window.__played[0].volume };
  });
  expect(played.one).toBe(1);
  expect(played.two).toBe(1);
  expect(played.src).toMatch(/^blob:/);
  expect(played.volume).toBeCloseTo(0.8 * 0.9, 5);
  expect(errors).toEqual([]);
});

test('removing the upload of the music that plays crossfades back to the synthesized track', async ({ page }) => {
  // the panel asks for its music every second: fixed to the soft background
  await page.addInitScript(() => localStorage.setItem('zbl.musicMode', 'fondo'));
  const errors = await open(page);
  await unlock(page);
  await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing() && window.zblTest.sound.playing().key)).toBe('normal');
  expect(await upload(page, 'musica-fondo', '*', 400000, 'fondo.wav')).toBe(true);
  expect(await page.evaluate(() => window.zblTest.sound.playing().key)).toMatch(/^file:blob:/);
  const el = await page.evaluateHandle(() => window.__played[window.__played.length - 1]);
  expect(await el.evaluate((e) => e.loop)).toBe(true);
  await expect.poll(() => el.evaluate((e) => e.volume), { timeout: 3000 }).toBeCloseTo(0.64, 5);
  expect(await page.evaluate(() => window.zblTest.sound.removeUpload('musica-fondo', '*'))).toBe(true);
  expect(await page.evaluate(() => window.zblTest.sound.playing().key)).toBe('normal');
  const mid = await el.evaluate((e) => new Promise((r) => setTimeout(() => r([e.volume, e.paused]), 300)));
  expect(mid[0]).toBeGreaterThan(0);
  expect(mid[0]).toBeLessThan(0.64);
  expect(mid[1]).toBe(false);
  await expect.poll(() => el.evaluate((e) => e.paused), { timeout: 3000 }).toBe(true);
  expect(errors).toEqual([]);
});

test('folder files: the common folder at start, a theme folder at its first switch, a name that does not decode is absent', async ({ page }) => {
  // what the operator's folder would hold; every other name falls through to the store's page
  const wav = await (async () => {
    const p = await page.context().newPage();
    await p.addInitScript(init);
    await p.goto('/games/zbl/rules/common.js');
    const bytes = await p.evaluate(async () => [...new Uint8Array(await window.__wav(30000).arrayBuffer())]);
    await p.close();
    return Buffer.from(bytes);
  })();
  const asked = [];
  page.on('request', (r) => {
    const path = new URL(r.url()).pathname;
    if (path.startsWith('/games/zbl/sonidos/')) asked.push(path.slice('/games/zbl/sonidos/'.length));
  });
  for (const name of ['strike.wav', 'navidad/revelar.ogg']) {
    await page.route('**/games/zbl/sonidos/' + name, (route) => route.fulfill({ body: wav, contentType: 'audio/wav' }));
  }
  await page.route('**/games/zbl/sonidos/cara.mp3', (route) => route.fulfill({ body: 'ruido', contentType: 'audio/mpeg' }));
  const errors = await open(page);
  await page.waitForFunction(() => window.zblTest.sound.replaced().length === 1);
  await expect.poll(() => asked.filter((n) => !n.includes('/')).length, { timeout: 15000 }).toBe(35 * 4 - 2);
  expect(asked.filter((n) => n.startsWith('strike.'))).toEqual(['strike.mp3', 'strike.wav']);
  await expect(page.locator('#replacedNote')).toHaveText('Usando archivos de sonidos/: strike.');
  expect(await page.evaluate(() => window.zblTest.sound.sourceOf('cara').kind)).toBe('generado');
  // the panel sets the theme of its game every second: asked again at each look
  const underNavidad = () => page.evaluate(() => {
    const S = window.zblTest.sound;
    S.setTheme('navidad');
    return [S.replaced(), S.sourceOf('revelar')];
  });
  await expect.poll(underNavidad, { timeout: 15000 })
    .toEqual([['strike', 'navidad/revelar'], { kind: 'carpeta', scope: 'navidad', name: 'revelar.ogg', of: null }]);
  expect(asked.filter((n) => n.startsWith('navidad/revelar.'))).toEqual(['navidad/revelar.mp3', 'navidad/revelar.wav', 'navidad/revelar.ogg']);
  await unlock(page);
  expect(await page.evaluate(() => {
    window.zblTest.sound.play('strike');
    return window.__played.map((e) => e.src.slice(0, 5));
  })).toEqual(['blob:']);
  expect(errors).toEqual([]);
});

test('a played file sounds at the master volume × 0.9, measured from the element itself', async ({ page }) => {
  const errors = await open(page);
  await unlock(page);
  expect(await upload(page, 'strike', '*', 44 + 44100 * 4, 'golpe.wav')).toBe(true);
  const tone = 8000 / 32768; // the WAV's peak
  for (const volume of [0.8, 0.5]) {
    const peak = await page.evaluate(async (v) => {
      const S = window.zblTest.sound;
      S.setVolume(v);
      S.play('strike');
      const el = window.__played[window.__played.length - 1];
      // taken off the speakers into an analyser
      const ctx = new AudioContext();
      const an = ctx.createAnalyser();
      ctx.createMediaElementSource(el).connect(an);
      const buf = new Float32Array(an.fftSize);
      let top = 0;
      for (let i = 0; i < 30; i++) {
        await new Promise((r) => setTimeout(r, 20));
        an.getFloatTimeDomainData(buf);
        for (const x of buf) top = Math.max(top, Math.abs(x));
      }
      S.stopEffects();
      await ctx.close();
      return top;
    }, volume);
    expect(peak, String(volume)).toBeCloseTo(tone * volume * 0.9, 3);
  }
  expect(errors).toEqual([]);
});

test('the store is held by no one between operations; an aborted write or a store that cannot open leaves nothing', async ({ page }) => {
  const errors = await open(page);
  expect(await upload(page, 'strike', '*', 20000, 'uno.wav')).toBe(true);
  // a write that the database aborts, as a full disk does
  const aborted = await page.evaluate(async () => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...a) {
      const req = put.apply(this, a);
      this.transaction.abort();
      return req;
    };
    try {
      return await window.zblTest.sound.upload('cara', '*', window.__wav(20000, 'dos.wav'));
    } catch (e) {
      return e.message;
    } finally {
      IDBObjectStore.prototype.put = put;
    }
  });
  expect(aborted).toBe('Error al guardar');
  expect(await page.evaluate(() => window.__stored())).toEqual(['*/strike']);
  expect(await page.evaluate(() => window.zblTest.sound.uploadsList().map((u) => u.key))).toEqual(['*/strike']);
  // a newer version opens at once, so no connection was left open; after it
  // the game's version 1 no longer opens
  const upgraded = await page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('zbl-sonidos', 2);
    req.onblocked = () => resolve('blocked');
    req.onsuccess = () => {
      req.result.close();
      resolve('open');
    };
  }));
  expect(upgraded).toBe('open');
  expect(await upload(page, 'cara', '*', 20000, 'tres.wav')).toBe('No se pudo abrir el almacén de sonidos');
  expect(await page.evaluate(() => window.zblTest.sound.removeUpload('strike', '*').catch((e) => e.message)))
    .toBe('No se pudo abrir el almacén de sonidos');
  expect(await page.evaluate(() => window.zblTest.sound.uploadsList().map((u) => u.key))).toEqual(['*/strike']);
  expect(errors).toEqual([]);
});
