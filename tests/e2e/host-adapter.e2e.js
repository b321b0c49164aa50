'use strict';
// The game pages' host adapter (games/zbl/host.js), in a plain browser and with a
// stand-in bridge.
const { test, expect } = require('@playwright/test');

test('the game pages hear of a recovery through the host adapter, and nothing happens in a plain browser', async ({ page }) => {
  await page.goto('/games/zbl/control.html');
  // the page's own instance of the module
  const plain = await page.evaluate(async () => {
    const { host } = await import('/games/zbl/host.js');
    const stop = host.onRecovered(() => {});
    return typeof stop;
  });
  expect(plain).toBe('function');
  const heard = await page.evaluate(async () => {
    const { host } = await import('/games/zbl/host.js');
    const seen = [];
    const listeners = {};
    globalThis.velmora = {
      invoke: () => Promise.resolve(null),
      listen: (name, fn) => { (listeners[name] = listeners[name] || []).push(fn); return () => { listeners[name] = []; }; },
    };
    const stop = host.onRecovered((info) => seen.push(info.reason));
    listeners['view-recovered'].forEach((fn) => fn({ reason: 'memory' }));
    stop();
    (listeners['view-recovered'] || []).forEach((fn) => fn({ reason: 'again' }));
    delete globalThis.velmora;
    return seen;
  });
  expect(heard).toEqual(['memory']);
});

test('a panel the host reloaded after a crash says so once it is up again', async ({ page }) => {
  await page.addInitScript(() => {
    window.__listeners = {};
    window.velmora = {
      invoke: () => Promise.resolve(null),
      listen: (name, fn) => { (window.__listeners[name] = window.__listeners[name] || []).push(fn); return () => {}; },
    };
  });
  await page.goto('/games/zbl/control.html');
  await page.waitForFunction(() => window.zblTest);
  await page.evaluate(() => window.__listeners['view-recovered'].forEach((fn) => fn({ reason: 'crash' })));
  await expect(page.locator('#toast')).toHaveText('El panel se recuperó tras un fallo: la partida sigue donde estaba');
});
