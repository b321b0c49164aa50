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
