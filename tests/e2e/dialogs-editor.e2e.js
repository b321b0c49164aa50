'use strict';
// The question editor in the real panel, with the real broadcast where a
// correction must show: opening at the question in use, the in-play limits,
// corrections that reach the board without a flip and survive undo, sorting,
// the Fast Money tab, the unsaved-changes guard and the keys.
const { test, expect } = require('@playwright/test');
const { openPanel, state, act, winRound, expectToast } = require('./helpers/panel-helpers');

const bank = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.zblTest.panel.bank())));
const fmBank = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.zblTest.panel.fmBank())));

const row = (page, i) => page.locator('#edAns .ed-row').nth(i);
const items = (page) => page.locator('#edList .ed-item');

async function openEditor(page, button = '#btnEditQ') {
  await page.click(button);
  await expect(page.locator('#editorDlg')).toBeVisible();
}

async function expectMessage(page, text) {
  await expect(page.locator('#msgDlg')).toBeVisible();
  await expect(page.locator('#msgText')).toHaveText(text);
  await page.click('#msgOk');
  await expect(page.locator('#msgDlg')).toBeHidden();
}

// Face-off of round 2 of game 1, with answer 2 on the board.
async function faceoffRound2(page) {
  await winRound(page, 'A');
  await page.evaluate(() => window.zblTest.panel.mainAction());
  await act(page, 'reveal', 2);
}

test('opening in the face-off of round 2 shows R2 EN JUEGO, the notice, and no adding or removing', async ({ page }) => {
  await openPanel(page);
  await faceoffRound2(page);
  await openEditor(page);
  await expect(page.locator('#edTabGame')).toHaveClass(/\bcur\b/);
  await expect(page.locator('#edGame')).toHaveValue('0');
  await expect(page.locator('#edQ')).toBeFocused();
  await expect(page.locator('#edQ')).toHaveValue('Menciona algo que encuentras en una oficina');
  await expect(items(page).nth(1)).toHaveClass(/\bcur\b/);
  await expect(items(page).nth(1).locator('.ed-mark')).toHaveText('EN JUEGO');
  await expect(items(page).nth(0).locator('.ed-mark')).toHaveText('✓');
  await expect(items(page).nth(2).locator('.ed-mark')).toHaveCount(0);
  await expect(page.locator('#edLive')).toHaveText('Esta pregunta está EN JUEGO: los textos se corrigen también en la pantalla. No se pueden agregar ni quitar respuestas ni cambiar su orden, y los puntos de las que ya salieron quedan fijos.');
  await expect(page.locator('#edAdd')).toBeDisabled();
  for (const del of await page.locator('#edAns .ed-del').all()) await expect(del).toBeDisabled();
  // answer 2 is on the board: its points are fixed
  await expect(row(page, 1).locator('.ed-p')).toBeDisabled();
  await expect(row(page, 1).locator('.ed-p')).toHaveAttribute('title', 'Ya salió en pantalla: no se puede cambiar');
  await expect(row(page, 0).locator('.ed-p')).toBeEnabled();
});

test('opening before the first round shows the question round 1 will use, which can grow to 8 answers', async ({ page }) => {
  await openPanel(page);
  await act(page, 'setQuestion', { g: 1, r: 2 });
  await openEditor(page);
  await expect(page.locator('#edGame')).toHaveValue('1');
  await expect(page.locator('#edQ')).toHaveValue('Lugares a los que llevas tu celular');
  await expect(page.locator('#edLive')).toBeHidden();
  await expect(page.locator('#edAns .ed-row')).toHaveCount(6);
  await page.click('#edAdd');
  await expect(row(page, 6).locator('.ed-t')).toBeFocused();
  await page.click('#edAdd');
  await expect(page.locator('#edAns .ed-row')).toHaveCount(8);
  await expect(page.locator('#edAdd')).toBeDisabled();
  // typed values stay across the rebuild after a removal
  await row(page, 7).locator('.ed-t').fill('Cine');
  await row(page, 6).locator('.ed-del').click();
  await expect(page.locator('#edAns .ed-row')).toHaveCount(7);
  await expect(row(page, 6).locator('.ed-t')).toHaveValue('Cine');
  await expect(page.locator('#edAdd')).toBeEnabled();
});

test('removing the last answer is refused with its notice', async ({ page }) => {
  await openPanel(page, { store: { 'zbl.bank': JSON.stringify([{ name: 'Uno', rounds: [{ q: 'Sola', a: [['Única', 5]] }] }]) } });
  await openEditor(page);
  await row(page, 0).locator('.ed-del').click();
  await expectToast(page, 'La pregunta necesita al menos una respuesta.');
  await expect(page.locator('#edAns .ed-row')).toHaveCount(1);
});

test('a typo of the question in play: the board text changes at once without a flip, and undo keeps it', async ({ page, context }) => {
  await openPanel(page);
  const bc = await context.newPage();
  await bc.goto('/games/zbl/broadcast.html');
  await page.bringToFront();
  await page.evaluate(() => window.zblTest.panel.mainAction());
  await act(page, 'reveal', 3);
  await act(page, 'play', 'A');
  await act(page, 'reveal', 1);
  const tile = bc.locator('.tile').nth(0);
  await expect(tile).toHaveClass(/\bshown\b/);
  await expect(tile.locator('.ans')).toHaveText('Desayunar');
  // watch the corrected tile: it must never be turned back over
  await bc.evaluate(() => {
    window.__turned = 0;
    new MutationObserver(() => {
      const t = document.querySelector('.tile');
      if (t && !t.classList.contains('shown')) window.__turned++;
    }).observe(document.getElementById('tiles') || document.body, { subtree: true, childList: true, attributes: true });
  });
  await openEditor(page);
  await row(page, 0).locator('.ed-t').fill('Desayunar bien');
  await page.fill('#edQ', '¿Algo que la gente hace por la mañana, temprano?');
  await page.click('#edSave');
  await expectToast(page, 'Pregunta guardada');
  await expect(tile.locator('.ans')).toHaveText('Desayunar bien');
  await expect(bc.locator('.tile').nth(0)).toHaveClass(/\bshown\b/);
  expect(await bc.evaluate(() => {
    const card = document.querySelector('.tile .card');
    return [window.__turned, card.getAnimations().length];
  })).toEqual([0, 0]);
  expect((await state(page)).q.text).toBe('¿Algo que la gente hace por la mañana, temprano?');
  expect((await bank(page))[0].rounds[0].a[0]).toEqual(['Desayunar bien', 50]);
  expect(JSON.parse(await page.evaluate(() => localStorage.getItem('zbl.bank')))[0].rounds[0].a[0][0]).toBe('Desayunar bien');
  // undo goes back before the reveal of answer 1, with the corrected text
  await page.click('#edClose');
  await page.click('#btnUndo');
  const s = await state(page);
  expect([s.q.answers[0].t, s.q.answers[0].shown]).toEqual(['Desayunar bien', false]);
  await expect(tile).not.toHaveClass(/\bshown\b/);
  await expect(tile.locator('.ans')).toHaveText('Desayunar bien');
});

test('points of the question in play: a shown answer cannot be raised; a hidden one can, up to the one above', async ({ page }) => {
  await openPanel(page);
  await faceoffRound2(page);
  await openEditor(page);
  // the field is disabled; forced open, the rules still refuse
  await row(page, 1).locator('.ed-p').evaluate((i) => { i.disabled = false; i.value = '45'; });
  await page.click('#edSave');
  await expectMessage(page, 'No se guardó:\n\nRespuesta 2 («Escritorio»): ya salió en pantalla; sus puntos no se pueden cambiar.');
  await expect(row(page, 1).locator('.ed-p')).toHaveValue('45');
  expect((await bank(page))[0].rounds[1].a[1]).toEqual(['Escritorio', 40]);
  await row(page, 1).locator('.ed-p').evaluate((i) => { i.value = '40'; });
  // answer 3 (hidden) above answer 2: refused; up to it: taken
  await row(page, 2).locator('.ed-p').fill('41');
  await page.click('#edSave');
  await expectMessage(page, 'No se guardó:\n\nLa pregunta está en juego: el orden del tablero no puede cambiar (la respuesta 3 no puede valer más que la 2).');
  await row(page, 2).locator('.ed-p').fill('40');
  await page.click('#edSave');
  await expectToast(page, 'Pregunta guardada');
  expect((await state(page)).q.answers[2].p).toBe(40);
  expect((await bank(page))[0].rounds[1].a[2]).toEqual(['Silla', 40]);
});

test('a question not in play saved out of order is stored sorted, and the form shows the new order', async ({ page }) => {
  await openPanel(page);
  await openEditor(page);
  await items(page).nth(2).click();
  await expect(page.locator('#edQ')).toHaveValue('Algo que llevas cuando viajas');
  await row(page, 4).locator('.ed-p').fill('70');
  await row(page, 0).locator('.ed-p').fill('5');
  await page.click('#edSave');
  await expectToast(page, 'Pregunta guardada');
  expect((await bank(page))[0].rounds[2].a).toEqual([['Zapatos', 70], ['Ropa', 40], ['Documentos', 30], ['Cargador', 20], ['Maleta', 5]]);
  expect(await page.locator('#edAns .ed-t').evaluateAll((l) => l.map((i) => i.value))).toEqual(['Zapatos', 'Ropa', 'Documentos', 'Cargador', 'Maleta']);
  expect(await page.evaluate(() => window.zblTest.panel.bankInfo().custom)).toBe(true);
  // the form was reloaded: leaving asks nothing
  await items(page).nth(0).click();
  await expect(page.locator('#confirmDlg')).toBeHidden();
  await expect(page.locator('#edQ')).toHaveValue('¿Algo que la gente hace por la mañana?');
});

test('validation failures are shown and nothing is stored', async ({ page }) => {
  await openPanel(page);
  await openEditor(page);
  const cases = [
    [async () => page.fill('#edQ', '   '), 'Escribe la pregunta.'],
    [async () => row(page, 1).locator('.ed-t').fill(' '), 'Respuesta 2: falta el texto.'],
    [async () => row(page, 2).locator('.ed-p').fill('-3'), 'Respuesta 3: los puntos deben ser un número entero (0 o más).'],
  ];
  for (const [edit, message] of cases) {
    await edit();
    await page.click('#edSave');
    await expectMessage(page, 'No se guardó:\n\n' + message);
    // away and back, dropping the edit
    await items(page).nth(1).click();
    await page.click('#confirmYes');
    await items(page).nth(0).click();
  }
  expect(await page.evaluate(() => localStorage.getItem('zbl.bank'))).toBeNull();
});

test('Fast Money tab during a final: the set in play, its five questions EN JUEGO, captured points locked', async ({ page }) => {
  const seven = await (async () => {
    await openPanel(page);
    const b = await fmBank(page);
    b.push({ name: 'Segundo', qs: [] });
    for (let i = 0; i < 7; i++) b[1].qs.push({ q: 'Pregunta ' + (i + 1), a: [{ t: 'Sí', p: 20, v: ['si', 'claro', 'obvio'] }, { t: 'No', p: 10, v: [] }] });
    return b;
  })();
  await page.evaluate((b) => { localStorage.setItem('zbl.fmbank', JSON.stringify(b)); }, seven);
  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  await act(page, 'fmStart', { set: 1, team: 'A' });
  await act(page, 'fmSet', { row: 0, t: 'sí', g: 0 });
  await act(page, 'fmSet', { row: 1, t: 'nada', g: -1 });
  await openEditor(page, '#fmEditQ');
  await expect(page.locator('#edTabFm')).toHaveClass(/\bcur\b/);
  await expect(page.locator('#edGame')).toHaveValue('1');
  // the first question player 1 has not answered
  await expect(items(page).nth(2)).toHaveClass(/\bcur\b/);
  expect(await items(page).locator('.ed-mark').allTextContents()).toEqual(['EN JUEGO', 'EN JUEGO', 'EN JUEGO', 'EN JUEGO', 'EN JUEGO', 'no se usa', 'no se usa']);
  await expect(items(page).nth(5)).toHaveClass(/\bunused\b/);
  await expect(page.locator('#edLive')).toHaveText('Este Dinero rápido está EN JUEGO: los cambios aplican al momento. No se pueden agregar ni quitar respuestas, y los puntos de las ya capturadas quedan fijos.');
  await items(page).nth(0).click();
  await expect(row(page, 0).locator('.ed-p')).toBeDisabled();
  await expect(row(page, 0).locator('.ed-p')).toHaveAttribute('title', 'Ya se capturó en este Dinero rápido: no se puede cambiar');
  await expect(row(page, 1).locator('.ed-p')).toBeEnabled();
  // a correction of texts and variants reaches the final at once; warnings in the note
  await row(page, 0).locator('.ed-v').fill('claro / Sí / obvio');
  await row(page, 1).locator('.ed-t').fill('Nop');
  await page.keyboard.press('Control+Enter');
  await expectToast(page, 'Pregunta guardada');
  await expect(page.locator('#edNote')).toHaveText('Avisos: «Sí»: tiene 2 variante(s); se recomiendan al menos 3. · «Nop»: tiene 0 variante(s); se recomiendan al menos 3.');
  const s = await state(page);
  expect([s.fm.qs[0].a[1].t, s.fm.qs[0].a[0].v]).toEqual(['Nop', ['claro', 'obvio']]);
  // a set not in play with seven questions: 6 and 7 are not used
  await page.selectOption('#edGame', '0');
  await expect(page.locator('#edLive')).toBeHidden();
  await expect(items(page)).toHaveCount(5);
});

test('switching tabs, sets or questions with changes asks first; no keeps everything as typed', async ({ page }) => {
  await openPanel(page);
  await openEditor(page);
  await row(page, 0).locator('.ed-t').fill('Desayunar mucho');
  const moves = [
    ['tab', () => page.click('#edTabFm')],
    ['selector', () => page.selectOption('#edGame', '2')],
    ['list', () => items(page).nth(3).click()],
    ['Escape', () => page.keyboard.press('Escape')],
    ['Cerrar', () => page.click('#edClose')],
  ];
  for (const [label, move] of moves) {
    await move();
    await expect(page.locator('#confirmText'), label).toHaveText('Hay cambios sin guardar en esta pregunta. ¿Descartarlos?');
    await page.click('#confirmNo');
    await expect(page.locator('#editorDlg'), label).toBeVisible();
    await expect(page.locator('#edTabGame'), label).toHaveClass(/\bcur\b/);
    await expect(page.locator('#edGame'), label).toHaveValue('0');
    await expect(items(page).nth(0), label).toHaveClass(/\bcur\b/);
    await expect(row(page, 0).locator('.ed-t'), label).toHaveValue('Desayunar mucho');
  }
  // yes discards and moves on
  await page.click('#edTabFm');
  await page.click('#confirmYes');
  await expect(page.locator('#edTabFm')).toHaveClass(/\bcur\b/);
  await expect(page.locator('#edQ')).toHaveValue('Algo que llevas a la playa');
  expect((await bank(page))[0].rounds[0].a[0][0]).toBe('Desayunar');
  // without changes nothing is asked
  await page.keyboard.press('Escape');
  await expect(page.locator('#editorDlg')).toBeHidden();
  await expect(page.locator('#confirmDlg')).toBeHidden();
});

test('Ctrl+Enter saves from any field; the game keys are off while open and back after', async ({ page }) => {
  await openPanel(page);
  const waiting = (await state(page)).waiting;
  await openEditor(page);
  const fields = ['#edQ', '#edAns .ed-row >> nth=0 >> .ed-t', '#edAns .ed-row >> nth=2 >> .ed-p'];
  for (const [k, field] of fields.entries()) {
    await page.locator(field).fill(String(30 + k));
    await page.locator(field).press('Control+Enter');
    await expectToast(page, 'Pregunta guardada');
    await page.evaluate(() => { window.__toasts.length = 0; });
  }
  const q = (await bank(page))[0].rounds[0];
  expect([q.q, q.a.map((a) => a[1])]).toEqual(['30', [50, 40, 32, 20]]);
  // with the focus outside any field, game keys do nothing
  await page.locator('#edTabGame').focus();
  for (const key of ['KeyW', 'Enter', 'Digit1', 'KeyX']) await page.keyboard.press(key);
  expect([(await state(page)).waiting, (await state(page)).phase]).toEqual([waiting, 'SETUP']);
  await page.keyboard.press('Escape');
  await expect(page.locator('#editorDlg')).toBeHidden();
  await page.keyboard.press('KeyW');
  await expect.poll(async () => (await state(page)).waiting).toBe(!waiting);
});

test('question and answer texts with markup are shown as text', async ({ page }) => {
  const evil = '<img src=x onerror="window.__hit=1">';
  await openPanel(page, { store: { 'zbl.bank': JSON.stringify([{ name: '<b>J</b>', rounds: [{ q: evil, a: [[evil, 5]] }] }]) } });
  await openEditor(page);
  await expect(page.locator('#edGame option')).toHaveText(['<b>J</b>']);
  await expect(items(page).nth(0).locator('.ed-itxt')).toHaveText(evil);
  await expect(page.locator('#edQ')).toHaveValue(evil);
  expect(await page.evaluate(() => [document.querySelectorAll('#editorDlg img, #edList b, #edAns b').length, window.__hit])).toEqual([0, undefined]);
});
