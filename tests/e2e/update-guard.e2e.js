'use strict';
// Updates that must not hold the show: a check that never answers ends on
// the splash after 8 s, and an update the user cannot install (a program of
// the system's package manager) is told about in the library, never offered
// for download.
const { test, expect } = require('@playwright/test');
const { fakeBridge, callsOf } = require('./helpers/launcher-bridge');

const names = (page) => page.evaluate(() => window.__calls.map((c) => c.name));
const status = (page) => page.locator('#spStatus');

async function splashOnPausedClock(page, replies) {
  await fakeBridge(page, { replies });
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.goto('/splash.html');
  await expect(status(page)).toHaveText('Cargando biblioteca…');
  await page.clock.runFor(800);
  await expect(status(page)).toHaveText('Buscando actualizaciones…');
}

test.describe('splash check', () => {
  test('a check without an answer counts as no update 8 s after it began; a late answer is not offered', async ({ page }) => {
    await splashOnPausedClock(page, { update_check: 'hold' });
    await page.clock.runFor(7999);
    await expect(status(page)).toHaveText('Buscando actualizaciones…');
    await page.clock.runFor(1);
    await expect(status(page)).toHaveText('Listo');
    await page.evaluate(() => window.__held.update_check.resolve({ version: '1.2.0', actual: '1.1.0', notas: null, instalable: true }));
    await page.clock.runFor(700);
    await expect.poll(() => names(page)).toEqual(['update_check', 'finish_splash']);
    await expect(page.locator('#spOffer')).toBeHidden();
  });

  test('an update the user cannot install: no offer, the sequence goes on', async ({ page }) => {
    await splashOnPausedClock(page, {
      update_check: { resolve: { version: '1.2.0', actual: '1.1.0', notas: null, instalable: false } },
    });
    await page.clock.runFor(500);
    await expect(status(page)).toHaveText('Listo');
    await expect(page.locator('#spOffer')).toBeHidden();
    await expect(page.locator('body')).not.toHaveClass(/\bcompact\b/);
    await page.clock.runFor(700);
    await expect.poll(() => names(page)).toEqual(['update_check', 'finish_splash']);
  });
});

test('library banner of an update for the package manager: the version and how to get it, no button', async ({ page }) => {
  await fakeBridge(page, {
    seen: '1.1.0',
    replies: { update_pending: { resolve: { version: '1.2.0', actual: '1.1.0', notas: null, instalable: false } } },
  });
  await page.goto('/');
  await expect(page.locator('#updBanner')).toBeVisible();
  await expect(page.locator('#updBanner')).toHaveText(
    'Hay una versión nueva (1.2.0). Actualízala con el gestor de paquetes de tu sistema.');
  await expect(page.locator('#updBanner button')).toHaveCount(0);
  expect(await callsOf(page, 'update_install')).toEqual([]);
});
