'use strict';
// Attract mode ("Modo animado"): which parts of the stage loop, with what
// period and phase, drawn by transform and opacity alone; the final screen's
// 18 s alternation with the animated board; and pictures of the loops at
// their peaks (test-results/themes/attract-*.png).
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openRig } = require('./helpers/broadcast-rig');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'themes');
const TEAMS = { A: { name: 'Leones', score: 10 }, B: { name: 'Águilas', score: 0 } };
const OVER = [['startRound'], ['reveal', 1], ['play', 'A'], ['reveal', 2], ['awardTo', 'B'], ['endGame']];
const FM = [['fmStart', { set: 0, team: 'A' }]];

// Every running animation of the stage: where, which, period, delay, and the
// properties it changes.
function loops() {
  return document.getAnimations().filter((a) => a.playState === 'running' && /^at-/.test(a.animationName)).map((a) => {
    const t = a.effect.target;
    const props = new Set();
    a.effect.getKeyframes().forEach((k) => Object.keys(k).forEach((p) => {
      if (!['offset', 'computedOffset', 'easing', 'composite'].includes(p)) props.add(p);
    }));
    let where = t.id ? '#' + t.id : t.classList[0];
    if (t.closest('.team') && !t.id) where = t.closest('.team').id + ' ' + where;
    const timing = a.effect.getComputedTiming();
    return {
      where: where + (a.effect.pseudoElement || ''), name: a.animationName, period: timing.duration,
      delay: Math.round(timing.delay), props: [...props].sort().join(','),
    };
  });
}

const pick = (list, where, name) => list.filter((l) => l.where === where && (!name || l.name === name)).map((l) => [l.period, l.delay]);
// the light over the slots or cards: a brighter copy of the face on show
// (a slot's wave or reveal glow, a card's copies), the list's row glow
const light = (list) => list.filter((l) => l.name === 'at-light' && /^(fx-wave|face|card::after|fm-lit|fm-hot)$/.test(l.where))
  .map((l) => [l.period, l.delay]);

test.describe('attract mode', () => {
  test('before the game, at game over and in Fast Money: each part loops with its period and phase, by transform and opacity only', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    const situations = [
      { name: 'before the game', steps: [], theme: 'clasico' },
      { name: 'before the game, Retro list', steps: [], theme: 'retro' },
      { name: 'game over', steps: OVER, theme: 'navidad', champ: 'teamB' },
      { name: 'Fast Money before the clock', steps: FM, theme: 'halloween', fm: true },
    ];
    for (const sit of situations) {
      await rig.start({ teams: TEAMS, theme: sit.theme }, sit.steps, { attract: true });
      const list = await bc.evaluate(loops);
      const label = sit.name;
      // (at-post only keeps the final's loop time)
      expect(list.filter((l) => !/^(opacity|transform)$/.test(l.props) && l.name !== 'at-post'), label).toEqual([]);
      if (sit.fm) {
        // the light runs down player 1's column and back up player 2's: 0.3 s a step, points 0.12 s later
        const n = 5;
        const want = [];
        for (let i = 0; i < n; i++) {
          for (const p of [0, 1]) {
            const ci = p === 0 ? i : 2 * n - 1 - i;
            want.push([2400, ci * 300], [2400, ci * 300 + 120]);
          }
        }
        expect(light(list), label).toEqual(want);
        expect(pick(list, '#fmBoard::before'), label).toEqual([[2400, 0]]);
        expect(pick(list, '#fmTotalV::after'), label).toEqual([[2400, 0]]);
        expect(pick(list, 'fc-face::after'), label).toEqual([[2400, 1200]]);
        expect(pick(list, 'tb-frame::after'), label).toEqual([[2400, 0], [2400, 1200], [2400, 0], [2400, 1200]]);
        continue;
      }
      // down the left column, up the right one
      expect(light(list), label).toEqual([0, 1, 2, 3, 7, 6, 5, 4].map((ci) => [2400, ci * 300]));
      expect(pick(list, '#board::before'), label).toEqual([[2400, 0]]);
      expect(pick(list, 'tb-frame::after'), label).toEqual([[2400, 0], [2400, 1200]]);
      expect(pick(list, '#logoTopBox'), label).toEqual([[2400, 0]]);
      expect(pick(list, '#logoTopBox::before'), label).toEqual([[2400, 0]]);
      expect(pick(list, '#pool'), label).toEqual([[1200, 0]]);
      expect(pick(list, '#pool::after'), label).toEqual([[1200, 0]]);
      expect([...pick(list, 'teamA strike::after'), ...pick(list, 'teamB strike::after')], label)
        .toEqual([0, 200, 400, 1200, 1400, 1600].map((d) => [2400, d]));
      expect(pick(list, '#scoreA::after'), label).toEqual([[2400, 0]]);
      expect(pick(list, '#scoreB::after'), label).toEqual([[2400, 1200]]);
      for (const [team, delay] of [['teamA', 0], ['teamB', 1200]]) {
        if (team === sit.champ) {
          // the champion's own faster loop replaces the team loop
          expect(pick(list, '#' + team), label + ' champion').toEqual([[1200, delay]]);
          expect(pick(list, team + ' t-glow'), label + ' champion').toEqual([[1200, delay]]);
          expect(pick(list, '#' + team + '::before'), label + ' champion').toEqual([[1200, 0]]);
        } else {
          expect(pick(list, '#' + team, 'at-team'), label + ' ' + team).toEqual([[2400, delay]]);
          expect(pick(list, team + ' t-glow'), label + ' ' + team).toEqual([[2400, delay]]);
        }
      }
    }
    // off again once a round starts
    await rig.start({ teams: TEAMS }, [['startRound']], { attract: true });
    expect(await bc.evaluate(loops)).toEqual([]);
  });

  test('with the result up, the final screen stays about 8.6 s, is away about 7.6 s, in an 18 s loop; the board stands still under it while it is fully up and moves before it fades', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({ teams: TEAMS }, OVER, { attract: true });
    await expect(bc.locator('#viewport')).toHaveClass(/\bfrozen\b/);
    const period = await bc.evaluate(() => document.getElementById('final').getAnimations()
      .find((x) => x.animationName === 'at-post').effect.getComputedTiming().duration);
    expect(period).toBe(18000);
    // fully up, it veils a stage that stands still as one picture
    await expect(bc.locator('#stage')).toHaveClass(/\bveiled\b/);
    const board = () => bc.evaluate(() => document.querySelector('.tile').getAnimations({ subtree: true }).map((x) => x.playState));
    expect(await board()).toEqual([]);
    const led = () => bc.evaluate(() => document.getElementById('led').style.transform);
    let before = await led();
    await bc.waitForTimeout(800);
    expect(await led()).toBe(before);
    // before it fades the board moves again, and so does the scenery's slow drift
    await expect(bc.locator('#stage')).not.toHaveClass(/\bveiled\b/, { timeout: 10000 });
    expect(await board()).toContain('running');
    before = await led();
    await bc.waitForTimeout(800);
    expect(await led()).not.toBe(before);
    // without attract mode the final screen simply stays
    await rig.start({ teams: TEAMS }, OVER, { attract: false });
    expect(await bc.evaluate(() => document.getElementById('final').getAnimations().map((a) => a.animationName))).not.toContain('at-post');
  });
});

test('the final screen\'s loop: up, fading out from 48 %, away (not drawn, its confetti held still) from 52 %, back by 98 %', async ({ context }) => {
  const rig = await openRig(context);
  const bc = await rig.openBroadcast();
  // a 6 s loop instead of 18 s: fading from 2.88 s, away from 3.12 s to 5.64 s, back by 5.88 s
  await bc.addStyleTag({ content: '#stage.attract-post #final.on { animation-duration: 6s; }' });
  // the round won with its banner playing, then the game's end
  await rig.start({ teams: TEAMS }, OVER.slice(0, -2), { attract: true });
  await rig.act('awardTo', 'B');
  await bc.waitForTimeout(500);
  await rig.act('endGame');
  const at = (from, to) => bc.waitForFunction(([a, b]) => {
    const anim = document.getElementById('final').getAnimations().find((x) => x.animationName === 'at-post');
    const t = anim ? anim.currentTime % 6000 : -1;
    return t >= a && t < b;
  }, [from, to], { timeout: 12000 });
  const look = () => bc.evaluate(() => {
    const s = getComputedStyle(document.getElementById('final'));
    return { opacity: Math.round(Number(s.opacity) * 100) / 100, visibility: s.visibility };
  });
  const falls = async () => {
    const ys = () => bc.evaluate(() => window.zblTest.confetti.parts.map((p) => p.y));
    const before = await ys();
    await bc.waitForTimeout(300);
    return (await ys()).some((y, i) => y !== before[i]);
  };
  await at(300, 2000);
  expect(await look(), 'up').toEqual({ opacity: 1, visibility: 'visible' });
  expect(await falls(), 'up').toBe(true);
  // it fades by a transition of 4 % of the loop, started at 48 %
  const fade = await bc.waitForFunction(() => {
    const fin = document.getElementById('final');
    const t = fin.getAnimations().find((x) => x.transitionProperty === 'opacity' && x.playState === 'running');
    return t && { ms: t.effect.getComputedTiming().duration, at: fin.getAnimations().find((x) => x.animationName === 'at-post').currentTime % 6000 };
  }, null, { timeout: 8000 });
  const { ms, at: began } = await fade.jsonValue();
  expect(ms).toBe(240);
  expect(began).toBeGreaterThanOrEqual(2880);
  expect(began).toBeLessThan(3120);
  await at(3400, 4800);
  expect(await look(), 'away').toEqual({ opacity: 0, visibility: 'hidden' });
  expect(await falls(), 'away').toBe(false);
  // the board moves again, without the one-shots that had played before the final (the intro, the win banner,
  // the team's win and the pool's drain)
  expect(await bc.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running'
    && /^fx-(intro|banner|pop|in|out|team-win|peak-20|peak-30|enter|shake)$/.test(a.animationName))
    .map((a) => a.animationName))).toEqual([]);
  await at(200, 2000);
  expect(await look(), 'back').toEqual({ opacity: 1, visibility: 'visible' });
  expect(await falls(), 'back').toBe(true);
});

// The loops held at moments when several peak, for looking at by eye.
test.describe('attract pictures', () => {
  const SHOTS = [
    { name: 'start', steps: [], at: [500, 1700] },
    { name: 'fm', steps: FM, at: [600, 1800] },
    { name: 'over', steps: OVER, at: [600, 1800], away: true },
  ];
  for (const theme of ['clasico', 'retro', 'mexicana']) {
    test(theme, async ({ context }) => {
      const rig = await openRig(context);
      const bc = await rig.openBroadcast();
      for (const shot of SHOTS) {
        await rig.start({ teams: TEAMS, theme }, shot.steps, { attract: true });
        await bc.waitForTimeout(1200);
        // the final's loop where the final is away and the board moves under it
        if (shot.away) {
          await bc.evaluate(() => {
            document.getElementById('final').classList.add('fading');
            document.getElementById('stage').classList.remove('veiled');
          });
          // (its fade is 4 % of the 18 s loop)
          await bc.waitForTimeout(900);
        }
        for (const t of shot.at) {
          await bc.evaluate((ms) => document.getAnimations().forEach((a) => {
            a.pause();
            a.currentTime = ms;
          }), t);
          await bc.screenshot({ path: path.join(OUT, `attract-${theme}-${shot.name}-${t}.png`) });
        }
      }
    });
  }
});
