'use strict';
// The splash sequence under a paused clock: statuses, bar widths, waits, the
// update check and the hand-over to the library.
const { test, expect } = require('@playwright/test');
const path = require('node:path');

// Host bridge stand-in. `check` is how update_check answers: 'reject' (the
// updater is not registered), 'null', 'update', or 'hold' (answers only when
// the test calls window.__answerCheck).
async function fakeBridge(page, check) {
  await page.addInitScript((check) => {
    window.__calls = [];
    window.velmora = {
      invoke(name, args) {
        window.__calls.push({ name, args });
        if (name !== 'update_check') return Promise.resolve(null);
        if (check === 'reject') return Promise.reject('Comando desconocido: update_check');
        if (check === 'update') return Promise.resolve({ version: '1.2.0', actual: '1.1.0', notas: null });
        if (check === 'hold') return new Promise((resolve) => { window.__answerCheck = resolve; });
        return Promise.resolve(null);
      },
      listen() { return () => {}; },
      version() { return Promise.resolve('1.1.0'); },
      window: {},
    };
  }, check);
}

async function pausedClock(page) {
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
}

const calls = (page) => page.evaluate(() => window.__calls.map((c) => c.name));

async function expectStep(page, status, width) {
  await expect(page.locator('#spStatus')).toHaveText(status);
  expect(await page.locator('#spFill').evaluate((el) => el.style.width)).toBe(width);
}

test.describe('splash sequence', () => {
  for (const check of ['reject', 'null']) {
    test(`with the host: update_check ${check === 'reject' ? 'rejected' : 'answering null'} means no update, then finish_splash`, async ({ page }) => {
      await fakeBridge(page, check);
      await pausedClock(page);
      await page.goto('/splash.html');
      await expect(page).toHaveTitle('Velmora');
      await expect(page.locator('#spVer')).toHaveText('1.1.0');
      await expectStep(page, 'Cargando biblioteca…', '30%');

      await page.clock.runFor(799);
      await expectStep(page, 'Cargando biblioteca…', '30%');
      expect(await calls(page)).toEqual([]);
      await page.clock.runFor(1);
      await expectStep(page, 'Buscando actualizaciones…', '80%');
      expect(await page.evaluate(() => window.__calls)).toEqual([{ name: 'update_check', args: {} }]);

      await page.clock.runFor(499);
      await expectStep(page, 'Buscando actualizaciones…', '80%');
      await page.clock.runFor(1);
      await expectStep(page, 'Listo', '100%');

      await page.clock.runFor(699);
      expect(await calls(page)).toEqual(['update_check']);
      await page.clock.runFor(1);
      await expect.poll(() => calls(page)).toEqual(['update_check', 'finish_splash']);
      await expect(page).toHaveURL(/\/splash\.html$/);
    });
  }

  test('waits for a slow check beyond the 500 ms', async ({ page }) => {
    await fakeBridge(page, 'hold');
    await pausedClock(page);
    await page.goto('/splash.html');
    await page.clock.runFor(800 + 5000);
    await expectStep(page, 'Buscando actualizaciones…', '80%');
    await page.evaluate(() => window.__answerCheck(null));
    await expectStep(page, 'Listo', '100%');
    await page.clock.runFor(700);
    await expect.poll(() => calls(page)).toEqual(['update_check', 'finish_splash']);
  });

  test('an update found is offered first; the sequence goes on once the offer settles', async ({ page }) => {
    await fakeBridge(page, 'update');
    await page.addInitScript(() => {
      globalThis.velmoraTest = {
        offerUpdate(info) {
          window.__offered = info;
          return new Promise((resolve) => { window.__later = resolve; });
        },
      };
    });
    await pausedClock(page);
    await page.goto('/splash.html');
    await page.clock.runFor(1300);
    await expect.poll(() => page.evaluate(() => window.__offered)).toEqual({ version: '1.2.0', actual: '1.1.0', notas: null });
    await page.clock.runFor(5000);
    await expect(page.locator('#spStatus')).not.toHaveText('Listo');
    expect(await calls(page)).toEqual(['update_check']);
    await page.evaluate(() => window.__later());
    await expectStep(page, 'Listo', '100%');
    await page.clock.runFor(700);
    await expect.poll(() => calls(page)).toEqual(['update_check', 'finish_splash']);
  });

  test('without the host: placeholder version, then the library page', async ({ page }) => {
    await pausedClock(page);
    await page.goto('/splash.html');
    await expect(page.locator('#spVer')).toHaveText('0.1.0');
    await page.clock.runFor(1300);
    await expectStep(page, 'Listo', '100%');
    await page.clock.runFor(700);
    await expect(page).toHaveURL(/\/index\.html$/);
    await expect(page.locator('#gameGrid .card')).toHaveCount(3);
  });
});

test.describe('the splash is drawn before its sequence begins', () => {
  // `painted`: how the bridge's window.painted() answers: 'later' (when the
  // test calls window.__painted) or 'never'.
  for (const painted of ['later', 'never']) {
    test(`painted ${painted}`, async ({ page }) => {
      await fakeBridge(page, 'null');
      await page.addInitScript((painted) => {
        window.velmora.window.painted = () => new Promise((resolve) => {
          if (painted === 'later') window.__painted = resolve;
        });
      }, painted);
      await pausedClock(page);
      await page.goto('/splash.html');
      await expect(page.locator('#spVer')).toHaveText('1.1.0');
      await page.clock.runFor(9999);
      await expectStep(page, 'Iniciando…', '');
      expect(await calls(page)).toEqual([]);
      if (painted === 'later') {
        await page.evaluate(() => window.__painted());
      } else {
        await page.clock.runFor(1);
      }
      await expectStep(page, 'Cargando biblioteca…', '30%');
      await page.clock.runFor(799);
      await expectStep(page, 'Cargando biblioteca…', '30%');
      await page.clock.runFor(1);
      await expectStep(page, 'Buscando actualizaciones…', '80%');
      await page.clock.runFor(500 + 700);
      await expect.poll(() => calls(page)).toEqual(['update_check', 'finish_splash']);
    });
  }
});

test('splash screenshot at 760×460', async ({ page }) => {
  await fakeBridge(page, 'hold');
  await page.setViewportSize({ width: 760, height: 460 });
  await page.goto('/splash.html');
  await expect(page.locator('#spStatus')).toHaveText('Buscando actualizaciones…');
  await page.waitForFunction(() => [...document.images].every((img) => img.complete && img.naturalWidth > 0));
  // Let the entrance and the bar settle; the glow pulses for ever.
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((a) => a.effect.getComputedTiming().iterations !== Infinity)
    .map((a) => a.finished)));
  await page.screenshot({ path: path.join('test-results', 'splash-760x460.png') });
});
