'use strict';
// The panel's audio card and sound hint, on the real sound engine.
const { test, expect } = require('@playwright/test');
const { standInSound, switchSound } = require('./helpers/panel-helpers');

const PANEL = '/games/zbl/control.html';

async function open(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(PANEL);
  await page.bringToFront();
  await page.waitForFunction(() => window.zblTest);
  return errors;
}

const stored = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('zbl.audio') || 'null'));

test('the hint blinks until the first press unlocks the sound', async ({ page }) => {
  const errors = await open(page);
  const hint = page.locator('#soundHint');
  await expect(hint).toBeVisible();
  await expect(hint).toHaveText('🔈 Clic para activar sonido');
  expect(await hint.evaluate((el) => getComputedStyle(el).animationDuration)).toBe('1.2s');
  await page.keyboard.press('KeyD');
  await expect.poll(() => page.evaluate(() => window.zblTest.sound.unlocked())).toBe(true);
  await expect(hint).toBeHidden();
  expect(errors).toEqual([]);
});

test('switches and volume show the options, store them and survive a reload', async ({ page }) => {
  const errors = await open(page);
  await expect(page.locator('#btnSfx')).toHaveText('EFECTOS ON');
  await expect(page.locator('#btnMusic')).toHaveText('MÚSICA ON');
  await expect(page.locator('#volumeTxt')).toHaveText('80%');
  await expect(page.locator('#volume')).toHaveValue('80');

  await page.click('#btnSfx');
  await expect(page.locator('#btnSfx')).toHaveText('EFECTOS OFF');
  await expect(page.locator('#btnSfx')).toHaveClass(/\boff\b/);
  await page.click('#btnMusic');
  await expect(page.locator('#btnMusic')).toHaveText('MÚSICA OFF');
  await page.locator('#volume').fill('35');
  await expect(page.locator('#volumeTxt')).toHaveText('35%');
  expect(await stored(page)).toEqual({ sfx: false, music: false, volume: 0.35 });
  // a click leaves no focus behind, so Enter does not click it again
  expect(await page.evaluate(() => document.activeElement.id)).not.toBe('btnMusic');

  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  await expect(page.locator('#btnSfx')).toHaveText('EFECTOS OFF');
  await expect(page.locator('#btnMusic')).toHaveClass(/\boff\b/);
  await expect(page.locator('#volumeTxt')).toHaveText('35%');
  await page.click('#btnSfx');
  await expect(page.locator('#btnSfx')).not.toHaveClass(/\boff\b/);
  expect((await stored(page)).sfx).toBe(true);
  expect(errors).toEqual([]);
});

test('CORTAR EFECTOS stops the effects and drops the cues still to come', async ({ page }) => {
  await standInSound(page);
  await page.addInitScript(switchSound);
  const errors = await open(page);
  await page.evaluate(() => {
    window.__calls = [];
    const S = window.__engine;
    const seen = { ...S };
    for (const name of ['play', 'stopEffects']) seen[name] = (...a) => { window.__calls.push([name, a[0]]); return S[name](...a); };
    window.__sound = seen;
  });
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit2'); // "puntos" comes 380 ms later
  await page.click('#btnCut');
  await page.waitForTimeout(700);
  const calls = await page.evaluate(() => window.__calls.map((c) => c.join(':')));
  expect(calls).toContain('stopEffects:');
  expect(calls.slice(calls.indexOf('stopEffects:'))).not.toContain('play:puntos');
  expect(errors).toEqual([]);
});
