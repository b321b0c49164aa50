'use strict';
// "Prueba de pantalla y sonido": the broadcast's test card and the panel's
// sound test, with the real panel and broadcast in one browser. Pictures of
// the card (test-results/testcard/*.png) are kept for checking by eye.
const { test, expect } = require('@playwright/test');
const path = require('node:path');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'testcard');

async function openBoth(context) {
  const panel = await context.newPage();
  await panel.goto('/games/zbl/control.html');
  await panel.waitForFunction(() => window.zblTest);
  const bc = await context.newPage();
  await bc.setViewportSize({ width: 1280, height: 720 });
  await bc.goto('/games/zbl/broadcast.html');
  await expect(bc.locator('#hint')).toHaveClass(/gone/);
  return { panel, bc };
}

const game = (panel) => panel.evaluate(() => {
  const P = window.zblTest.panel;
  return JSON.stringify({ state: P.state(), undo: P.canUndo() });
});

test('the card and the sound test come and go without touching the game', async ({ context }) => {
  const { panel, bc } = await openBoth(context);
  await panel.keyboard.press('Enter');
  await panel.keyboard.press('Digit1');
  await expect(bc.locator('#poolValue')).toHaveText('50');
  const before = await game(panel);

  await panel.click('#btnCheck');
  const card = bc.locator('#testCard');
  await expect(card).toBeVisible();
  await expect(bc.locator('.tc-title')).toHaveText('PRUEBA DE PANTALLA Y SONIDO');
  await expect(bc.locator('.tc-size')).toHaveText('Ventana 1280 × 720 px · escala 1 · cuadro al 66,7 %');
  // the safe areas are 5 % and 10 % of the 1920×1080 frame, scaled with it
  const box = async (sel) => bc.locator(sel).boundingBox();
  const frame = await box('#testCard');
  const five = await box('.tc-5');
  const ten = await box('.tc-10');
  expect(frame.width).toBeCloseTo(1280, 0);
  expect((five.x - frame.x) / frame.width).toBeCloseTo(0.05, 2);
  expect((five.y - frame.y) / frame.height).toBeCloseTo(0.05, 2);
  expect((ten.x - frame.x) / frame.width).toBeCloseTo(0.1, 2);
  expect((ten.y - frame.y) / frame.height).toBeCloseTo(0.1, 2);
  await expect(bc.locator('.tc-bar')).toHaveCount(7);
  await expect(bc.locator('.tc-grey')).toHaveCount(11);

  // the panel: both buses in turn, the level meter moving, the volume said
  const dlg = panel.locator('#checkDlg');
  await expect(dlg).toBeVisible();
  await expect(dlg.locator('h2')).toHaveText('Prueba de pantalla y sonido');
  await expect(dlg.locator('.check-volume')).toHaveText(/^Volumen actual: \d+ %$/);
  await expect(dlg.locator('.check-step[data-bus="sfx"] .check-state')).toHaveText('sonando…');
  await expect.poll(() => dlg.locator('.check-level').textContent(), { timeout: 4000 }).toMatch(/^Nivel: -?\d+ dB$/);
  await expect(dlg.locator('.check-step[data-bus="music"] .check-state')).toHaveText('sonando…', { timeout: 5000 });
  await panel.screenshot({ path: path.join(OUT, 'panel-check.png') });

  // game keys wait behind it; Esc ends it and the card goes
  await panel.keyboard.press('Digit2');
  await panel.keyboard.press('Escape');
  await expect(dlg).toBeHidden();
  await expect(card).toBeHidden();
  expect(await game(panel)).toBe(before);

  // the same control starts and ends it
  await panel.click('#btnCheck');
  await expect(card).toBeVisible();
  await panel.locator('#checkEnd').click();
  await expect(card).toBeHidden();
  await panel.click('#btnCheck');
  await expect(card).toBeVisible();
  // a broadcast that starts again during the check shows the card again
  await bc.reload();
  await expect(bc.locator('#testCard')).toBeVisible();
  await panel.click('#btnCheck');
  await expect(bc.locator('#testCard')).toBeHidden();
  expect(await game(panel)).toBe(before);
});

for (const theme of ['clasico', 'retro']) {
  test('test card picture: ' + theme, async ({ context }) => {
    const { panel, bc } = await openBoth(context);
    await panel.selectOption('#themeSel', theme);
    await expect(bc.locator('#stage')).toHaveAttribute('data-theme', theme);
    await panel.keyboard.press('Enter');
    await panel.click('#btnCheck');
    await expect(bc.locator('#testCard')).toBeVisible();
    await bc.waitForTimeout(600);
    await bc.screenshot({ path: path.join(OUT, theme + '.png'), animations: 'disabled' });
  });
}
