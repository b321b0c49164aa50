'use strict';
// Damaged stored values never stop the panel or throw away a good game: each
// store is damaged in each way beside a good saved game, and the panel must
// start, keep the good game and the damaged text, and reach a new game.
const { test, expect } = require('@playwright/test');
const { openPanel, state, expectToast } = require('./helpers/panel-helpers');

const nest = (inner, levels, open = '[', close = ']') => open.repeat(levels) + inner + close.repeat(levels);
const DEEP = nest('1', 5000);
const DEEP_RECORD = nest('1', 5000, '{"a":', '}');

const GOOD = {
  gameIndex: 1, gameName: 'Juego 2', totalRounds: 5, round: 2, phase: 'PLAY', waiting: false, showQuestion: true,
  q: { text: 'Pregunta', ref: { g: 1, r: 1 }, mult: 1, answers: [{ t: 'Uno', p: 30, shown: true, late: false }, { t: 'Dos', p: 20, shown: false, late: false }] },
  nextRef: { g: 1, r: 2 }, used: ['1:0', '1:1'], pool: 30, control: 'B', starter: 'B', strikes: 1, faceoff: 1,
  stealFailed: false, roundWinner: null, roundPoints: 0, startScores: { A: 10, B: 0 },
  teams: { A: { name: 'Azul', score: 10 }, B: { name: '', score: 0 } }, log: [], winner: null, theme: 'retro', mode: 'game', fm: null,
};
const SEQ = 5;

// Puts a record into an IndexedDB store of the page (made when missing).
function idbPut([name, store, keyPath, key, value]) {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(name, 1);
    req.onupgradeneeded = () => req.result.createObjectStore(store, keyPath ? { keyPath } : undefined);
    req.onerror = () => reject(req.error);
    req.onsuccess = () => {
      const db = req.result;
      const tx = db.transaction(store, 'readwrite');
      const v = typeof value === 'string' && value.startsWith('@parse:') ? JSON.parse(value.slice(7)) : value;
      if (keyPath) tx.objectStore(store).put(v);
      else tx.objectStore(store).put(v, key);
      tx.oncomplete = () => { db.close(); resolve(); };
      tx.onerror = () => reject(tx.error);
    };
  });
}

// One damaged value per store and kind: [store, kind, how to damage it].
// `local` is a localStorage text; `idb` an IndexedDB record.
const goodJson = JSON.stringify(GOOD);
const CASES = [
  ...['zbl.config', 'zbl.bank', 'zbl.fmbank', 'zbl.audio', 'zbl.marca'].flatMap((key) => [
    [key, 'not JSON', { local: [key, '{"x":'] }],
    [key, 'another type', { local: [key, key.endsWith('bank') ? '{"name":"x"}' : '[7,"x"]'] }],
    [key, 'deep list', { local: [key, DEEP] }],
    [key, 'deep record', { local: [key, DEEP_RECORD] }],
  ]),
  ...[
    ['zbl.config', 'faceoffMax', '{"faceoffMax":#,"fmGoal":#,"fmTime1":#,"fmPrize":#}'],
    ['zbl.config', 'multipliers', '{"multipliers":#}'],
    ['zbl.config', 'gameIndex', '{"gameIndex":#,"teamNames":[#,#]}'],
    ['zbl.bank', 'game name', '[{"name":#,"rounds":[{"q":"¿Qué?","a":[["Algo",10]]}]},{"name":"B","rounds":[{"q":"¿Y?","a":[["Otro",5]]}]}]'],
    ['zbl.fmbank', 'set name', '[{"name":#,"qs":[{"q":"¿Qué?","a":[{"t":"Algo","p":10,"v":[#]}]}]}]'],
    ['zbl.audio', 'volume', '{"volume":#,"sfx":#}'],
    ['zbl.marca', 'name', '{"name":#,"logo":#}'],
  ].flatMap(([key, field, text]) => [
    [key, 'deep ' + field, { local: [key, text.replaceAll('#', DEEP)] }],
    [key, 'shallow ' + field, { local: [key, text.replaceAll('#', '[[{"a":["7"]}]]')] }],
  ]),
  ['zbl.musicMode', 'deep list', { local: ['zbl.musicMode', DEEP] }],
  ['zbl.musicMode', 'unknown', { local: ['zbl.musicMode', 'fiesta'] }],
  ['zbl.stateSeq', 'not a number', { local: ['zbl.stateSeq', 'x'] }],
  ['zbl.stateSeq', 'deep list', { local: ['zbl.stateSeq', DEEP] }],
  ['zbl.stateSeq', 'too large', { local: ['zbl.stateSeq', '1e400'] }],
  // the state: the damaged copy is the newer one; the other holds the good game
  ['zbl.state', 'not JSON', { local: ['zbl.state', '{"phase":'], seq: SEQ + 3 }],
  ['zbl.state', 'another type', { local: ['zbl.state', '[1]'], seq: SEQ + 3 }],
  ['zbl.state', 'deep list', { local: ['zbl.state', DEEP], seq: SEQ + 3 }],
  ['zbl.state', 'not a game', { local: ['zbl.state', JSON.stringify({ ...GOOD, gameIndex: 40 })], seq: SEQ + 3 }],
  ['zbl.state', 'deep fields', { local: ['zbl.state', goodJson.replace('"pool":30', '"pool":' + DEEP).replace('"round":2', '"round":2,"extra":' + DEEP)], seq: SEQ + 3, kept: 'restored' }],
  ['zbl-estado', 'not JSON', { idb: ['zbl-estado', 'estado', null, 'actual', { seq: SEQ + 3, json: '{"phase":' }] }],
  ['zbl-estado', 'another type', { idb: ['zbl-estado', 'estado', null, 'actual', { seq: SEQ + 3, json: 7 }] }],
  ['zbl-estado', 'deep record', { idb: ['zbl-estado', 'estado', null, 'actual', '@parse:' + JSON.stringify({ seq: SEQ + 3, json: nest('1', 1000) }).replace('"' + nest('1', 1000) + '"', nest('1', 1000))] }],
  ['zbl-estado', 'deep text', { idb: ['zbl-estado', 'estado', null, 'actual', { seq: SEQ + 3, json: DEEP }] }],
  ['zbl-estado', 'not a record', { idb: ['zbl-estado', 'estado', null, 'actual', '@parse:' + nest('1', 1000)] }],
  ['zbl-sonidos', 'deep name', { idb: ['zbl-sonidos', 'archivos', 'key', null, '@parse:' + JSON.stringify({ key: 'all/revelar', id: 'revelar', scope: 'all', size: 1, blob: 1 }).replace('"blob":1', '"blob":1,"name":' + nest('1', 1000) + ',"size2":' + nest('1', 1000))] }],
  ['zbl-sonidos', 'another type', { idb: ['zbl-sonidos', 'archivos', 'key', null, { key: 'all/revelar', id: 'revelar', scope: 'all', name: { n: [1] }, size: 'x', blob: 'x' }] }],
];

test('damaged stored values: the panel starts, keeps the good game and the damaged text, and reaches a new game', async ({ browser, baseURL }) => {
  test.setTimeout(240_000);
  const rows = [];
  for (const [store, kind, damage] of CASES) {
    const context = await browser.newContext({ baseURL });
    const page = await context.newPage();
    // the good game in both copies, then the damage
    await page.goto('/games/zbl/broadcast/link.js');
    await page.evaluate(([json, seq]) => {
      localStorage.setItem('zbl.state', json);
      localStorage.setItem('zbl.stateSeq', String(seq));
    }, [goodJson, SEQ]);
    await page.evaluate(idbPut, ['zbl-estado', 'estado', null, 'actual', { seq: SEQ, json: goodJson }]);
    if (damage.local) {
      await page.evaluate(([k, v, seq]) => {
        localStorage.setItem(k, v);
        if (seq) localStorage.setItem('zbl.stateSeq', String(seq));
      }, [...damage.local, damage.seq]);
    }
    if (damage.idb) await page.evaluate(idbPut, damage.idb);
    const row = { store, kind, starts: false, newGame: false, kept: false };
    try {
      const { errors } = await openPanel(page);
      const s = await state(page);
      await expect(page.locator('#hdrName')).not.toBeEmpty();
      row.starts = errors.length === 0;
      if (errors.length) row.error = errors[0].slice(0, 80);
      // the good game is the one in play, and a damaged text other than the
      // state is still there as it was
      const stillStored = damage.local && damage.local[0] !== 'zbl.state'
        ? await page.evaluate((k) => localStorage.getItem(k), damage.local[0]) === damage.local[1] : true;
      row.kept = s.round === GOOD.round && s.teams.A.name === 'Azul' && s.pool === (damage.kept ? 0 : 30) && stillStored;
      if (damage.kept) row.kept = row.kept && !('extra' in s);
      await page.click('#btnSettings');
      await expect(page.locator('#settingsDlg')).toBeVisible();
      await page.click('#setCancel');
      await page.click('#btnNewGame');
      await page.click('#confirmYes');
      const n = await state(page);
      await page.keyboard.press('Enter');
      const r = await state(page);
      row.newGame = n.round === 0 && n.phase === 'SETUP' && r.round === 1;
    } catch (e) {
      row.error = String(e.message).split('\n')[0].slice(0, 80);
    }
    rows.push(row);
    await context.close();
  }
  const yes = (v) => (v ? 'yes' : 'NO');
  console.log('\n| store | damage | panel starts | new game reachable | good data kept |\n|---|---|---|---|---|\n' +
    rows.map((r) => `| ${r.store} | ${r.kind} | ${yes(r.starts)} | ${yes(r.newGame)} | ${yes(r.kept)} |${r.error ? ' ' + r.error : ''}`).join('\n'));
  expect(rows.filter((r) => !r.starts || !r.newGame || !r.kept)).toEqual([]);
});

test.describe('the saved copies', () => {
  const copyOf = (page) => page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('zbl-estado');
    req.onsuccess = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains('estado')) { db.close(); resolve('no store'); return; }
      const get = db.transaction('estado').objectStore('estado').get('actual');
      get.onsuccess = () => { resolve(get.result || null); db.close(); };
    };
  }));

  test('a newer copy that cannot be restored gives way to the other, and the panel says so', async ({ page }) => {
    await page.goto('/games/zbl/broadcast/link.js');
    await page.evaluate(idbPut, ['zbl-estado', 'estado', null, 'actual', { seq: 9, json: '{"phase":' }]);
    await openPanel(page, { state: GOOD, store: { 'zbl.stateSeq': '4' } });
    expect(await state(page)).toEqual(GOOD);
    await expectToast(page, 'Partida restaurada de la copia anterior: la más reciente no se pudo leer');
    // the next save is numbered above both
    await page.keyboard.press('Digit2');
    await expect.poll(async () => (await copyOf(page)).seq).toBe(10);
  });

  test('no copy that restores: a new game, and the panel says the saved one could not be read', async ({ page }) => {
    await openPanel(page, { state: '{"phase":' });
    expect((await state(page)).phase).toBe('SETUP');
    await expectToast(page, 'Aviso: la partida guardada no se pudo leer; empieza una partida nueva');
  });

  test('a database without its store, or at another version, is mended on open and takes every save', async ({ browser, baseURL }) => {
    const breakings = {
      'without its store': () => new Promise((resolve) => {
        const req = indexedDB.open('zbl-estado', 1);
        req.onupgradeneeded = () => req.result.createObjectStore('otra');
        req.onsuccess = () => { req.result.close(); resolve(); };
      }),
      'at version 3 without its store': () => new Promise((resolve) => {
        const req = indexedDB.open('zbl-estado', 3);
        req.onsuccess = () => { req.result.close(); resolve(); };
      }),
      'at version 2 with its store': () => new Promise((resolve) => {
        const req = indexedDB.open('zbl-estado', 2);
        req.onupgradeneeded = () => req.result.createObjectStore('estado');
        req.onsuccess = () => { req.result.close(); resolve(); };
      }),
    };
    for (const [name, breakIt] of Object.entries(breakings)) {
      const context = await browser.newContext({ baseURL });
      const page = await context.newPage();
      await page.goto('/games/zbl/broadcast/link.js');
      await page.evaluate(breakIt);
      await openPanel(page);
      for (const key of ['Enter', 'Digit1', 'KeyA']) await page.keyboard.press(key);
      const s = await state(page);
      await expect.poll(async () => (await copyOf(page)).seq, name).toBe(3);
      expect(JSON.parse((await copyOf(page)).json), name).toEqual(s);
      expect(await page.evaluate(() => window.__toasts), name).not.toContain(
        'Aviso: la copia de respaldo de la partida no funciona; se sigue guardando solo en el navegador');
      await context.close();
    }
  });

  test('in the launcher every save also goes to the host, and the host\'s newer copy wins at start', async ({ page }) => {
    await page.addInitScript((json) => {
      window.__saves = [];
      window.velmora = {
        invoke(name, args) {
          if (name === 'load_game') return Promise.resolve({ seq: 40, json });
          if (name === 'save_game') window.__saves.push(args);
          return Promise.resolve(null);
        },
      };
    }, goodJson);
    await openPanel(page, { state: { ...GOOD, round: 1 }, store: { 'zbl.stateSeq': '39' } });
    expect(await state(page)).toEqual(GOOD);
    await page.keyboard.press('Digit2');
    const saves = await page.evaluate(() => window.__saves);
    expect(saves.map((a) => a.seq)).toEqual(['41']);
    expect(JSON.parse(saves[0].state)).toEqual(await state(page));
  });

  test('a host that cannot keep the save is reported once; the browser\'s copies go on', async ({ page }) => {
    await page.addInitScript(() => {
      window.velmora = {
        invoke: (name) => (name === 'save_game' ? Promise.reject(new Error('disco lleno')) : Promise.resolve(null)),
      };
    });
    await openPanel(page);
    for (const key of ['Enter', 'Digit1', 'KeyA']) await page.keyboard.press(key);
    const warning = 'Aviso: el programa no pudo guardar su copia de la partida; se sigue guardando en el navegador';
    await expect.poll(() => page.evaluate(() => window.__toasts)).toContain(warning);
    expect((await page.evaluate(() => window.__toasts)).filter((t) => t === warning)).toHaveLength(1);
    expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.state')))).toEqual(await state(page));
  });

  test('a copy whose writes fail is reported once; localStorage still takes every save', async ({ page }) => {
    await page.addInitScript(() => {
      // every write transaction of the state database aborts
      const open = IDBDatabase.prototype.transaction;
      IDBDatabase.prototype.transaction = function (store, mode, opts) {
        const tx = open.call(this, store, mode, opts);
        if (this.name === 'zbl-estado' && mode === 'readwrite') setTimeout(() => tx.abort(), 0);
        return tx;
      };
    });
    await openPanel(page);
    for (const key of ['Enter', 'Digit1', 'KeyA', 'Digit2']) await page.keyboard.press(key);
    const warning = 'Aviso: la copia de respaldo de la partida no funciona; se sigue guardando solo en el navegador';
    await expect.poll(() => page.evaluate(() => window.__toasts)).toContain(warning);
    await page.keyboard.press('Digit3');
    await page.waitForTimeout(100);
    expect((await page.evaluate(() => window.__toasts)).filter((t) => t === warning)).toHaveLength(1);
    expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.state')))).toEqual(await state(page));
  });
});

test('a saved final with a deep extra field reaches the broadcast without it; a send that fails is said', async ({ page, context, baseURL }) => {
  await openPanel(page);
  const sound = await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.act('fmStart', { set: 0, team: 'A' });
    return JSON.parse(JSON.stringify(P.state()));
  });
  const extra = JSON.stringify(sound).replace('"phase":"P1"', '"phase":"P1","notas":' + DEEP)
    .replace('"shown":', '"extra":' + DEEP + ',"shown":');
  const p = await context.newPage();
  await p.addInitScript((t) => { if (!sessionStorage.getItem('__x')) { sessionStorage.setItem('__x', 1); localStorage.setItem('zbl.state', t); localStorage.setItem('zbl.stateSeq', '99'); } }, extra);
  const { errors } = await openPanel(p);
  const restored = await state(p);
  expect([restored.mode, 'notas' in restored.fm]).toEqual(['fm', false]);
  expect(restored.fm).toEqual(sound.fm);
  // the broadcast side of the link receives the whole state
  const peer = await context.newPage();
  await peer.goto(new URL('/games/zbl/broadcast/link.js', baseURL).href);
  await peer.evaluate(async () => {
    const { createLink } = await import('/games/zbl/broadcast/link.js');
    window.__got = [];
    window.__link = createLink('broadcast', (m) => window.__got.push(m));
    window.__link.send('hello');
  });
  await expect.poll(() => peer.evaluate(() => window.__got.filter((m) => m.type === 'update').length)).toBeGreaterThan(0);
  expect(await peer.evaluate(() => window.__got.find((m) => m.type === 'update').payload.state.fm.phase)).toBe('P1');
  expect(errors).toEqual([]);

  // a state the link cannot copy: logged and said on the panel, once
  const logged = [];
  p.on('console', (m) => { if (m.type() === 'error') logged.push(m.text()); });
  await p.evaluate(() => {
    const s = window.zblTest.panel.state();
    s.unsendable = () => 0;
    window.zblTest.panel.commit(null, true);
    window.zblTest.panel.commit(null, true);
  });
  await expectToast(p, 'Aviso: no se pudo enviar la partida al broadcast');
  expect((await p.evaluate(() => window.__toasts)).filter((t) => t.startsWith('Aviso: no se pudo enviar'))).toHaveLength(1);
  expect(logged.some((t) => t.includes('"update" not sent'))).toBe(true);
});
