'use strict';
// The panel's buttons, notices, keys and layout.
const { test, expect } = require('@playwright/test');
const { openPanel, openPeer, state, plays, clearCalls, act, winRound, expectToast } = require('./helpers/panel-helpers');

test('in SETUP only what makes sense is enabled, over a muted preview', async ({ page }) => {
  await openPanel(page);
  const disabled = ['#btnPlayA', '#btnPlayB', '#btnStrike', '#btnX0', '#btnResetStrikes', '#btnPoolA', '#btnPoolB',
    '#btnResetRound', '#btnEndGame', '#btnAnimate', '#btnToggleQ', '#btnUndo'];
  const enabled = ['#btnMain', '#btnWaiting', '#btnNewGame', '#btnDupe', '#btnEsp', '#btnTime', '#btnEditQ',
    '#btnBroadcast', '#btnHelp', '#gameSel', '#qSel', '#themeSel', '#nameA', '#nameB'];
  for (const sel of disabled) await expect(page.locator(sel), sel).toBeDisabled();
  for (const sel of enabled) await expect(page.locator(sel), sel).toBeEnabled();
  await expect(page.locator('#answers button:enabled')).toHaveCount(0);
  await expect(page.locator('#btnMain')).toHaveText('EMPEZAR RONDA 1');
  await expect(page.locator('#btnWaiting')).toHaveText('QUITAR ESPERA');
  await expect(page.locator('#qText')).toHaveText('¿Algo que la gente hace por la mañana?');
  await expect(page.locator('#qText')).toHaveClass(/preview/);
  await expect(page.locator('#answers .ans.preview')).toHaveCount(4);
  await expect(page.locator('#answers .ans.empty')).toHaveCount(4);
  await expect(page.locator('#ansNote')).toHaveText('vista previa — empieza la ronda para revelar');
  await expect(page.locator('#chRound')).toHaveText('— / 4');
  await expect(page.locator('#chType')).toHaveText('SENCILLA');
  await expect(page.locator('#chStrikes')).toHaveText('—');
  await expect(page.locator('#sbLog')).toHaveText('Aún no hay rondas jugadas.');
  // the answers read 1–4 down the left column, 5–8 down the right
  const box = async (n) => page.locator(`#answers .ans:nth-child(${n})`).boundingBox();
  const [b1, b2, b5] = [await box(1), await box(2), await box(5)];
  expect(b2.y).toBeGreaterThan(b1.y);
  expect(b5.x).toBeGreaterThan(b1.x);
  expect(Math.abs(b5.y - b1.y)).toBeLessThan(2);
});

test('the face-off notice: number one, or the limit, and the pulsing JUEGA buttons', async ({ page }) => {
  await openPanel(page, { config: { teamNames: ['Leones', 'Tigres'] } });
  const note = page.locator('#faceoffNote');
  await page.keyboard.press('Enter');
  await expect(note).toBeHidden();
  await page.keyboard.press('Digit1');
  await expect(note).toBeVisible();
  await expect(note).toContainText('¡Salió la respuesta número 1!');
  await expect(note).toContainText('Elige qué equipo juega:');
  await expect(page.locator('#faceoffA')).toHaveText('Leones');
  await expect(page.locator('#faceoffB')).toHaveText('Tigres');
  await expect(page.locator('#btnPlayA')).toHaveClass(/pulse/);
  await expect(page.locator('#btnPlayB')).toHaveClass(/pulse/);
  await page.keyboard.press('KeyA');
  await expect(note).toBeHidden();
  await expect(page.locator('#btnPlayA')).not.toHaveClass(/pulse/);
  await expect(page.locator('#btnPlayB')).not.toHaveClass(/pulse/);
  await expect(page.locator('#teamBoxA')).toHaveClass(/ctl/);

  // Next round: two answers other than number one reach the limit of 2.
  await page.evaluate(() => {
    const P = window.zblTest.panel;
    const n = P.state().q.answers.length;
    for (let i = 1; i <= n; i++) P.act('reveal', i);
  });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit2');
  await expect(note).toBeHidden();
  await page.keyboard.press('Digit3');
  await expect(page.locator('#faceoffText')).toHaveText('Ya se revelaron las 2 respuestas del cara a cara.');
  await expect(page.locator('#answers button:enabled')).toHaveCount(0);
  await expect(page.locator('#ansNote')).toHaveText('cara a cara: 2 de 2');
  await page.keyboard.press('Digit1'); // refused at the limit
  expect((await state(page)).faceoff).toBe(2);
  await expect(page.locator('#btnPlayB')).toHaveClass(/pulse/);
});

test('TERMINAR JUEGO asks while rounds remain, and ends at once after the last one', async ({ page }) => {
  await openPanel(page);
  await winRound(page, 'A');
  await winRound(page, 'B');
  await page.click('#btnEndGame');
  await expect(page.locator('#confirmText')).toHaveText('Aún quedan 2 ronda(s). ¿Terminar el juego ahora?');
  await page.keyboard.press('Escape'); // no
  await expect(page.locator('#confirmDlg')).toBeHidden();
  expect((await state(page)).phase).toBe('POST_ROUND');

  await winRound(page, 'A');
  await winRound(page, 'B');
  // after the last regular round: no question, whatever the scores
  await page.click('#btnEndGame');
  await expect(page.locator('#confirmDlg')).toBeHidden();
  expect((await state(page)).phase).toBe('GAME_OVER');
});

test('TERMINAR JUEGO in a tie-break ends at once, and Enter answers yes', async ({ page }) => {
  await openPanel(page);
  for (let i = 0; i < 4; i++) await winRound(page, 'A');
  // make the scores equal by hand so the main button offers the tie-break
  await page.evaluate(() => {
    const s = window.zblTest.panel.state();
    s.teams.B.score = s.teams.A.score;
    window.zblTest.panel.commit(null, true);
  });
  await expect(page.locator('#btnMain')).toHaveText('RONDA DE DESEMPATE');
  await winRound(page, 'B');
  await expect(page.locator('#chRound')).toHaveText('Desempate');
  await expect(page.locator('#sbLog .sb-line').last()).toContainText('Desemp.');
  await page.click('#btnEndGame');
  expect((await state(page)).phase).toBe('GAME_OVER');

  // a confirmation answered with Enter
  await page.click('#btnNewGame');
  await expect(page.locator('#confirmText')).toHaveText(
    '¿Empezar una NUEVA PARTIDA? Los puntos vuelven a 0 y se empieza desde la ronda 1. Los nombres de los equipos se conservan. Puedes deshacer.');
  await page.keyboard.press('Enter');
  // after a finished game the next game of the bank is proposed
  await expectToast(page, 'Nueva partida: Juego 2');
  expect((await state(page)).phase).toBe('SETUP');
  expect((await state(page)).gameIndex).toBe(1);
  await expect(page.locator('#gameSel')).toHaveValue('1');
});

test('the strike guard: 500 ms apart is one strike, 800 ms two, a held key one', async ({ page }) => {
  await openPanel(page, { clock: 'paused' });
  const strikes = async () => (await state(page)).strikes;
  const startPlay = async () => {
    await page.evaluate(() => {
      const P = window.zblTest.panel;
      P.mainAction();
      P.act('play', 'A');
    });
  };
  await startPlay();
  await page.clock.runFor(1000);
  await page.keyboard.press('KeyX');
  await page.clock.runFor(500);
  await page.keyboard.press('KeyX');
  expect(await strikes()).toBe(1);
  await page.clock.runFor(800);
  await page.keyboard.press('KeyX');
  expect(await strikes()).toBe(2);

  await page.locator('#btnResetStrikes').dispatchEvent('click');
  await page.clock.runFor(1000);
  // held down: the repeats are ignored, however long
  await page.keyboard.down('KeyX');
  for (let i = 0; i < 5; i++) {
    await page.clock.runFor(300);
    await page.keyboard.down('KeyX');
  }
  await page.keyboard.up('KeyX');
  expect(await strikes()).toBe(1);

  // the button goes through the same guard
  await page.clock.runFor(1000);
  await page.locator('#btnStrike').dispatchEvent('click');
  await page.clock.runFor(500);
  await page.locator('#btnStrike').dispatchEvent('click');
  expect(await strikes()).toBe(2);
});

test('key 9 does nothing; F1 toggles the help, behind which no key acts, also over a question', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  await openPanel(page);
  await page.keyboard.press('Enter');
  const before = JSON.stringify(await state(page));
  const sent = () => peer.evaluate(() => window.__got.length);
  await expect.poll(sent).toBeGreaterThan(0);
  const n0 = await sent();
  await clearCalls(page);
  await page.keyboard.press('Digit9');
  await page.keyboard.press('Numpad9');
  await page.keyboard.press('KeyZ');

  await page.keyboard.press('F1');
  await expect(page.locator('#helpDlg')).toBeVisible();
  await expect(page.locator('#helpTitle')).toHaveText('Atajos de teclado');
  await page.keyboard.press('F1');
  await expect(page.locator('#helpDlg')).toBeHidden();
  await page.keyboard.press('F1');
  await page.keyboard.press('Escape'); // closes the help and does nothing else
  await expect(page.locator('#helpDlg')).toBeHidden();
  // the header button opens it too, and "Cerrar" closes it
  await page.click('#btnHelp');
  await page.click('#helpClose');
  await expect(page.locator('#helpDlg')).toBeHidden();

  expect(JSON.stringify(await state(page))).toBe(before);
  expect(await plays(page)).toEqual([]);
  await page.waitForTimeout(200);
  expect(await sent()).toBe(n0);

  // behind the help no key acts; Escape closes it and does nothing else
  await page.keyboard.press('F1');
  for (const key of ['Digit1', 'KeyA', 'KeyX', 'KeyW', 'Enter', 'Backspace', 'Control+KeyZ']) await page.keyboard.press(key);
  await expect(page.locator('#helpDlg')).toBeVisible();
  expect(JSON.stringify(await state(page))).toBe(before);
  await page.keyboard.press('Escape');
  await expect(page.locator('#helpDlg')).toBeHidden();
  expect(JSON.stringify(await state(page))).toBe(before);

  // over a yes/no question F1 opens the help on top; the question waits beneath
  await page.click('#btnNewGame');
  await expect(page.locator('#confirmDlg')).toBeVisible();
  await page.keyboard.press('F1');
  await expect(page.locator('#helpDlg')).toBeVisible();
  const z = (id) => page.locator(id).evaluate((el) => Number(getComputedStyle(el).zIndex));
  expect(await z('#helpDlg')).toBeGreaterThan(await z('#confirmDlg'));
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await expect(page.locator('#helpDlg')).toBeHidden();
  await expect(page.locator('#confirmDlg')).toBeVisible();
  await page.keyboard.press('Escape');
  await expect(page.locator('#confirmDlg')).toBeHidden();
  expect(JSON.stringify(await state(page))).toBe(before);

  await page.keyboard.press('Digit1');
  await page.keyboard.press('KeyA');
  const s = await state(page);
  expect([s.phase, s.control, s.q.answers[0].shown]).toEqual(['PLAY', 'A', true]);
});

test('keys act by position, not by the printed letter; typing in a field is not a key', async ({ page }) => {
  await openPanel(page);
  // a layout that prints "q" where US has "a": the code still says KeyA
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  await page.evaluate(() => {
    window.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyA', key: 'q', bubbles: true }));
  });
  expect((await state(page)).phase).toBe('PLAY');
  await page.click('#nameB');
  await page.keyboard.type('x2w');
  const s = await state(page);
  expect(s.strikes).toBe(0);
  expect(s.waiting).toBe(false);
});

test('team names with markup are shown as text and reach the broadcast', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  const { errors } = await openPanel(page);
  const evil = '<b>Rojos</b><img src=x onerror=__p=1>'; // 37 of the 40 allowed
  await page.fill('#nameA', '  ' + evil + '  ');
  await page.keyboard.press('Enter');
  await expect(page.locator('#nameA')).not.toBeFocused();
  await expect(page.locator('#sbNameA')).toHaveText(evil);
  expect(await page.locator('#sbNameA img, #sbNameA b').count()).toBe(0);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  await expect(page.locator('#faceoffA')).toHaveText(evil);
  expect(await page.locator('#faceoffNote img').count()).toBe(0);
  expect(await page.evaluate(() => window.__p)).toBeUndefined();
  await expect.poll(() => peer.evaluate(() => {
    const u = window.__got.filter((m) => m.type === 'update').pop();
    return u && u.payload.state.teams.A.name;
  })).toBe(evil);
  // the settings keep the name for the next game
  expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.config'))).teamNames[0]).toBe(evil);
  await page.click('#btnNewGame');
  await page.click('#confirmYes');
  await expect(page.locator('#nameA')).toHaveValue(evil);
  expect(errors).toEqual([]);
});

test('the theme selector stores the theme and changes the game, undoably', async ({ page }) => {
  await openPanel(page);
  await page.selectOption('#themeSel', 'halloween');
  await expect(page.locator('#themeSel')).not.toBeFocused();
  expect((await state(page)).theme).toBe('halloween');
  expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.config'))).theme).toBe('halloween');
  expect(await page.evaluate(() => window.__rec.calls.some((c) => c.op === 'setTheme' && c.id === 'halloween'))).toBe(true);
  await page.keyboard.press('Backspace');
  expect((await state(page)).theme).toBe('clasico');
  await expect(page.locator('#themeSel')).toHaveValue('clasico');
});

test('the question selector picks the next question, and is locked in play', async ({ page }) => {
  await openPanel(page);
  await expect(page.locator('#qSelCap')).toHaveText('Siguiente pregunta');
  await page.selectOption('#qSel', '2:1');
  expect((await state(page)).nextRef).toEqual({ g: 2, r: 1 });
  await page.keyboard.press('Enter');
  const s = await state(page);
  expect(s.q.ref).toEqual({ g: 2, r: 1 });
  await expect(page.locator('#qSelCap')).toHaveText('Pregunta de esta ronda');
  await expect(page.locator('#qSel')).toHaveValue('2:1');
  // in a face-off before any reveal the question in play can be replaced
  await page.selectOption('#qSel', '1:0');
  expect((await state(page)).q.ref).toEqual({ g: 1, r: 0 });
  await expect(page.locator('#qSel option[value="1:0"]')).not.toHaveText(/^✓/);
  await page.keyboard.press('Digit1');
  await expect(page.locator('#qSel')).toBeDisabled();
  await expect(page.locator('#qSelCap')).toHaveText('Siguiente pregunta');
  await expect(page.locator('#qSel option[value="1:0"]')).toHaveText(/^✓ R1 · /);
});

test('a window narrower than 1100 px shows one column', async ({ page }) => {
  await page.setViewportSize({ width: 1000, height: 800 });
  await openPanel(page);
  const left = await page.locator('.col-left').boundingBox();
  const right = await page.locator('.col-right').boundingBox();
  expect(right.y).toBeGreaterThanOrEqual(left.y + left.height);
  expect(Math.abs(right.x - left.x)).toBeLessThan(2);
  await page.setViewportSize({ width: 1400, height: 800 });
  const right2 = await page.locator('.col-right').boundingBox();
  const left2 = await page.locator('.col-left').boundingBox();
  expect(right2.x).toBeGreaterThan(left2.x + left2.width);
  expect(Math.round(right2.width)).toBe(330);
});

test('at game over the Fast Money start comes into view; a change of view starts at the top, clear of the header', async ({ browser }) => {
  // [window: a maximised 1080p panel, a laptop, a small desktop]
  for (const size of [{ width: 1920, height: 1040 }, { width: 1366, height: 768 }, { width: 1400, height: 900 }]) {
    const context = await browser.newContext({ viewport: size });
    const page = await context.newPage();
    await openPanel(page);
    const inView = (sel) => page.evaluate((q) => {
      const r = document.querySelector(q).getBoundingClientRect();
      const header = document.getElementById('hdr').getBoundingClientRect().bottom;
      return r.top >= header && r.bottom <= window.innerHeight;
    }, sel);
    for (let i = 0; i < 4; i++) await winRound(page, 'A');
    await page.evaluate(() => window.zblTest.panel.mainAction());
    await expect(page.locator('#hint')).toContainText('Para la final, pulsa 💰 INICIAR DINERO RÁPIDO.');
    await expect.poll(() => inView('#fmGo'), JSON.stringify(size)).toBe(true);
    await page.locator('#fmGo').click();
    await expect(page.locator('body')).toHaveClass(/mode-fm/);
    await expect.poll(() => page.evaluate(() => window.scrollY), JSON.stringify(size)).toBe(0);
    expect(await inView('#fmClockBox'), JSON.stringify(size)).toBe(true);
    await context.close();
  }
});

test('the main button is twice as wide as each of its neighbours', async ({ page }) => {
  await page.setViewportSize({ width: 1400, height: 800 });
  await openPanel(page);
  const main = await page.locator('#btnMain').boundingBox();
  for (const id of ['#btnWaiting', '#btnUndo']) {
    const other = await page.locator(id).boundingBox();
    expect(main.width / other.width).toBeGreaterThan(1.9);
    expect(main.width / other.width).toBeLessThan(2.1);
  }
});

test.describe('Abrir broadcast', () => {
  test('in a plain browser it opens the named window and makes it the peer', async ({ page }) => {
    await openPanel(page);
    const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('#btnBroadcast')]);
    expect(popup.url()).toMatch(/\/games\/zbl\/broadcast\.html$/);
    expect(await popup.evaluate(() => window.name)).toBe('zbl_broadcast');
    // direct messages now go to it, with no channel involved
    await popup.evaluate(() => {
      window.__direct = [];
      window.addEventListener('message', (e) => window.__direct.push(e.source === window.opener && e.data.type));
    });
    await act(page, 'dupe');
    await expect.poll(() => popup.evaluate(() => window.__direct)).toContain('update');
  });

  // The browser's window placement, as the page sees it: two screens, the
  // permission in the given state; window.open's features are recorded.
  function screensAs({ permission, extended }) {
    const screens = [
      { left: 0, top: 0, width: 1920, height: 1080, availLeft: 0, availTop: 0, availWidth: 1920, availHeight: 1040 },
      { left: 1920, top: 0, width: 1280, height: 720, availLeft: 1920, availTop: 0, availWidth: 1280, availHeight: 720 },
      { left: -3840, top: 0, width: 3840, height: 2160, availLeft: -3840, availTop: 0, availWidth: 3840, availHeight: 2160 },
    ];
    window.__asked = 0;
    window.__opened = [];
    Object.defineProperty(window.screen, 'isExtended', { configurable: true, get: () => extended });
    if (permission) {
      window.getScreenDetails = async () => { window.__asked += 1; return { screens, currentScreen: screens[0] }; };
      navigator.permissions.query = async () => ({ state: permission });
    } else {
      delete window.getScreenDetails;
    }
    const open = window.open.bind(window);
    window.open = (url, name, features) => { window.__opened.push(features); return open(url, name, features); };
  }

  test('in a plain browser the broadcast opens on the largest other screen where the page may place windows, else a hint', async ({ page }) => {
    const cases = [
      { permission: 'granted', extended: true, features: 'left=-3840,top=0,width=3840,height=2160', hint: null, asked: 1 },
      { permission: 'prompt', extended: true, features: 'width=1280,height=720', asked: 1,
        hint: 'Para que el broadcast se abra solo en el proyector, permite que la página administre tus ventanas; esta vez, arrástralo allí (doble clic: pantalla completa)' },
      { permission: 'denied', extended: true, features: 'width=1280,height=720', asked: 0,
        hint: 'Arrastra el broadcast al proyector (doble clic: pantalla completa)' },
      { permission: null, extended: undefined, features: 'width=1280,height=720', asked: 0,
        hint: 'Arrastra el broadcast al proyector (doble clic: pantalla completa)' },
      { permission: 'prompt', extended: false, features: 'width=1280,height=720', hint: null, asked: 0 },
    ];
    for (const c of cases) {
      await test.step(JSON.stringify([c.permission, c.extended]), async () => {
        const fresh = await page.context().newPage();
        await fresh.addInitScript(screensAs, { permission: c.permission, extended: c.extended });
        await openPanel(fresh);
        const [popup] = await Promise.all([fresh.waitForEvent('popup'), fresh.click('#btnBroadcast')]);
        expect(popup.url()).toMatch(/\/games\/zbl\/broadcast\.html$/);
        expect(await fresh.evaluate(() => window.__opened)).toEqual([c.features]);
        if (c.hint) await expectToast(fresh, c.hint);
        else await expect(fresh.locator('#toast')).not.toHaveClass(/\bshow\b/);
        expect(await fresh.evaluate(() => window.__asked)).toBe(c.asked);
        await popup.close();
        await fresh.close();
      });
    }
  });

  test('a blocked window gives the notice and nothing else', async ({ page }) => {
    await openPanel(page, { blockPopups: true });
    const before = JSON.stringify(await state(page));
    await page.click('#btnBroadcast');
    await expectToast(page, 'El navegador bloqueó la ventana: permite las ventanas emergentes');
    expect(JSON.stringify(await state(page))).toBe(before);
  });

  test('inside the launcher it asks the host, and shows the host\'s error', async ({ page }) => {
    await openPanel(page, { velmora: { fail: 'No se pudo abrir la ventana: sin pantalla' } });
    await page.click('#btnBroadcast');
    await expectToast(page, 'No se pudo abrir la ventana: sin pantalla');
    // besides the host's copy of the save, the one call is the broadcast's
    const calls = (await page.evaluate(() => window.__invoked)).filter((c) => c.name !== 'load_game' && c.name !== 'save_game');
    expect(calls).toEqual([{ name: 'open_broadcast', args: { id: 'zbl' } }]);
  });
});

test('the main button asks for a question when the next one does not exist', async ({ page }) => {
  await openPanel(page);
  await act(page, 'setQuestion', { g: 0, r: 0 });
  await page.evaluate(() => {
    window.zblTest.panel.state().nextRef = { g: 9, r: 9 };
    window.zblTest.panel.commit(null, true);
  });
  await expect(page.locator('#btnMain')).toBeDisabled();
  await page.keyboard.press('Enter');
  await expectToast(page, 'Elige la pregunta para la siguiente ronda');
  expect((await state(page)).phase).toBe('SETUP');
});

test('the game\'s entry page forwards to the panel', async ({ page }) => {
  for (const entry of ['/games/zbl/', '/games/zbl', '/games/zbl/index.html']) {
    await page.goto(entry);
    await page.waitForURL(/\/games\/zbl\/control\.html$/);
    await expect(page.locator('#btnMain')).toHaveText('EMPEZAR RONDA 1');
  }
});
