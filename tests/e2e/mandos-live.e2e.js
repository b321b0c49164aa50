'use strict';
// The panel and the broadcast with the real host's network controls, all on
// loopback (a host of its own, its phones' listener bound to 127.0.0.1): the
// setting starts the listener, a phone joins from the address and code the
// screens show, its press is judged and shown, the reset key opens it again,
// the remote's button acts as the panel's key, and closing the panel stops
// the listener.
const { test, expect } = require('@playwright/test');
const { startHost, phone, pressAt, freePort } = require('./helpers/mandos-rig');

test.describe.configure({ mode: 'serial' });

let host;
test.beforeAll(async () => { host = await startHost(); });
test.afterAll(async () => { if (host) await host.stop(); });

const CODE = /^[ACDEFHJKMNPRTUVWXY3479]{4}$/;

test('join, press, judgement, reset and a remote command through the real host; the panel closed stops it', async ({ browser }) => {
  test.setTimeout(90000);
  const port = await freePort();
  const context = await browser.newContext();
  const panel = await context.newPage();
  const errors = [];
  panel.on('pageerror', (e) => errors.push(e.message));
  await panel.addInitScript((cfg) => {
    if (!sessionStorage.getItem('__seeded')) {
      sessionStorage.setItem('__seeded', '1');
      localStorage.setItem('zbl.config', JSON.stringify(cfg));
    }
  }, { teamNames: ['Leones', 'Tigres'], mandos: true, mandosPort: port });
  await panel.goto(host.base + '/games/zbl/control.html');
  await expect(panel.locator('#mandosCode')).toHaveText(CODE);
  const code = await panel.locator('#mandosCode').textContent();
  const url = await panel.locator('#mandosUrl').textContent(); // (without the code)
  const remoteUrl = await panel.locator('#mandosRemoteUrl').textContent();
  const secret = await panel.locator('#mandosSecret').textContent();
  expect(url).toBe(`http://127.0.0.1:${port}/`);
  expect(remoteUrl).toBe(`http://127.0.0.1:${port}/mando#${secret}`);
  await expect(panel.locator('#mandosRemoteQr')).toBeVisible();

  const bc = await context.newPage();
  await bc.goto(host.base + '/games/zbl/broadcast.html');
  await expect(bc.locator('#joinWait .join-code')).toHaveText(code);
  await expect(bc.locator('#joinWait .join-qr')).toBeVisible();
  expect(await bc.content()).not.toContain(secret);

  // a phone joins team A from what the screen shows
  const buzzer = await phone(browser, url + '#' + code);
  await buzzer.page.locator('button.team[data-team="A"]').click();
  await expect(buzzer.page.locator('#buzzer')).toHaveAttribute('data-state', 'open');
  await expect(panel.locator('.md-phone .md-team')).toHaveText(['Leones']);

  await panel.bringToFront();
  await panel.keyboard.press('Enter');
  await expect(panel.locator('#mandosResult')).toHaveText('Pulsadores abiertos');
  await pressAt(buzzer.page, Date.now());
  await expect(panel.locator('#mandosResult')).toHaveText('Leones primero');
  await expect(bc.locator('#buzzBanner .bz-text')).toHaveText('LEONES PRIMERO');
  await expect(buzzer.page.locator('#buzzer')).toHaveAttribute('data-state', 'first');
  // the buzz gave nothing by itself
  expect(await panel.evaluate(() => window.zblTest.panel.state().control)).toBe(null);
  await panel.keyboard.press('KeyP');
  await expect(buzzer.page.locator('#buzzer')).toHaveAttribute('data-state', 'open');
  await expect(panel.locator('#mandosResult')).toHaveText('Pulsadores abiertos');

  // the remote: its answer button reveals as the key 1 would
  const remote = await phone(browser, remoteUrl);
  const first = remote.page.locator('#answers button[data-n="1"]');
  await expect(first).toBeEnabled();
  await first.click();
  await expect.poll(() => panel.evaluate(() => window.zblTest.panel.state().q.answers[0].shown)).toBe(true);
  await expect(first).toBeDisabled();
  await expect(remote.page.locator('button[data-key="undo"]')).toBeEnabled();

  // the panel closes: the listener stops and the port is free
  await panel.close();
  await expect.poll(async () => {
    try {
      await fetch(url, { signal: AbortSignal.timeout(1000) });
      return 'open';
    } catch (e) {
      return 'closed';
    }
  }, { timeout: 20000 }).toBe('closed');
  expect(errors).toEqual([]);
  await Promise.all([buzzer.context.close(), remote.context.close(), context.close()]);
});
