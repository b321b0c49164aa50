'use strict';
// How the broadcast draws: numbers fitted to their boxes by length, only
// transform and opacity animated on every screen, flat cards at rest, and
// the full-stage screens that hide or still the stage beneath them.
const { test, expect } = require('@playwright/test');
const { openRig } = require('./helpers/broadcast-rig');

const ROUND = [['startRound'], ['reveal', 1], ['play', 'A'], ['reveal', 2], ['toggleQuestion']];
const OVER = [...ROUND, ['awardTo', 'A'], ['endGame']];

// The box a number must stay inside, its size, and up to how many digits
// it keeps that size.
const PLACES = [
  { name: 'team A score', id: 'scoreA', box: '#teamA', full: 118, upTo: 2, set: (s, v) => { s.teams.A.score = v; } },
  { name: 'team B score', id: 'scoreB', box: '#teamB', full: 118, upTo: 2, set: (s, v) => { s.teams.B.score = v; } },
  { name: 'pool', id: 'poolValue', box: '#pool', full: 84, upTo: 4, set: (s, v) => { s.pool = v; } },
  { name: 'final score', id: 'fScore', box: '#stage', full: 190, upTo: 9, steps: OVER, set: (s, v) => { s.teams.A.score = v; } },
];
const VALUES = [985, 1240, 99999];

// The digits' own extent (the text, not its box) and the box's inside.
function measure([id, box]) {
  const e = document.getElementById(id);
  const range = document.createRange();
  range.selectNodeContents(e);
  const t = range.getBoundingClientRect();
  const b = document.querySelector(box);
  const r = b.getBoundingClientRect();
  const cs = getComputedStyle(b);
  const bl = parseFloat(cs.borderLeftWidth);
  const br = parseFloat(cs.borderRightWidth);
  return {
    text: e.textContent, size: parseFloat(getComputedStyle(e).fontSize),
    inside: t.left >= r.left + bl - 0.5 && t.right <= r.right - br + 0.5 && t.top >= r.top - 0.5 && t.bottom <= r.bottom + 0.5,
  };
}

// Every animation running on the stage and the properties it changes.
function animated() {
  return document.getAnimations().filter((a) => a.playState === 'running').map((a) => {
    const k = a.effect.getKeyframes();
    const props = new Set();
    k.forEach((f) => Object.keys(f).forEach((p) => {
      if (!['offset', 'computedOffset', 'easing', 'composite'].includes(p)) props.add(p);
    }));
    const t = a.effect.target;
    const where = (t.id ? '#' + t.id : t.className) + (a.effect.pseudoElement || '');
    return { where, name: a.animationName || a.transitionProperty, props: [...props] };
  });
}

test.describe('broadcast drawing', () => {
  test('scores, pool and final score fit their boxes at any length, at full size while they fit', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    for (const place of PLACES) {
      for (const v of [85, ...VALUES]) {
        await rig.start({}, place.steps || ROUND);
        await rig.patch(new Function('s', `(${place.set.toString()})(s, ${v});`), { reset: true });
        const got = await bc.evaluate(measure, [place.id, place.box]);
        const label = place.name + ' ' + v;
        expect(got.text, label).toBe(String(v));
        expect(got.inside, label + ' inside its box').toBe(true);
        if (String(v).length <= place.upTo) expect(got.size, label + ' at full size').toBe(place.full);
        else expect(got.size, label + ' smaller').toBeLessThan(place.full);
      }
    }
  });

  test('the Fast Money total fits its bar at any length', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['fmStart', { set: 0, team: 'A' }]]);
    for (const v of VALUES) {
      // the counter itself, as the Fast Money layer calls it for its total
      await bc.evaluate((n) => window.zblTest.num('fmTot', window.zblTest.B.el.fmTotalV, n, true), v);
      const got = await bc.evaluate(measure, ['fmTotalV', '#fmTotal']);
      expect(got.text).toBe(String(v));
      expect(got.inside, 'total ' + v + ' inside its bar').toBe(true);
    }
  });

  test('a count moves only the digits; their wide glow shows the number counted to', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast({ clock: true });
    await rig.start({}, [['startRound'], ['reveal', 1], ['play', 'A']]);
    await rig.act('reveal', 2);
    await bc.clock.runFor(200);
    const mid = await bc.evaluate(() => ({ shown: Number(window.zblTest.B.el.poolValue.textContent), halo: window.zblTest.B.el.poolValue.dataset.halo }));
    expect(mid.shown).toBeGreaterThan(50);
    expect(mid.shown).toBeLessThan(90);
    expect(mid.halo).toBe('90');
    await bc.clock.runFor(1000);
    expect(await bc.evaluate(() => [window.zblTest.B.el.poolValue.textContent, window.zblTest.B.el.poolValue.dataset.halo])).toEqual(['90', '90']);
  });

  const SCREENS = [
    { name: 'board in play, a team in control', steps: ROUND },
    { name: 'board counting after a reveal', steps: ROUND, act: ['reveal', 3], wait: 300 },
    { name: 'steal', steps: [...ROUND, ['strike'], ['strike'], ['strike']] },
    // (in a browser its parts step by script, on the ornaments' grid)
    { name: 'waiting screen', steps: ROUND, patch: true, stepped: ['.w-rays', '.w-scan', '#wText', '.w-glow.gold'] },
    { name: 'final screen', steps: OVER, still: true },
    { name: 'Fast Money', steps: [['fmStart', { set: 0, team: 'A' }]] },
  ];
  for (const screen of SCREENS) {
    test(`${screen.name}: only transform and opacity animate`, async ({ context }) => {
      const rig = await openRig(context);
      const bc = await rig.openBroadcast();
      await rig.start({}, screen.steps);
      if (screen.patch) await rig.patch((s) => { s.waiting = true; });
      // past the one-off transitions of the change of screen
      await bc.waitForFunction(() => !document.getAnimations().some((a) => a instanceof CSSTransition && a.playState === 'running'));
      if (screen.act) {
        await rig.act(...screen.act);
        await bc.waitForTimeout(screen.wait);
      }
      const list = await bc.evaluate(animated);
      // (under the final screen the stage stands still)
      if (!screen.still && !screen.stepped) expect(list.length, 'something animates').toBeGreaterThan(0);
      if (screen.stepped) {
        const pose = () => bc.evaluate((sels) => sels.map((sel) => {
          const cs = getComputedStyle(document.querySelector(sel));
          return cs.transform + ' ' + cs.opacity;
        }), screen.stepped);
        const before = await pose();
        await bc.waitForTimeout(400);
        const after = await pose();
        screen.stepped.forEach((sel, i) => expect(after[i], sel + ' moves').not.toBe(before[i]));
      }
      const others = list.filter((a) => a.props.some((p) => p !== 'transform' && p !== 'opacity'));
      expect(others).toEqual([]);
    });
  }

  test('a turned card lies flat once it has landed; an undo turns it back at once', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound'], ['reveal', 1], ['play', 'A']]);
    const tile = bc.locator('.tile').nth(1);
    const card = tile.locator('.card');
    const look = () => bc.evaluate(() => {
      const t = document.querySelectorAll('.tile')[1];
      const cs = (e) => getComputedStyle(e);
      return {
        card: cs(t.querySelector('.card')).transform, back: cs(t.querySelector('.back')).visibility,
        front: cs(t.querySelector('.front')).visibility,
      };
    });
    await rig.act('reveal', 2);
    await expect(tile).toHaveClass(/\bshown\b/);
    expect((await look()).card).not.toBe('none');
    await expect(card).toHaveClass(/\bsettled\b/);
    expect(await look()).toEqual({ card: 'none', back: 'hidden', front: 'visible' });
    await rig.patch((s) => { s.q.answers[1].shown = false; }, { reset: true });
    await expect(tile).not.toHaveClass(/\bshown\b/);
    await expect(card).not.toHaveClass(/\bsettled\b/);
    expect(await look()).toEqual({ card: 'none', back: 'visible', front: 'hidden' });
    // a reset that shows an answer lays it flat at once
    await rig.patch((s) => { s.q.answers[1].shown = true; }, { reset: true });
    await expect(card).toHaveClass(/\bsettled\b/);
  });

  // The stage's colours fade over 1 s, repainting at every frame what draws
  // with them; the dots, the largest layer, must not follow the fade.
  test('a change of situation dips the LED dots, which take its colour once, half-way; a reset shows it at once', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound'], ['reveal', 1], ['play', 'A'], ['strike'], ['strike']]);
    // every frame for 1.3 s: the dots' colour, the stage's, the dots' opacity
    const watch = () => bc.evaluate(() => new Promise((resolve) => {
      const led = document.getElementById('led');
      const seen = { led: new Set(), acc: new Set(), low: 1 };
      const t0 = performance.now();
      const tick = () => {
        const cs = getComputedStyle(led);
        seen.led.add(cs.getPropertyValue('--led').trim());
        seen.acc.add(getComputedStyle(document.getElementById('stage')).getPropertyValue('--acc').trim());
        seen.low = Math.min(seen.low, Number(cs.opacity));
        if (performance.now() - t0 < 1300) requestAnimationFrame(tick);
        else resolve({ led: [...seen.led], fading: seen.acc.size > 3, low: seen.low, swap: led.classList.contains('swap') });
      };
      requestAnimationFrame(tick);
    }));
    const blue = 'rgb(31, 139, 255)';
    const red = 'rgb(255, 45, 60)';
    await rig.act('strike');
    const into = await watch();
    expect(into).toMatchObject({ led: [blue, red], fading: true, swap: false });
    expect(into.low).toBeLessThan(0.05);
    // a reset: the new colour at once, no dip
    await rig.patch((s) => { s.phase = 'PLAY'; }, { reset: true });
    expect(await bc.evaluate(() => {
      const led = document.getElementById('led');
      return [getComputedStyle(led).getPropertyValue('--led').trim(), led.classList.contains('swap'), led.getAnimations().length];
    })).toEqual([blue, false, 0]);
  });

  test('the waiting screen, once in, hides the stage; going, it shows the stage at once', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, ROUND);
    const seen = () => bc.evaluate(() => ['board', 'teamA', 'pool', 'waiting'].map((id) => getComputedStyle(document.getElementById(id)).visibility));
    await rig.patch((s) => { s.waiting = true; });
    // coming in, the stage still shows through
    expect(await seen()).toEqual(['visible', 'visible', 'visible', 'visible']);
    await expect(bc.locator('#viewport')).toHaveClass(/\bcovered\b/);
    expect(await seen()).toEqual(['hidden', 'hidden', 'hidden', 'visible']);
    await rig.patch((s) => { s.waiting = false; });
    expect(await seen()).toEqual(['visible', 'visible', 'visible', 'visible']);
    // a reset lands covered at once, and uncovered at once
    await rig.patch((s) => { s.waiting = true; }, { reset: true });
    expect(await seen()).toEqual(['hidden', 'hidden', 'hidden', 'visible']);
    await rig.patch((s) => { s.waiting = false; }, { reset: true });
    expect(await seen()).toEqual(['visible', 'visible', 'visible', 'hidden']);
  });

  // WebKit cancels a one-shot ended as the stage stops, and sends no
  // animationend: the class must go as the stage stops, not on the event.
  test('one-shots cut short as the stage stands still lose their classes at once, and do not play again when it moves', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, ROUND);
    await bc.evaluate(() => {
      window.atFreeze = null;
      const vp = document.getElementById('viewport');
      new MutationObserver(() => {
        if (!vp.classList.contains('frozen') || window.atFreeze) return;
        const $ = (id) => document.getElementById(id);
        window.atFreeze = {
          banner: $('banner').classList.contains('run'),
          drain: $('pool').classList.contains('drain'),
          win: ['teamA', 'teamB'].some((id) => $(id).hasAttribute('data-fx')),
        };
      }).observe(vp, { attributes: true, attributeFilter: ['class'] });
    });
    await rig.act('awardTo', 'A');
    await expect.poll(() => bc.evaluate(() => document.getElementById('banner').classList.contains('run'))).toBe(true);
    await rig.act('endGame');
    await expect.poll(() => bc.evaluate(() => window.atFreeze)).toEqual({ banner: false, drain: false, win: false });
    await rig.patch((s) => { s.phase = 'POST_ROUND'; }, { reset: true });
    await expect(bc.locator('#viewport')).not.toHaveClass(/\bfrozen\b/);
    const replayed = await bc.evaluate(() => document.getAnimations()
      .map((a) => a.animationName).filter((n) => /^fx-(banner|peak-30|team-win|intro|enter)$/.test(n)));
    expect(replayed).toEqual([]);
  });

  test('under the final screen the stage stands still as one picture, and moves again when it goes', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [...ROUND, ['awardTo', 'A']]);
    const moving = () => bc.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running'
      && a.effect.target.closest('#scenery, #logoTopBox, .team')).length);
    expect(await moving()).toBeGreaterThan(0);
    await rig.act('endGame');
    await expect(bc.locator('#viewport')).toHaveClass(/\bfrozen\b/);
    expect(await moving()).toBe(0);
    // and it is one picture: no animation (paused ones keep layers) and no
    // layer asked for anywhere under the final
    const layered = () => bc.evaluate(() => {
      const under = [...document.querySelectorAll('#stage > :not(#final, #waiting, #flash), #stage > :not(#final, #waiting, #flash) *')];
      const own = (e) => [e, ...['::before', '::after'].map((p) => [e, p])];
      return {
        animations: document.getAnimations().filter((a) => a.effect.target.closest('#stage > :not(#final, #waiting, #flash)')).length,
        layers: under.flatMap(own).filter((x) => (Array.isArray(x) ? getComputedStyle(x[0], x[1]) : getComputedStyle(x)).willChange !== 'auto').length,
      };
    });
    expect(await layered()).toEqual({ animations: 0, layers: 0 });
    await rig.patch((s) => { s.phase = 'POST_ROUND'; }, { reset: true });
    await expect(bc.locator('#viewport')).not.toHaveClass(/\bfrozen\b/);
    expect(await moving()).toBeGreaterThan(0);
  });
});
