'use strict';
// The panel as owner of the game: undo, delayed sounds, saving and restoring,
// and the broadcast's greeting and connection.
const { test, expect } = require('@playwright/test');
const { openPanel, openPeer, state, plays, clearCalls, act, winRound, expectToast } = require('./helpers/panel-helpers');

test('300 changes can be undone, the 301st undo has nothing left', async ({ page }) => {
  await openPanel(page);
  const first = await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.act('setWaiting', !P.state().waiting);
    const after1 = JSON.stringify(P.state());
    for (let i = 0; i < 300; i++) P.act('setWaiting', !P.state().waiting);
    for (let i = 0; i < 300; i++) P.undo();
    return { after1, now: JSON.stringify(P.state()), canUndo: P.canUndo() };
  });
  expect(first.now).toBe(first.after1); // the oldest snapshot was dropped
  expect(first.canUndo).toBe(false);
  await expect(page.locator('#btnUndo')).toBeDisabled();
  await page.keyboard.press('Backspace');
  await expectToast(page, 'No hay nada que deshacer');
});

test('an invalid action records nothing; a pure signal sounds but leaves no snapshot', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  await openPanel(page);
  await expect.poll(() => peer.evaluate(() => window.__got.length)).toBeGreaterThan(0);
  const n0 = await peer.evaluate(() => window.__got.length);
  await clearCalls(page);
  await act(page, 'strike'); // SETUP: refused
  await page.waitForTimeout(150);
  expect(await peer.evaluate(() => window.__got.length)).toBe(n0);
  expect(await plays(page)).toEqual([]);
  await act(page, 'dupe');
  expect((await plays(page)).map((c) => c.cue)).toEqual(['repetida']);
  await expect.poll(() => peer.evaluate(() => window.__got.length)).toBe(n0 + 1);
  await expect(page.locator('#btnUndo')).toBeDisabled();
});

test('delayed cues follow their schedule, and undo cancels the pending ones', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  await openPanel(page, { clock: 'paused' });
  await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.mainAction();
    P.act('reveal', 1);
    P.act('play', 'A');
    P.act('reveal', 2);
    P.act('reveal', 3);
  });
  await page.clock.runFor(2000); // the cues of the set-up play out
  await clearCalls(page);
  await page.keyboard.press('Digit4'); // the last answer: closes the round
  await page.clock.runFor(1200);
  const got = await plays(page);
  const heard = got.map((c) => [c.cue, c.t - got[0].t, c.arg]);
  expect(heard).toEqual([['revelar', 0, false], ['puntos', 380, undefined], ['ganaRonda', 1100, undefined]]);

  // again, and undo before the delayed cues are due
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Digit4');
  await clearCalls(page);
  await page.clock.runFor(200);
  await page.keyboard.press('Backspace');
  await page.clock.runFor(2000);
  expect(await plays(page)).toEqual([]);
  await expectToast(page, 'Acción deshecha');
  const last = await peer.evaluate(() => window.__got.filter((m) => m.type === 'update').pop());
  expect(last.payload).toMatchObject({ fx: null, reset: true });
  expect(last.payload.state.phase).toBe('PLAY');
});

test('a game over with a winner holds the music; NUEVA PARTIDA cuts what is pending', async ({ page }) => {
  await openPanel(page, { clock: true });
  for (let i = 0; i < 4; i++) await winRound(page, 'A');
  await page.clock.runFor(2000);
  await clearCalls(page);
  await page.keyboard.press('Enter');
  expect((await plays(page)).map((c) => (c.op === 'hold' ? ['hold', c.s] : c.cue))).toEqual([['hold', 3.3], 'ganador']);
  expect(await page.evaluate(() => window.__rec.calls.filter((c) => c.op === 'cue').pop().cue)).toBe('victoria');

  // a round closed by a reveal leaves puntos and ganaRonda pending
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Digit9'); // nothing
  await page.evaluate(() => window.zblTest.panel.act('resetRound'));
  await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.act('reveal', 1);
    P.act('play', 'A');
    const n = P.state().q.answers.length;
    for (let i = 2; i <= n; i++) P.act('reveal', i);
  });
  await clearCalls(page);
  await page.click('#btnNewGame');
  await page.keyboard.press('Enter');
  await page.clock.runFor(2000);
  const calls = await page.evaluate(() => window.__rec.calls.map((c) => c.op + ':' + (c.cue || '')));
  expect(calls).toContain('stopEffects:');
  expect(calls.filter((c) => c.startsWith('play:'))).toEqual([]);
  expect(calls.filter((c) => c.startsWith('cue:')).pop()).toBe('cue:tema'); // back in SETUP
});

test('a new game can be undone; choosing another game cannot', async ({ page }) => {
  await openPanel(page);
  await winRound(page, 'B');
  const before = await state(page);
  await page.click('#btnNewGame');
  await page.click('#confirmYes');
  await expectToast(page, 'Nueva partida');
  expect((await state(page)).round).toBe(0);
  await expect(page.locator('#btnUndo')).toBeEnabled();
  await page.click('#btnUndo');
  expect(await state(page)).toEqual(before);

  // declined: the selector goes back to the game in play
  await page.selectOption('#gameSel', '1');
  await expect(page.locator('#confirmText')).toHaveText('Cambiar de juego reinicia la partida (se pierden los puntos). ¿Continuar?');
  await page.click('#confirmNo');
  await expect(page.locator('#gameSel')).toHaveValue('0');
  expect((await state(page)).round).toBe(1);

  await page.selectOption('#gameSel', '1');
  await page.click('#confirmYes');
  await expectToast(page, 'Juego: Juego 2');
  const s = await state(page);
  expect([s.gameIndex, s.round, s.phase]).toEqual([1, 0, 'SETUP']);
  await expect(page.locator('#btnUndo')).toBeDisabled();
  expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.config'))).gameIndex).toBe(1);
  // in SETUP another game needs no question
  await page.selectOption('#gameSel', '2');
  await expect(page.locator('#confirmDlg')).toBeHidden();
  expect((await state(page)).gameIndex).toBe(2);
});

test('a reload in round 3 restores the game, with nothing to undo', async ({ page }) => {
  await openPanel(page);
  await winRound(page, 'A');
  await winRound(page, 'B');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit2');
  const before = await state(page);
  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  await expectToast(page, 'Partida restaurada');
  expect(await state(page)).toEqual(before);
  await expect(page.locator('#btnUndo')).toBeDisabled();
  await expect(page.locator('#chRound')).toHaveText('3 / 4');
});

test('every save also lands in IndexedDB; at start the newer copy wins', async ({ page }) => {
  await openPanel(page);
  await page.keyboard.press('Enter');
  const early = { state: await page.evaluate(() => localStorage.getItem('zbl.state')), seq: await page.evaluate(() => localStorage.getItem('zbl.stateSeq')) };
  await page.keyboard.press('Digit1');
  await page.keyboard.press('KeyA');
  const late = await state(page);
  const copy = () => page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('zbl-estado', 1);
    req.onsuccess = () => {
      const get = req.result.transaction('estado').objectStore('estado').get('actual');
      get.onsuccess = () => { resolve(get.result); req.result.close(); };
    };
  }));
  await expect.poll(async () => (await copy()).seq).toBe(3);
  expect(JSON.parse((await copy()).json)).toEqual(late);

  // the browser died before localStorage reached the disk: its copy is older
  await page.evaluate((e) => {
    localStorage.setItem('zbl.state', e.state);
    localStorage.setItem('zbl.stateSeq', e.seq);
  }, early);
  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  expect(await state(page)).toEqual(late);

  // and the other way round: a newer localStorage copy is kept
  await page.keyboard.press('Digit2');
  const newest = await state(page);
  await page.evaluate(() => new Promise((resolve) => {
    const req = indexedDB.open('zbl-estado', 1);
    req.onsuccess = () => {
      const tx = req.result.transaction('estado', 'readwrite');
      tx.objectStore('estado').put({ seq: 1, json: '{}' }, 'actual');
      tx.oncomplete = () => { req.result.close(); resolve(); };
    };
  }));
  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  expect(await state(page)).toEqual(newest);
});

test.describe('restoring a saved state', () => {
  const good = {
    gameIndex: 1, gameName: 'Juego 2', totalRounds: 5, round: 2, phase: 'PLAY', waiting: false, showQuestion: true,
    q: { text: 'Pregunta', ref: { g: 1, r: 1 }, mult: 1, answers: [{ t: 'Uno', p: 30, shown: true, late: false }, { t: 'Dos', p: 20, shown: false, late: false }] },
    nextRef: { g: 1, r: 2 }, used: ['1:0', '1:1'], pool: 30, control: 'B', starter: 'B', strikes: 1, faceoff: 1,
    stealFailed: false, roundWinner: null, roundPoints: 0, startScores: { A: 10, B: 0 },
    teams: { A: { name: 'Azul', score: 10 }, B: { name: '', score: 0 } }, log: [], winner: null, theme: 'retro', mode: 'game', fm: null,
  };

  test('a sound state comes back as it was', async ({ page }) => {
    await openPanel(page, { state: good });
    expect(await state(page)).toEqual(good);
    await expectToast(page, 'Partida restaurada');
  });

  test('states that are not a game start a new one', async ({ page }) => {
    const cases = [
      ['not JSON', '{"phase":'],
      ['a list', JSON.stringify([good])],
      ['no teams', JSON.stringify({ ...good, teams: undefined })],
      ['teams not a record', JSON.stringify({ ...good, teams: 'AB' })],
      ['no phase', JSON.stringify({ ...good, phase: '' })],
      ['unknown phase', JSON.stringify({ ...good, phase: 'FIESTA' })],
      ['gameIndex beyond the bank', JSON.stringify({ ...good, gameIndex: 4 })],
      ['gameIndex not a number', JSON.stringify({ ...good, gameIndex: '1' })],
      ['q without answers', JSON.stringify({ ...good, q: { text: 'x' } })],
    ];
    for (const [name, text] of cases) {
      const p = await page.context().newPage();
      const { errors } = await openPanel(p, { state: text });
      const s = await state(p);
      expect([name, s.round, s.phase, s.gameIndex]).toEqual([name, 0, 'SETUP', 0]);
      // the operator is told that the saved game was there but could not be read
      expect(await p.evaluate(() => window.__toasts), name).toEqual(['Aviso: la partida guardada no se pudo leer; empieza una partida nueva']);
      expect(errors, name).toEqual([]);
      await p.close();
    }
  });

  test('a broken Fast Money final comes back as the main game', async ({ page }) => {
    await openPanel(page, { state: { ...good, mode: 'fm', fm: { phase: 'P1' } } });
    const s = await state(page);
    expect([s.mode, s.fm, s.round, s.phase]).toEqual(['game', null, 2, 'PLAY']);
    await expect(page.locator('body')).not.toHaveClass(/mode-fm/);
  });

  test('a Fast Money final comes back only when the whole record is sound', async ({ page }) => {
    await openPanel(page);
    const sound = await page.evaluate(() => {
      const P = window.zblTest.panel;
      P.act('fmStart', { set: 0, team: 'A' });
      return JSON.parse(JSON.stringify(P.state()));
    });
    expect(sound.mode).toBe('fm');
    const cases = [
      ['the sound record', sound.fm, 'fm'],
      ['cells but no questions', { ...sound.fm, qs: undefined }, 'game'],
      ['cells of one player', { ...sound.fm, cells: [sound.fm.cells[0]] }, 'game'],
      ['a clock in text', { ...sound.fm, timer: { ...sound.fm.timer, left: 'diez' } }, 'game'],
    ];
    for (const [name, fm, mode] of cases) {
      const p = await page.context().newPage();
      const { errors } = await openPanel(p, { state: { ...sound, fm } });
      const s = await state(p);
      expect([name, s.mode, s.mode === 'fm' ? s.fm : null]).toEqual([name, mode, mode === 'fm' ? sound.fm : null]);
      expect(errors, name).toEqual([]);
      await p.close();
    }
  });

  test('in a restored final NUEVA PARTIDA is on the Fast Money card and leads back to the game', async ({ page }) => {
    await openPanel(page);
    await page.evaluate(() => window.zblTest.panel.act('fmStart', { set: 0, team: 'B' }));
    await page.reload();
    await page.waitForFunction(() => window.zblTest);
    expect((await state(page)).mode).toBe('fm');
    await expect(page.locator('#btnNewGame')).toBeHidden();
    await page.click('#fmNewGame');
    await expect(page.locator('#confirmText')).toContainText(' (se sale de Dinero rápido)');
    await page.click('#confirmYes');
    const s = await state(page);
    expect([s.mode, s.fm, s.phase]).toEqual(['game', null, 'SETUP']);
    await expect(page.locator('#fmNewGame')).toBeHidden();
    await expect(page.locator('#btnNewGame')).toBeVisible();
  });

  test('a stored bank with a damaged answer gives way to the built-in one; start-up goes on', async ({ page }) => {
    const bank = [{ name: 'Roto', rounds: [{ q: '¿Qué?', a: [['Algo', 10], null] }] }];
    const { errors } = await openPanel(page, { store: { 'zbl.bank': JSON.stringify(bank) } });
    await expect(page.locator('#gameSel option').first()).toHaveText('Juego 1 (4 rondas)');
    await expect(page.locator('#themeSel option')).toHaveCount(await page.evaluate(async () => (await import('/games/zbl/banks/themes.js')).THEMES.length));
    await expect(page.locator('#connTxt')).toHaveText('Broadcast desconectado');
    expect(errors).toEqual([]);
  });

  test('a missing theme takes the one of the settings', async ({ page }) => {
    await openPanel(page, { state: { ...good, theme: '' }, config: { theme: 'navidad' } });
    expect((await state(page)).theme).toBe('navidad');
  });

  test('a hostile state is normalised and never breaks the panel', async ({ page }) => {
    const hostile = {
      ...good,
      gameName: '<script>window.__x=1</script>',
      round: 'tres', pool: { n: 1 }, strikes: 99, control: 'Z', starter: ['A'],
      used: Array.from({ length: 50000 }, (_, i) => (i % 3 ? 'k' + i : i)),
      log: Array.from({ length: 20000 }, (_, i) => ({ round: 1, mult: 1, team: i % 2 ? 'A' : 'B', points: 5, how: '<i>x</i>' })).concat(['x', null]),
      teams: { A: { name: '<img src=x onerror=window.__x=1>' + 'a'.repeat(100), score: 'mucho' }, B: null },
      q: { text: '<b>¿Qué?</b>', ref: 'x', mult: -3, answers: [...Array.from({ length: 30 }, (_, i) => ({ t: '<u>r' + i + '</u>', p: '9', shown: 1 })), 7] },
      startScores: null,
    };
    const { errors } = await openPanel(page, { state: hostile });
    const s = await state(page);
    expect(s.round).toBe(0);
    expect(s.pool).toBe(0);
    expect(s.strikes).toBe(3);
    expect([s.control, s.starter]).toEqual([null, null]);
    expect(s.used.length).toBe(1000);
    expect(s.used.every((k) => typeof k === 'string')).toBe(true);
    expect(s.log.length).toBe(1000);
    expect(s.log[0].how).toBe('manual');
    expect(s.teams.A).toEqual({ name: ('<img src=x onerror=window.__x=1>' + 'a'.repeat(100)).slice(0, 40), score: 0 });
    expect(s.teams.B).toEqual({ name: '', score: 0 });
    expect(s.q.answers.length).toBe(8);
    expect(s.q.answers[0]).toEqual({ t: '<u>r0</u>', p: 0, shown: false, late: false });
    expect([s.q.mult, s.q.ref]).toEqual([1, { g: 0, r: 0 }]);
    expect(s.startScores).toEqual({ A: 0, B: 0 });
    await expect(page.locator('#chGame')).toHaveText('<script>window.__x=1</script>');
    await expect(page.locator('#answers .ans:nth-child(1) .txt')).toHaveText('<u>r0</u>');
    expect(await page.locator('#answers u, #sbLog i, #qText b').count()).toBe(0);
    expect(await page.evaluate(() => window.__x)).toBeUndefined();
    // and the game goes on from there
    await page.keyboard.press('Digit2');
    expect((await state(page)).q.answers[1].shown).toBe(true);
    expect(errors).toEqual([]);
  });
});

test.describe('the broadcast link', () => {
  test('a late broadcast gets the whole state on "hello", a ping after silence too', async ({ page, context, baseURL }) => {
    await openPanel(page, { clock: 'paused' });
    await expect(page.locator('#connTxt')).toHaveText('Desconectado'); // until the first check
    await page.clock.runFor(1000);
    await expect(page.locator('#connTxt')).toHaveText('Broadcast desconectado');
    await winRound(page, 'A');
    await page.keyboard.press('Enter');
    const now = await state(page);
    const peer = await openPeer(context, baseURL);
    await page.bringToFront();
    await peer.evaluate(() => window.__link.send('hello'));
    await expect.poll(() => peer.evaluate(() => window.__got.length)).toBe(1);
    const m = await peer.evaluate(() => window.__got[0]);
    expect(m).toMatchObject({ app: 'zbl', from: 'control', type: 'update', payload: { fx: null, reset: true, attract: false } });
    expect(m.payload.state).toEqual(now);

    // pings while greeted bring nothing more
    await page.clock.runFor(1000);
    await expect(page.locator('#connTxt')).toHaveText('Broadcast conectado');
    await expect(page.locator('#conn')).toHaveClass(/(^|\s)on(\s|$)/);
    await peer.evaluate(() => window.__link.send('ping'));
    await page.waitForTimeout(100);
    expect(await peer.evaluate(() => window.__got.length)).toBe(1);

    // 5 s of silence: lost; the next ping gets the whole state again
    await page.clock.runFor(5000);
    await expect(page.locator('#connTxt')).toHaveText('Broadcast desconectado');
    await expect(page.locator('#conn')).not.toHaveClass(/(^|\s)on(\s|$)/);
    await peer.evaluate(() => window.__link.send('ping'));
    await expect.poll(() => peer.evaluate(() => window.__got.length)).toBe(2);
    expect(await peer.evaluate(() => window.__got[1].payload.reset)).toBe(true);
    await page.clock.runFor(1000);
    await expect(page.locator('#connTxt')).toHaveText('Broadcast conectado');
  });

  test('a reopened panel greets the broadcast on its first ping; strangers are ignored', async ({ page, context, baseURL }) => {
    const peer = await openPeer(context, baseURL);
    await openPanel(page);
    // the panel sends the state once at start, and "brand"
    await expect.poll(() => peer.evaluate(() => window.__got.map((m) => m.type))).toEqual(['update', 'brand']);
    await peer.evaluate(() => window.__link.send('ping'));
    await expect.poll(() => peer.evaluate(() => window.__got.length)).toBe(3);
    // messages of another shape, app or role change nothing
    await peer.evaluate(() => {
      const ch = new BroadcastChannel('zbl');
      ch.postMessage({ app: 'otro', from: 'broadcast', id: 'x1', type: 'hello' });
      ch.postMessage({ app: 'zbl', from: 'control', id: 'x2', type: 'hello' });
      ch.postMessage('hello');
      ch.postMessage({ app: 'zbl', from: 'broadcast', type: 'hello' });
      ch.close();
    });
    await page.waitForTimeout(300);
    // (the peer's own link hears the fake "control" message; the panel sent nothing)
    expect(await peer.evaluate(() => window.__got.filter((m) => m.id.startsWith('control')).length)).toBe(3);
  });
});

test('start-up wires Fast Money and the dialogs in order, each with its own share, before the panel is published', async ({ page }) => {
  await page.addInitScript(() => { window.__wired = []; });
  // each part's module is served with its wire watched: the name, whether
  // the panel's handle is out yet, and whether it was handed the game's
  // actions (the editor and the personalization window are not)
  const parts = { Settings: 'settings.js', FmPanel: 'fmview.js', Editor: 'editor.js', Personalize: 'personalize.js' };
  for (const [name, file] of Object.entries(parts)) {
    await page.route('**/games/zbl/panel/' + file, async (route) => {
      const response = await route.fetch();
      const watch = `
{
  const part = ${name};
  const wire = part.wire;
  part.wire = (api) => {
    window.__wired.push([${JSON.stringify(name)}, !!globalThis.zblTest, typeof api.act]);
    return typeof wire === 'function' ? wire.call(part, api) : undefined;
  };
}
`;
      await route.fulfill({ response, body: (await response.text()) + watch });
    });
  }
  await openPanel(page);
  expect(await page.evaluate(() => window.__wired)).toEqual([
    ['FmPanel', false, 'function'], ['Settings', false, 'function'],
    ['Editor', false, 'undefined'], ['Personalize', false, 'undefined'],
  ]);
});

test('the first press unlocks the audio; CORTAR EFECTOS drops what is pending', async ({ page }) => {
  await openPanel(page, { clock: 'paused' });
  await page.evaluate(() => {
    let open = false;
    window.__rec.unlocked = () => open;
    window.__rec.unlock = () => { open = true; window.__rec.calls.push({ op: 'unlock' }); };
  });
  await clearCalls(page);
  await page.keyboard.press('KeyD'); // the unlock comes before the key acts
  let ops = await page.evaluate(() => window.__rec.calls.map((c) => c.op + ':' + (c.cue || '')));
  expect(ops.slice(0, 1)).toEqual(['unlock:']);
  expect(ops).toContain('play:repetida');
  await clearCalls(page);
  await page.clock.runFor(150);
  ops = await page.evaluate(() => window.__rec.calls.map((c) => c.op));
  expect(ops).toEqual(['setTheme', 'cue']);
  await page.keyboard.press('KeyT');
  expect(await page.evaluate(() => window.__rec.calls.filter((c) => c.op === 'unlock').length)).toBe(0);

  await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.mainAction();
    P.act('reveal', 2);
  });
  await clearCalls(page);
  await page.evaluate(() => window.zblTest.panel.cutEffects());
  await page.clock.runFor(1000);
  ops = await page.evaluate(() => window.__rec.calls.map((c) => c.op + ':' + (c.cue || '')));
  expect(ops).toContain('stopEffects:');
  expect(ops).not.toContain('play:puntos');
});

test('an edited question reaches the game, the broadcast and the undo history', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  await openPanel(page);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  await page.keyboard.press('Digit2');
  await page.evaluate(() => {
    window.zblTest.panel.saveRound(0, 0, {
      q: '¿Qué haces al despertar?',
      a: [['Desayunar', 50], ['Ducharse', 40], ['Lavarse los dientes', 30], ['Mirar el teléfono', 20]],
    });
  });
  await expect(page.locator('#qText')).toHaveText('¿Qué haces al despertar?');
  const last = () => peer.evaluate(() => window.__got.filter((m) => m.type === 'update').pop());
  await expect.poll(async () => (await last()).payload.state.q.answers[1].t).toBe('Ducharse');
  expect((await last()).payload.reset).toBe(true);
  expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.bank')))[0].rounds[0].q).toBe('¿Qué haces al despertar?');
  await page.keyboard.press('Backspace'); // undoes the reveal of 2, keeps the new texts
  const s = await state(page);
  expect([s.q.text, s.q.answers[1].t, s.q.answers[1].shown]).toEqual(['¿Qué haces al despertar?', 'Ducharse', false]);
});
