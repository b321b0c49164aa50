'use strict';
// The broadcast window before and around its first update: scaling, the
// start-up picture and hint, the greeting and the ping, full screen.
const { test, expect } = require('@playwright/test');
const { openRig } = require('./helpers/broadcast-rig');

test.describe('broadcast stage', () => {
  test('scales the stage to the window, centred, with black bars', async ({ context }) => {
    const rig = await openRig(context);
    const cases = [
      { w: 1280, h: 720, scale: 0.6667, box: { x: 0, y: 0, width: 1280, height: 720 } },
      { w: 1920, h: 1200, scale: 1, box: { x: 0, y: 60, width: 1920, height: 1080 } },
      { w: 1920, h: 1080, scale: 1, box: { x: 0, y: 0, width: 1920, height: 1080 } },
      { w: 2000, h: 900, scale: 0.8333, box: { x: 200, y: 0, width: 1600, height: 900 } },
    ];
    const bc = await rig.openBroadcast({ viewport: { width: 1280, height: 720 } });
    for (const c of cases) {
      await bc.setViewportSize({ width: c.w, height: c.h });
      const seen = () => bc.evaluate(() => {
        const r = document.getElementById('stage').getBoundingClientRect();
        return { scale: Math.round(window.zblTest.B.scale * 1e4) / 1e4, x: Math.round(r.x), y: Math.round(r.y),
          width: Math.round(r.width), height: Math.round(r.height) };
      });
      await expect.poll(seen, { message: `${c.w}×${c.h}` }).toEqual({ scale: c.scale, ...c.box });
      expect(await bc.evaluate(() => getComputedStyle(document.getElementById('viewport')).backgroundColor))
        .toBe('rgb(0, 0, 0)');
    }
  });

  test('shows its initial picture and the hint until the first update', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    const hint = bc.locator('#hint');
    await expect(hint).toHaveText('Doble clic o F11: pantalla completa · Esperando al panel de control…');
    await expect(hint).not.toHaveClass(/gone/);
    await expect(bc.locator('#roundNum')).toHaveText('1');
    await expect(bc.locator('#roundType')).toHaveText('SENCILLA');
    await expect(bc.locator('#nameA')).toHaveText('EQUIPO A');
    await expect(bc.locator('#nameB')).toHaveText('EQUIPO B');
    await expect(bc.locator('#nameA')).toHaveCSS('font-size', '40px');
    await expect(bc.locator('#scoreA')).toHaveText('0');
    await expect(bc.locator('#poolValue')).toHaveText('0');
    await expect(bc.locator('.tile.empty')).toHaveCount(8);
    await expect(bc.locator('#waiting')).toHaveClass(/off/);
    expect(await bc.title()).toBe('Zumbalo — Broadcast');

    await rig.start();
    await expect(hint).toHaveClass(/gone/);
    await expect(hint).toHaveCSS('opacity', '0');
  });

  test('greets the panel once, pings every 2000 ms, and draws the panel\'s answer', async ({ context }) => {
    const rig = await openRig(context);
    await rig.panelDo((r) => { r.newGame({ teams: { A: { name: 'Leones', score: 120 }, B: { name: '', score: 40 } } }); });
    const bc = await rig.openBroadcast({ clock: true });
    // The stand-in panel answered the greeting with the state as a reset.
    await rig.waitUpdates(1);
    await expect(bc.locator('#nameA')).toHaveText('Leones');
    await expect(bc.locator('#scoreA')).toHaveText('120');
    await bc.clock.runFor(6100);
    const heard = await rig.panel.evaluate(() => window.rig.heard.map((h) => [h.type, h.hasPayload]));
    expect(heard).toEqual([['hello', false], ['ping', false], ['ping', false], ['ping', false]]);
  });

  test('ignores other message types, other apps and updates without a state', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({ teams: { A: { name: 'Uno', score: 5 }, B: { name: 'Dos', score: 0 } } });
    await rig.panel.evaluate(() => {
      const ch = new BroadcastChannel('zbl');
      const state = { ...window.rig.state, teams: { A: { name: 'Intruso', score: 999 }, B: { name: 'X', score: 0 } } };
      ch.postMessage({ app: 'otro', from: 'control', id: 'c1-0', type: 'update', payload: { state, reset: true } });
      ch.postMessage({ app: 'zbl', from: 'control', id: 'c1-1', type: 'update', payload: { reset: true } });
      ch.postMessage({ app: 'zbl', from: 'control', id: 'c1-2', type: 'otra', payload: { state, reset: true } });
    });
    await rig.patch((s) => { s.teams.B.name = 'Tres'; }, { reset: true });
    await expect(bc.locator('#nameB')).toHaveText('Tres');
    await expect(bc.locator('#nameA')).toHaveText('Uno');
    await expect(bc.locator('#scoreA')).toHaveText('5');
  });

  test('toggles full screen by double click (F11 stays the browser\'s) and through the host bridge in the launcher', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await bc.mouse.dblclick(400, 300);
    await expect.poll(() => bc.evaluate(() => !!document.fullscreenElement)).toBe(true);
    await bc.mouse.dblclick(400, 300);
    await expect.poll(() => bc.evaluate(() => !!document.fullscreenElement)).toBe(false);

    const host = await context.newPage();
    await host.addInitScript(() => {
      let on = false;
      window.hostCalls = [];
      // The launcher's bridge as the page adapter knows it: invoke and the own window.
      window.velmora = {
        invoke: async () => null,
        window: {
          isFullscreen: async () => on,
          setFullscreen: async (v) => { on = v; window.hostCalls.push(v); },
        },
      };
    });
    await host.goto('/games/zbl/broadcast.html');
    await host.mouse.dblclick(400, 300);
    await host.keyboard.press('F11');
    await expect.poll(() => host.evaluate(() => window.hostCalls)).toEqual([true, false]);
    expect(await host.evaluate(() => !!document.fullscreenElement)).toBe(false);
  });

  test('hides the pointer 2500 ms after the last movement', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast({ clock: true });
    const body = bc.locator('body');
    await bc.clock.runFor(5000);
    await expect(body).not.toHaveClass(/nocursor/);
    await bc.mouse.move(100, 100);
    await bc.clock.runFor(2400);
    await expect(body).not.toHaveClass(/nocursor/);
    await bc.mouse.move(200, 200);
    await bc.clock.runFor(2400);
    await expect(body).not.toHaveClass(/nocursor/);
    await bc.clock.runFor(200);
    await expect(body).toHaveClass(/nocursor/);
    await bc.mouse.move(300, 300);
    await expect(body).not.toHaveClass(/nocursor/);
  });
});
