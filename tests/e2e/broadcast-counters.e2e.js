'use strict';
// Pool and score counters on a fake clock: the round-prize hold, awards by
// hand, and updates that arrive in the middle of a count.
const { test, expect } = require('@playwright/test');
const { openRig } = require('./helpers/broadcast-rig');

// Game 1, question 1: answers worth 50, 40, 30 and 20.
const OPEN = [['startRound'], ['reveal', 1], ['play', 'A'], ['reveal', 2], ['reveal', 3]];

async function setup(context, steps) {
  const rig = await openRig(context);
  const bc = await rig.openBroadcast({ clock: true });
  await rig.start({}, steps);
  const read = () => bc.evaluate(() => ({
    pool: Number(document.getElementById('poolValue').textContent),
    A: Number(document.getElementById('scoreA').textContent),
    B: Number(document.getElementById('scoreB').textContent),
  }));
  return { rig, bc, read };
}

test.describe('broadcast counters', () => {
  const closers = [
    { how: 'board', steps: OPEN, action: ['reveal', 4], team: 'A', prize: 140, delay: 1100 },
    { how: 'steal', steps: [...OPEN, ['strike'], ['strike'], ['strike']], action: ['reveal', 4], team: 'B', prize: 140, delay: 1100 },
    { how: 'stealFail', steps: [...OPEN, ['strike'], ['strike'], ['strike']], action: ['strike'], team: 'A', prize: 120, delay: 1500 },
  ];
  for (const c of closers) {
    test(`a round closed by "${c.how}" holds the prize until the win, then drains the pool and counts the score`, async ({ context }) => {
      const { rig, bc, read } = await setup(context, c.steps);
      const other = c.team === 'A' ? 'B' : 'A';
      await rig.act(...c.action);
      const state = await rig.panel.evaluate(() => ({ pool: window.rig.state.pool, phase: window.rig.state.phase }));
      expect(state).toEqual({ pool: 0, phase: 'POST_ROUND' });

      await bc.clock.runFor(c.delay - 10);
      expect(await read()).toEqual({ pool: c.prize, [c.team]: 0, [other]: 0 });

      await bc.clock.runFor(10 + 550);
      const mid = await read();
      expect(mid.pool).toBeGreaterThan(0);
      expect(mid.pool).toBeLessThan(c.prize);
      expect(mid[c.team]).toBeGreaterThan(0);
      expect(mid[c.team]).toBeLessThan(c.prize);

      // The pool takes 1100 ms down, the score 1400 ms up.
      await bc.clock.runFor(600);
      const later = await read();
      expect(later.pool).toBe(0);
      expect(later[c.team]).toBeLessThan(c.prize);
      await bc.clock.runFor(300);
      expect(await read()).toEqual({ pool: 0, [c.team]: c.prize, [other]: 0 });
    });
  }

  test('an award by hand moves pool and score at once', async ({ context }) => {
    const { rig, bc, read } = await setup(context, OPEN);
    expect(await read()).toEqual({ pool: 120, A: 0, B: 0 });
    await rig.act('awardTo', 'B');
    await bc.clock.runFor(100);
    const now = await read();
    expect(now.pool).toBeLessThan(120);
    expect(now.B).toBeGreaterThan(0);
    await bc.clock.runFor(1400);
    expect(await read()).toEqual({ pool: 0, A: 0, B: 120 });
  });

  test('an update during a count towards the same target leaves the count alone', async ({ context }) => {
    const { rig, bc, read } = await setup(context, [['startRound']]);
    await rig.act('reveal', 1);
    await bc.clock.runFor(350);
    const half = (await read()).pool;
    expect(half).toBeGreaterThan(0);
    expect(half).toBeLessThan(50);
    await rig.act('toggleQuestion');
    // A restarted count would still be on its way at 720 ms.
    await bc.clock.runFor(370);
    expect((await read()).pool).toBe(50);
  });

  test('a later update without an award ends the hold at once', async ({ context }) => {
    const { rig, bc, read } = await setup(context, OPEN);
    await rig.act('reveal', 4);
    await bc.clock.runFor(800);
    expect(await read()).toEqual({ pool: 140, A: 0, B: 0 });
    await rig.act('toggleQuestion');
    await bc.clock.runFor(1500);
    expect(await read()).toEqual({ pool: 0, A: 140, B: 0 });
  });
});
