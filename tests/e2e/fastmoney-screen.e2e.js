'use strict';
// The Fast Money screen derived from the state, driven by the stand-in panel
// of the broadcast tests: sizes, the circuit, the clock's looks, updates in
// the middle of a second, the result titles, uncovering and resets.
const { test, expect } = require('@playwright/test');
const { openRig } = require('./helpers/broadcast-rig');

async function open(context) {
  await context.clock.install();
  const rig = await openRig(context);
  const bc = await rig.openBroadcast();
  await bc.clock.pauseAt(await bc.evaluate(() => Date.now() + 300));
  return { rig, bc };
}

// classes, less the reset's and the one-shot flash of a new second
const cls = (bc, sel) => bc.evaluate((s) => [...document.querySelector(s).classList]
  .filter((c) => c !== 'instant' && c !== 'tick').sort().join(' '), sel);
const tagOpacity = (bc) => bc.locator('#fmTag').evaluate((e) => getComputedStyle(e).opacity);

test.describe('Fast Money screen', () => {
  test('team box and answer texts start from the size of their length and fit their boxes; fewer questions, fewer rows; the circuit', async ({ context }) => {
    const { rig, bc } = await open(context);
    await rig.panelDo((r) => { r.fmBank = [{ name: 'Tres', qs: r.fmBank[0].qs.slice(0, 3) }]; });
    // [size, inside its box] of an element
    const read = (sel) => bc.evaluate((q) => {
      const e = document.querySelector(q);
      return [parseFloat(e.style.fontSize), e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1];
    }, sel);
    // [team name, largest size of the team box, exactly]
    const teams = [['', 38, true], ['Diez letra', 38, false], ['Once letras', 30, false], ['Dieciséis letras', 30, false],
      ['Diecisiete letras', 24, false], ['Cuarenta letras del equipo de Ñandú Sí 1', 24, false]];
    for (const [name, size, exact] of teams) {
      await rig.start({ teams: { A: { name, score: 0 }, B: { name: 'B', score: 0 } } }, [['fmStart', { set: 0, team: name ? 'A' : null }]]);
      await expect(bc.locator('#fmTeam')).toHaveText(name || '¡A JUGAR!');
      const [px, fits] = await read('#fmTeam');
      expect([px <= size, fits], name).toEqual([true, true]);
      if (exact) expect(px, name).toBe(size);
    }
    expect(await bc.locator('.fm-row').count()).toBe(3);
    expect(await bc.evaluate(() => [...document.querySelectorAll('.fm-cell')].map((c) => c.style.getPropertyValue('--ci'))))
      .toEqual(['0', '5', '1', '4', '2', '3']);

    // [captured text, largest size of its answer card, exactly]
    const texts = [['Coche', 42, true], ['veinte letras justas', 560 / (0.78 * 20), false], ['x'.repeat(40), 22, false],
      ['😀😀', 42, true], ['Ñ'.repeat(60), 22, false]];
    for (const [t, size, exact] of texts) {
      await rig.patch(new Function('s', `s.fm.cells[0][0] = { t: ${JSON.stringify(t)}, g: 0, shown: 1 };`), { reset: true });
      expect(await bc.locator('.fm-cell .fmc.ans .v').first().textContent()).toBe(t);
      const [px, fits] = await read('.fm-cell .fmc.ans .v');
      expect([px <= size + 0.01, fits], t).toEqual([true, true]);
      if (exact) expect(px, t).toBeCloseTo(size, 2);
    }
  });

  test('the clock: big while answering, small while revealing, gone when hidden; low, zero and one flash a second', async ({ context }) => {
    const { rig, bc } = await open(context);
    await rig.start({}, [['fmStart', { set: 0 }]]);
    await expect.poll(() => cls(bc, '#fmClock')).toBe('big');
    expect(await cls(bc, '#fm')).toBe('bigclock');
    await expect.poll(() => tagOpacity(bc)).toBe('1');

    // flashes counted as they start
    await bc.evaluate(() => {
      window.__ticks = 0;
      const c = document.getElementById('fmClock');
      new MutationObserver(() => { if (c.classList.contains('tick')) window.__ticks += 1; }).observe(c, { attributeFilter: ['class'] });
    });
    await rig.act('fmTimer', 'start');
    await bc.clock.runFor(2500);
    expect(await bc.evaluate(() => [document.getElementById('fmTime').textContent, window.__ticks])).toEqual(['23', 2]);
    // an update in the middle of a second writes the same second, no flash
    await rig.act('fmSet', { row: 0, t: 'carro', g: 0 });
    await bc.clock.runFor(100);
    expect(await bc.evaluate(() => [document.getElementById('fmTime').textContent, window.__ticks])).toEqual(['23', 2]);
    await bc.clock.runFor(18000);
    expect(await bc.locator('#fmTime').textContent()).toBe('5');
    expect(await cls(bc, '#fmClock')).toMatch(/\blow\b/);
    await rig.act('fmTimer', 'pause');
    expect(await cls(bc, '#fmClock')).not.toMatch(/\blow\b/);
    await rig.act('fmTimer', 'start');
    await bc.clock.runFor(5000);
    await rig.act('fmTimeUp');
    await expect.poll(() => cls(bc, '#fmClock')).toMatch(/\bzero\b/);
    expect(await cls(bc, '#fmClock')).not.toMatch(/\blow\b/);

    // hidden: the board at full strength; revealing: the small clock
    await rig.act('fmToggle', 'hideClock');
    await expect.poll(() => cls(bc, '#fmClock')).toMatch(/\bgone\b/);
    expect(await cls(bc, '#fm')).toBe('');
    await rig.act('fmToggle', 'hideClock');
    await rig.act('fmReveal');
    await expect.poll(() => cls(bc, '#fmClock')).toBe('');
    await expect.poll(() => tagOpacity(bc)).toBe('0');
  });

  test('the result: its title, its size, its team line and its lights', async ({ context }) => {
    const { rig, bc } = await open(context);
    // [settings, team, steps to the end, title, size of the title (none: the normal 120 px), team line, gold]
    const win = [['fmSet', { row: 0, t: 'Bloqueador', g: 0 }], ['fmTimer', 'start'], ['fmTimeUp'], ['fmReveal'], ['fmReveal']];
    // (titles over 12 characters: 1650 ÷ (0.8 × length), within 64…120 px)
    const cases = [
      [{ fmGoal: 30, fmPrize: 'Un viaje a Cancún para dos', fmShowPrize: true }, 'B', win, 'Un viaje a Cancún para dos', 1650 / (0.8 * 26), 'EQUIPO B', true],
      [{ fmGoal: 30, fmPrize: 'Un viaje a Cancún para dos', fmShowPrize: false }, null, win, '¡LO LOGRARON!', 120, '', true],
      [{ fmGoal: 30, fmPrize: '   ', fmShowPrize: true }, 'A', win, '¡LO LOGRARON!', 120, 'EQUIPO A', true],
      [{ fmGoal: 30, fmPrize: 'Coche nuevo', fmShowPrize: true }, null, win, 'Coche nuevo', null, '', true],
      [{ fmGoal: 1000, fmFail: 'x'.repeat(60) }, null, null, 'x'.repeat(60), 64, '', false],
      [{ fmGoal: 1000, fmFail: '' }, 'A', null, 'SE ACABÓ', null, 'EQUIPO A', false],
    ];
    for (const [cfg, team, steps, title, size, line, gold] of cases) {
      await rig.panelDo((r, c) => { Object.assign(r.cfg, c); }, cfg);
      const lose = [['fmTimer', 'start'], ['fmTimeUp'], ['fmReveal'], ['fmReveal'], ['fmReveal'], ['fmReveal'], ['fmReveal'], ['fmNext'],
        ['fmTimer', 'start'], ['fmTimeUp'], ['fmReveal'], ['fmReveal'], ['fmReveal'], ['fmReveal'], ['fmReveal']];
      const all = steps || lose;
      await rig.start({}, [['fmStart', { set: 0, team }], ...all.slice(0, -1)]);
      await rig.act(...all[all.length - 1]);
      expect(await cls(bc, '#final')).not.toMatch(/\bon\b/);
      await bc.clock.runFor(1700);
      await expect.poll(() => cls(bc, '#final')).toMatch(/\bon\b/);
      const got = await bc.evaluate(() => {
        const $ = (id) => document.getElementById(id);
        return [$('fTitle').textContent, $('fTitle').style.fontSize, $('fTeam').hidden ? '' : $('fTeam').textContent,
          $('stage').classList.contains('theme-gold')];
      });
      expect([got[0], got[2], got[3]]).toEqual([title, line, gold]);
      if (size === null) expect(got[1]).toBe('');
      else expect(parseFloat(got[1])).toBeCloseTo(size, 3);
    }
  });

  test('uncovering player 1 turns every card over at once with its glow; a reset turns them without one', async ({ context }) => {
    const { rig, bc } = await open(context);
    const p1 = [['fmSet', { row: 0, t: 'uno', g: 0 }], ['fmSet', { row: 1, t: 'dos', g: -1 }], ['fmTimer', 'start'], ['fmTimeUp']];
    const reveals = Array.from({ length: 8 }, () => ['fmReveal']);
    await rig.start({}, [['fmStart', { set: 0 }], ...p1, ...reveals, ['fmNext'], ['fmSet', { row: 0, t: 'x', g: 1 }], ['fmTimer', 'start'], ['fmTimeUp']]);
    const p1Cards = () => bc.evaluate(() => [...document.querySelectorAll('.fm-row')].map((r) => {
      const [ans, pts] = r.children[0].children;
      const g = (c) => (c.classList.contains('on') ? '+' : '-') + (c.querySelector('.fm-hot').classList.contains('glow') ? 'g' : '');
      return g(ans) + g(pts) + (r.children[0].classList.contains('covered') ? 'c' : '');
    }));
    expect(await p1Cards()).toEqual(['--c', '--c', '--c', '--c', '--c']);
    await rig.act('fmReveal');
    expect(await p1Cards()).toEqual(['+g+g', '+g+g', '+g+g', '+g+g', '+g+g']);
    await rig.patch((s) => { s.fm.hideP1 = true; }, { reset: true });
    await rig.patch((s) => { s.fm.hideP1 = false; }, { reset: true });
    expect(await p1Cards()).toEqual(['++', '++', '++', '++', '++']);
  });
});
