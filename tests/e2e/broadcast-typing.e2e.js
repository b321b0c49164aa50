'use strict';
// The list board (Retro 80s) types a revealed row letter by letter behind a
// blinking cursor, counts its points, then drops the cursor; on a paused
// clock, step by step. Anything that stops a row shows it whole at once.
const { test, expect } = require('@playwright/test');
const { openRig } = require('./helpers/broadcast-rig');

const FORTY = 'UNA RESPUESTA MUY LARGA DE CUARENTA LETR';

// The first row as the audience sees it.
const row = (bc, i = 0) => bc.evaluate((n) => {
  const t = document.querySelectorAll('.tile')[n];
  const ans = t.querySelector('.ans');
  return {
    text: ans.textContent, cursor: !!ans.querySelector('.cursor'), typing: t.classList.contains('typing'),
    pts: t.querySelector('.pts').textContent, shown: t.classList.contains('shown'),
  };
}, i);

// A Retro round whose first answer is `text` worth `points`, on a paused clock.
async function retroRound(context, text, points) {
  const rig = await openRig(context);
  const bc = await rig.openBroadcast({ clock: true });
  await rig.start({ theme: 'retro' }, [['startRound']]);
  await rig.panelDo((r, a) => {
    Object.assign(r.state.q.answers[0], a);
    r.send(null, true);
  }, { t: text, p: points });
  return { rig, bc };
}

test.describe('list board typing', () => {
  // letters: [code points, ms apart]; the points count in 12 steps 40 ms
  // apart from the last letter on, and the cursor goes 400 ms after that
  const CASES = [
    { name: '4 letters, 212.5 ms clamped to 200', text: 'PESO', points: 36, gap: 200 },
    { name: '4 code points in 5 UTF-16 units', text: 'ÑU🎈S', points: 7, gap: 200 },
    { name: '40 letters, 21.25 ms clamped to 30', text: FORTY, points: 5, gap: 30 },
    { name: '5 letters, 170 ms', text: 'GATOS', points: 60, gap: 170 },
  ];
  for (const c of CASES) {
    test(c.name, async ({ context }) => {
      const { rig, bc } = await retroRound(context, c.text, c.points);
      const letters = Array.from(c.text);
      await rig.act('reveal', 1);
      // the first letter at once, the points emptied
      expect(await row(bc)).toEqual({ text: letters[0], cursor: true, typing: true, pts: '', shown: true });
      for (let k = 2; k <= letters.length; k++) {
        await bc.clock.runFor(c.gap - 1);
        expect((await row(bc)).text, 'before letter ' + k).toBe(letters.slice(0, k - 1).join(''));
        await bc.clock.runFor(1);
        expect((await row(bc)).text, 'letter ' + k).toBe(letters.slice(0, k).join(''));
      }
      // the first count step comes with the last letter
      expect((await row(bc)).pts).toBe(String(Math.round(c.points / 12)));
      const counted = [];
      for (let j = 2; j <= 12; j++) {
        await bc.clock.runFor(40);
        counted.push((await row(bc)).pts);
      }
      expect(counted).toEqual([2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((j) => String(Math.round((c.points * j) / 12))));
      await bc.clock.runFor(399);
      expect(await row(bc)).toEqual({ text: c.text, cursor: true, typing: true, pts: String(c.points), shown: true });
      await bc.clock.runFor(1);
      expect(await row(bc)).toEqual({ text: c.text, cursor: false, typing: false, pts: String(c.points), shown: true });
    });
  }

  test('the cursor is a block of the text colour that blinks a quarter second on, a quarter off', async ({ context }) => {
    const { rig, bc } = await retroRound(context, 'PESO', 36);
    await rig.act('reveal', 1);
    const got = await bc.evaluate(() => {
      const cur = document.querySelector('.tile .cursor');
      const cs = getComputedStyle(cur);
      const em = parseFloat(getComputedStyle(cur.parentElement).fontSize);
      const a = cur.getAnimations()[0];
      const at = (ms) => {
        a.currentTime = ms;
        return getComputedStyle(cur).opacity;
      };
      return {
        w: Math.round((parseFloat(cs.width) / em) * 100) / 100, h: Math.round((parseFloat(cs.height) / em) * 100) / 100,
        colour: cs.backgroundColor === getComputedStyle(cur.parentElement).color,
        period: a.effect.getComputedTiming().duration, blink: [at(10), at(240), at(260), at(490), at(510)],
      };
    });
    expect(got).toEqual({ w: 0.6, h: 0.95, colour: true, period: 500, blink: ['1', '1', '0', '0', '1'] });
  });

  test('hiding, a reset, a rebuild or a change of theme shows the row whole at once', async ({ context }) => {
    const STOPS = [
      { name: 'undo (a reset that hides it)', run: (rig) => rig.patch((s) => { s.q.answers[0].shown = false; }, { reset: true }), shown: false },
      { name: 'a reset that keeps it', run: (rig) => rig.patch(() => {}, { reset: true }), shown: true },
      { name: 'hidden without a reset', run: (rig) => rig.patch((s) => { s.q.answers[0].shown = false; }), shown: false },
      { name: 'the board rebuilt', run: (rig) => rig.patch((s) => { s.q.answers[1].t = 'OTRA'; }), shown: true },
      { name: 'a change of theme', run: (rig) => rig.patch((s) => { s.theme = 'clasico'; }), shown: true },
    ];
    for (const stop of STOPS) {
      const { rig, bc } = await retroRound(context, 'CARAMELO', 40);
      await rig.act('reveal', 1);
      await bc.clock.runFor(250);
      expect((await row(bc)).typing, stop.name).toBe(true);
      await stop.run(rig);
      const want = { text: 'CARAMELO', cursor: false, typing: false, pts: '40', shown: stop.shown };
      expect(await row(bc), stop.name).toEqual(want);
      // and no timer of the row is left to write into it
      await bc.clock.runFor(3000);
      expect(await row(bc), stop.name + ', later').toEqual(want);
      // (the next case opens a panel and a broadcast of its own)
      await bc.close();
      await rig.panel.close();
    }
  });

  test('switching Retro ↔ flip board mid-round keeps the revealed answers and stops the typing', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast({ clock: true });
    await rig.start({ theme: 'retro' }, [['startRound'], ['reveal', 2], ['play', 'A']]);
    await rig.act('reveal', 1);
    await rig.act('reveal', 4);
    await bc.clock.runFor(100);
    const rows = () => bc.evaluate(() => [...document.querySelectorAll('.tile')].map((t) => (t.classList.contains('shown') ? '+' : '-')
      + t.querySelector('.ans').textContent + '|' + t.querySelector('.pts').textContent
      + (t.classList.contains('typing') || t.querySelector('.cursor') ? ' typing' : '')));
    const mid = await rows();
    expect(mid.filter((r) => r.endsWith(' typing'))).toHaveLength(2);
    const whole = await bc.evaluate(() => window.zblTest.B.tiles.map((t) => (t.classList.contains('shown') ? '+' : '-') + t.t + '|' + t.p));
    for (const theme of ['clasico', 'retro', 'navidad', 'retro']) {
      await rig.panelDo((r, t) => { r.state.theme = t; r.send(null, false); }, theme);
      expect(await rows(), theme).toEqual(whole);
      await bc.clock.runFor(2000);
      expect(await rows(), theme + ', later').toEqual(whole);
    }
    // a row revealed on the list after the switch types again
    await rig.act('reveal', 3);
    expect((await row(bc, 2)).typing).toBe(true);
  });
});
