'use strict';
// The pages as ES modules: a missing module is a clear load error, and an
// optional part that fails to load is named in the page's log while the
// rest of the page runs.
const { test, expect } = require('@playwright/test');

// Collects what the page logs as an error.
function errorsOf(page) {
  const out = [];
  page.on('console', (m) => { if (m.type() === 'error') out.push(m.text()); });
  page.on('pageerror', (e) => out.push(e.message));
  return out;
}

test('a module is served as JavaScript; a wrong name is not found, never the library page', async ({ request }) => {
  const cases = [
    { path: '/games/zbl/panel/main.js', status: 200, type: 'text/javascript; charset=utf-8' },
    { path: '/games/zbl/nothere.js', status: 404 },
    { path: '/nothere.mjs', status: 404 },
  ];
  for (const c of cases) {
    const res = await request.get(c.path);
    expect(res.status(), c.path).toBe(c.status);
    if (c.type) expect(res.headers()['content-type'], c.path).toBe(c.type);
    else expect(await res.text(), c.path).not.toContain('<html');
  }
});

test.describe('an optional part that fails to load', () => {
  const cases = [
    {
      part: 'games/zbl/audio/sound.js',
      page: '/games/zbl/control.html',
      // no sound: the game still starts its round
      check: async (page) => {
        await page.waitForFunction(() => window.zblTest);
        expect(await page.evaluate(() => window.zblTest.sound)).toBeNull();
        await page.keyboard.press('Enter');
        await expect(page.locator('#chPhase')).toHaveText('Cara a cara');
      },
    },
    {
      part: 'games/zbl/panel/settings.js',
      page: '/games/zbl/control.html',
      check: async (page) => {
        await page.waitForFunction(() => window.zblTest);
        await page.click('#btnSettings');
        await expect(page.locator('#settingsDlg')).toBeHidden();
        await page.keyboard.press('Enter');
        await expect(page.locator('#chPhase')).toHaveText('Cara a cara');
      },
    },
    {
      part: 'games/zbl/broadcast/temas/themes.js',
      page: '/games/zbl/broadcast.html',
      check: async (page) => {
        await page.waitForFunction(() => window.zblTest);
        await page.evaluate(async () => {
          const { newGame } = await import('/games/zbl/rules/game.js');
          const { DEFAULT_CONFIG } = await import('/games/zbl/banks/settings.js');
          const { DEFAULT_BANK } = await import('/games/zbl/banks/builtin.js');
          const s = newGame(DEFAULT_CONFIG, DEFAULT_BANK);
          s.theme = 'navidad';
          window.zblTest.update({ state: s, reset: true });
        });
        await expect(page.locator('#stage')).toHaveAttribute('data-theme', 'navidad');
      },
    },
  ];
  for (const c of cases) {
    test(c.part, async ({ page }) => {
      const errors = errorsOf(page);
      await page.route('**/' + c.part, (route) => route.fulfill({ status: 404, body: 'No encontrado' }));
      await page.goto(c.page);
      await c.check(page);
      expect(errors.some((e) => e.includes(c.part.slice('games/zbl/'.length))), errors.join('\n')).toBe(true);
    });
  }
});
