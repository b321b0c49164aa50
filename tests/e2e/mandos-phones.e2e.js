'use strict';
// Phones on the network controls, each in a browser context of its own, all
// on loopback: joining, teams, the lockout and its reset, and a judgement by
// when each phone pressed rather than when its press arrived.
const { test, expect } = require('@playwright/test');
const { startHost, delayProxy, phone, pressAt, freePort } = require('./helpers/mandos-rig');

test.describe.configure({ mode: 'serial' });

const TEAMS = { A: { name: 'Leones', color: '#e0413a' }, B: { name: 'Tigres', color: '#2f7fe0' } };
let host;
let port;
let started;

test.beforeAll(async () => {
  host = await startHost();
  port = await freePort();
  started = await host.call('mandos_start', { port });
  await host.call('mandos_teams', { teams: TEAMS });
});
test.afterAll(async () => { if (host) await host.stop(); });

const buzzerUrl = (address = '127.0.0.1') => `http://${address}:${port}/#${started.code}`;
const state = (p) => p.page.locator('#buzzer');

async function join(browser, team, address) {
  const p = await phone(browser, buzzerUrl(address));
  await p.page.locator(`button.team[data-team="${team}"]`).click();
  await expect(state(p)).toHaveAttribute('data-state', 'open');
  p.id = await p.page.evaluate(() => window.zblPhone.me.id);
  return p;
}

async function reset(phones) {
  await host.call('mandos_reset');
  for (const p of phones) await expect(state(p)).toHaveAttribute('data-state', 'open');
  await host.events(50);
}

test('phones join and pick a team; the first press locks every buzzer until the reset', async ({ browser }) => {
  const a1 = await join(browser, 'A');
  const a2 = await join(browser, 'A');
  const b1 = await join(browser, 'B');
  await host.waitEvent((e) => e.type === 'phones' && e.phones.filter((p) => p.role === 'buzzer' && p.team).length === 3);
  await expect(a1.page.locator('#teamTitle')).toHaveText('Leones');
  await expect(b1.page.locator('#teamTitle')).toHaveText('Tigres');

  await state(b1).dispatchEvent('pointerdown');
  const judged = await host.waitEvent((e) => e.type === 'judged');
  expect(judged.first).toBe('B');
  expect(judged.order.map((o) => o.phone)).toEqual([b1.id]);
  await expect(state(b1)).toHaveAttribute('data-state', 'first');
  await expect(b1.page.locator('#buzzLabel')).toHaveText('¡PRIMERO!');
  for (const p of [a1, a2]) {
    await expect(state(p)).toHaveAttribute('data-state', 'locked');
    await expect(p.page.locator('#buzzLabel')).toHaveText('BLOQUEADO');
  }
  // a locked buzzer counts for nothing
  await state(a1).dispatchEvent('pointerdown');
  expect((await host.events(600)).filter((e) => e.type === 'judged')).toEqual([]);

  await reset([a1, a2, b1]);
  await expect(a1.page.locator('#buzzLabel')).toHaveText('¡PULSA!');

  // the operator moves a phone; its page follows
  await host.call('mandos_move', { phone: a2.id, team: 'B' });
  await expect(a2.page.locator('#teamTitle')).toHaveText('Tigres');
  await state(a2).dispatchEvent('pointerdown');
  expect((await host.waitEvent((e) => e.type === 'judged')).first).toBe('B');
  await reset([a1, a2, b1]);

  // removed: told so, and it stays out instead of coming back on its own
  await host.call('mandos_remove', { phone: a1.id });
  await expect(a1.page.locator('#errorText')).toHaveText('El presentador te quitó de la partida');
  await a1.page.waitForTimeout(1200);
  await expect(a1.page.locator('#app')).toHaveAttribute('data-view', 'error');

  // a phone that goes away while its press is being judged: the press still counts
  await state(b1).dispatchEvent('pointerdown');
  await host.waitEvent((e) => e.type === 'locked');
  await b1.context.close();
  const judged2 = await host.waitEvent((e) => e.type === 'judged');
  expect(judged2.order.map((o) => o.phone)).toEqual([b1.id]);
  await reset([a2]);
  for (const p of [a1, a2]) await p.context.close();
});

test('a press made 30 ms earlier on a phone 200 ms slower each way is judged first, 20 times in 20', async ({ browser }) => {
  test.setTimeout(120_000);
  const proxy = await delayProxy({ address: '127.0.0.3', port, delay: 200 });
  const slow = await join(browser, 'A', '127.0.0.3');
  const fast = await join(browser, 'B');
  for (const p of [slow, fast]) await p.page.waitForFunction(() => window.zblPhone.link.clock.count >= 8);
  const gaps = [];
  for (let i = 0; i < 20; i++) {
    await reset([slow, fast]);
    const at = Date.now() + 150;
    await Promise.all([pressAt(slow.page, at), pressAt(fast.page, at + 30)]);
    const judged = await host.waitEvent((e) => e.type === 'judged');
    expect(judged.first, 'trial ' + i).toBe('A');
    gaps.push(judged.gap);
  }
  // what the screen says: the gap as pressed, not as arrived (230 ms)
  for (const gap of gaps) expect(Math.abs(gap - 30)).toBeLessThan(15);
  await proxy.close();
  for (const p of [slow, fast]) await p.context.close();
});
