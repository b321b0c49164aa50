'use strict';
// The broadcast with the real control panel in the same browser: the panel
// answers the greeting with its state, and its keys reach the audience.
const { test, expect } = require('@playwright/test');

test('the broadcast follows the control panel', async ({ context }) => {
  const panel = await context.newPage();
  await panel.goto('/games/zbl/control.html');
  await panel.waitForFunction(() => window.zblTest);
  const bc = await context.newPage();
  await bc.goto('/games/zbl/broadcast.html');
  // A fresh game starts behind the waiting screen.
  await expect(bc.locator('#waiting')).not.toHaveClass(/\boff\b/);
  await expect(bc.locator('#hint')).toHaveClass(/gone/);

  await panel.keyboard.press('Enter');
  await expect(bc.locator('#waiting')).toHaveClass(/\boff\b/);
  await expect(bc.locator('.tile:not(.empty)')).toHaveCount(4);
  await panel.keyboard.press('Digit1');
  await expect(bc.locator('.tile').first()).toHaveClass(/\bshown\b/);
  await expect(bc.locator('#poolValue')).toHaveText('50');
  await panel.keyboard.press('Backspace');
  await expect(bc.locator('.tile').first()).not.toHaveClass(/\bshown\b/);
  await expect(bc.locator('#poolValue')).toHaveText('0');
});

test('keys pressed on the broadcast reach the panel once, and the panel says when it lacks the keyboard', async ({ context }) => {
  const panel = await context.newPage();
  await panel.goto('/games/zbl/control.html');
  await panel.waitForFunction(() => window.zblTest);
  const bc = await context.newPage();
  await bc.goto('/games/zbl/broadcast.html');
  await expect(bc.locator('#hint')).toHaveClass(/gone/);
  const state = () => panel.evaluate(() => window.zblTest.panel.state());

  await bc.keyboard.press('Enter');
  await expect(bc.locator('#waiting')).toHaveClass(/\boff\b/);
  await bc.keyboard.press('Digit1');
  await expect(bc.locator('#poolValue')).toHaveText('50');
  await bc.keyboard.press('KeyA');
  await expect.poll(async () => (await state()).control).toBe('A');
  await bc.keyboard.press('KeyX');
  await expect.poll(async () => (await state()).strikes).toBe(1);
  await bc.keyboard.press('Backspace');
  await expect.poll(async () => (await state()).strikes).toBe(0);
  await expect(bc.locator('#poolValue')).toHaveText('50');

  // The page only knows it has the focus while its window has it.
  await panel.evaluate(() => {
    window.__focus = false;
    Object.defineProperty(document, 'hasFocus', { configurable: true, value: () => window.__focus });
    window.dispatchEvent(new Event('blur'));
  });
  await expect(panel.locator('#kbdAway')).toBeVisible();
  await expect(panel.locator('#kbdAway')).toHaveText('⌨ El teclado está en otra ventana');
  await panel.evaluate(() => { window.__focus = true; window.dispatchEvent(new Event('focus')); });
  await expect(panel.locator('#kbdAway')).toBeHidden();
});
