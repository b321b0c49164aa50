'use strict';
// The main-game screen derived from the state: board slots and layouts,
// round and type boxes, names and question sizes, stage colours, resets and
// damaged states.
const { test, expect } = require('@playwright/test');
const { openRig, snapshot } = require('./helpers/broadcast-rig');

const tiles = (bc) => bc.evaluate(() => [...document.querySelectorAll('.tile')].map((t) => ({
  cls: ['empty', 'shown', 'late'].filter((c) => t.classList.contains(c)).join(' '),
  text: t.querySelector('.ans').textContent,
  visible: getComputedStyle(t).display !== 'none',
  h: Math.round(t.getBoundingClientRect().height * 10) / 10,
  y: Math.round(t.getBoundingClientRect().y),
})));

const accent = (bc) => bc.evaluate(() => getComputedStyle(document.getElementById('stage')).getPropertyValue('--acc').trim());

test.describe('broadcast board', () => {
  test('before round 1: "1", "SENCILLA", eight dark slots, ordinary hidden slots with attract mode', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start();
    await expect(bc.locator('#roundNum')).toHaveText('1');
    await expect(bc.locator('#roundType')).toHaveText('SENCILLA');
    expect((await tiles(bc)).map((t) => t.cls)).toEqual(Array(8).fill('empty'));
    await expect(bc.locator('.tile .back').first()).toHaveCSS('border-top-color', 'rgb(27, 50, 100)');
    await expect(bc.locator('.tile .oval').first()).toBeHidden();

    await rig.start({}, [], { attract: true });
    await expect(bc.locator('#stage')).toHaveClass(/\battract\b/);
    expect((await tiles(bc)).map((t) => t.cls)).toEqual(Array(8).fill(''));
    await expect(bc.locator('.tile .back').first()).toHaveCSS('border-top-color', 'rgb(111, 182, 255)');
    await expect(bc.locator('.tile .oval').first()).toBeVisible();
  });

  test('six answers: slots 7 and 8 empty on the 2×4 board, six centred rows on the list board', async ({ context }) => {
    const rig = await openRig(context);
    await rig.panelDo((r) => { r.cfg.gameIndex = 1; });
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound'], ['reveal', 3]]);
    await expect(bc.locator('#stage')).toHaveAttribute('data-board', 'tablero');
    let t = await tiles(bc);
    expect(t.map((x) => x.cls)).toEqual(['', '', 'shown', '', '', '', 'empty', 'empty']);
    expect(t.every((x) => x.visible && x.h === 109)).toBe(true);

    await rig.patch((s) => { s.theme = 'retro'; }, { reset: true });
    await expect(bc.locator('#stage')).toHaveAttribute('data-theme', 'retro');
    await expect(bc.locator('#stage')).toHaveAttribute('data-board', 'lista');
    t = await tiles(bc);
    const rows = t.filter((x) => x.visible);
    expect(rows.map((x) => x.text)).toEqual(['Dinero', 'La quinceañera', 'Vestido', 'Padrinos', 'Chambelanes', 'Vals']);
    expect(rows[2].cls).toBe('shown');
    expect(new Set(rows.map((x) => x.h)).size).toBe(1);
    expect(rows[0].h).toBeLessThanOrEqual(88);
    // Rows 8 px apart, the column centred in the board.
    expect(rows[1].y - rows[0].y - rows[0].h).toBeCloseTo(8, 0);
    const board = await bc.locator('#board').boundingBox();
    const top = rows[0].y - board.y;
    const bottom = board.y + board.height - (rows[5].y + rows[5].h);
    expect(Math.abs(top - bottom)).toBeLessThanOrEqual(1);

    // Two answers: rows stay at 88 px.
    await rig.patch((s) => { s.q.answers = s.q.answers.slice(0, 2); }, { reset: true });
    t = (await tiles(bc)).filter((x) => x.visible);
    expect(t.map((x) => x.h)).toEqual([88, 88]);

    // Back to the classic look: a flip board again, with the same answer shown.
    await rig.patch((s) => { s.theme = 'clasico'; }, { reset: true });
    t = await tiles(bc);
    expect(t.map((x) => x.cls)).toEqual(['', '', 'empty', 'empty', 'empty', 'empty', 'empty', 'empty']);
  });

  // A text inside its box: nothing of it spills out (the box's own size).
  const fitsBox = (e) => e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1;

  test('fits answer texts to the slot: the size of their length while that fits, smaller as measured, never cut', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    // Lengths and the sizes they start from: [characters, 2×4 size, one line, list size].
    const cases = [[2, 44, true, 46], [16, 32.8125, true, 46], [20, 26.25, true, 46], [21, 30, false, 46],
      [40, 26.25, false, 34.6774], [60, 18, false, 24], [80, 18, false, 24]];
    await rig.start({}, [['startRound']]);
    await rig.patch(new Function('s', `s.q.answers = ${JSON.stringify(cases.map(([n], i) => ({
      t: 'ñ'.repeat(n - 1) + 'É', p: 10 - i, shown: true, late: false })))};`), { reset: true });
    const read = () => bc.evaluate((fits) => [...document.querySelectorAll('.tile .ans')].slice(0, 7).map((e) => [
      parseFloat(getComputedStyle(e).fontSize), getComputedStyle(e).whiteSpace === 'nowrap', new Function('e', 'return ' + fits)(e)]),
    `(${fitsBox.toString()})(e)`);
    let got = await read();
    cases.forEach(([n, px, one], i) => {
      expect(got[i][0], `${n} characters`).toBeLessThanOrEqual(px + 0.01);
      expect(got[i][2], `${n} characters inside the slot`).toBe(true);
      // a short text keeps its size, on one line
      if (n <= 2) expect([got[i][0], got[i][1]], `${n} characters`).toEqual([px, one]);
      // a text of two lines or more is never below the least size of one
      if (!got[i][1]) expect(got[i][0], `${n} characters`).toBeGreaterThanOrEqual(14);
    });
    await rig.patch((s) => { s.theme = 'retro'; }, { reset: true });
    got = await read();
    cases.forEach(([n, , , px], i) => {
      expect(got[i][0], `${n} characters in the list`).toBeLessThanOrEqual(px + 0.01);
      expect(got[i][2], `${n} characters inside the row`).toBe(true);
      if (n <= 2) expect(got[i][0], `${n} characters in the list`).toBeCloseTo(px, 2);
    });
  });

  test('fits team names and the question to their boxes, from the size of their length', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound'], ['toggleQuestion']]);
    const read = (id) => bc.evaluate(([i, fits]) => {
      const e = document.getElementById(i);
      return [parseFloat(getComputedStyle(e).fontSize), new Function('e', 'return ' + fits)(e)];
    }, [id, `(${fitsBox.toString()})(e)`]);
    // [name, shown, largest size, exactly that size]
    const names = [['', 'EQUIPO A', 40, false], ['Ocho', 'Ocho', 40, true], ['  Trece1313131  ', 'Trece1313131', 40, false],
      ['D'.repeat(18), 'D'.repeat(18), 40, false], ['Los Águilas Doradas del Norte Ñandú Sí 1', 'Los Águilas Doradas del Norte Ñandú Sí 1', 40, false]];
    for (const [name, shown, px, exact] of names) {
      await rig.patch(new Function('s', `s.teams.A.name = ${JSON.stringify(name)};`));
      await expect(bc.locator('#nameA'), JSON.stringify(name)).toHaveText(shown);
      const [size, fits] = await read('nameA');
      expect([size <= px, fits], JSON.stringify(name)).toEqual([true, true]);
      if (exact) expect(size).toBe(px);
    }
    // a long name uses the height of its area: more than the old least size
    expect((await read('nameA'))[0]).toBeGreaterThan(23);
    for (const [n, px] of [[10, 52], [40, 52], [41, 44], [60, 44], [61, 38], [85, 38], [86, 32], [200, 32]]) {
      await rig.patch(new Function('s', `s.q.text = 'Qué '.repeat(${n}).slice(0, ${n});`));
      const [size, fits] = await read('qText');
      expect([size <= px, fits], `${n} characters`).toEqual([true, true]);
      if (n === 10) expect(size).toBe(px);
    }
    await expect(bc.locator('#question')).toHaveClass(/\bon\b/);
    await rig.act('toggleQuestion');
    await expect(bc.locator('#question')).not.toHaveClass(/\bon\b/);
  });

  test('round box and type box: multipliers and the tie-break', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound']]);
    const cases = [
      { round: 1, mult: 1, num: '1', type: 'SENCILLA', color: 'rgb(255, 216, 77)' },
      { round: 3, mult: 2, num: '3', type: 'DOBLE', color: 'rgb(255, 176, 46)' },
      { round: 4, mult: 3, num: '4', type: 'TRIPLE', color: 'rgb(255, 107, 61)' },
      { round: 4, mult: 5, num: '4', type: 'x5', color: 'rgb(255, 107, 61)' },
      { round: 5, mult: 3, num: 'D', type: 'DESEMPATE', color: 'rgb(255, 107, 61)' },
    ];
    for (const c of cases) {
      await rig.patch(new Function('s', `s.round = ${c.round}; s.q.mult = ${c.mult};`));
      await expect(bc.locator('#roundNum')).toHaveText(c.num);
      await expect(bc.locator('#roundType')).toHaveText(c.type);
      await expect(bc.locator('#roundType')).toHaveCSS('color', c.color);
    }
  });

  test('stage colours and panels: steal red with the owner dimmed, winner gold, tie blue', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound'], ['reveal', 1], ['play', 'A'], ['strike'], ['strike']]);
    await expect(bc.locator('#teamA')).toHaveClass(/\bactive\b/);
    expect(await bc.evaluate(() => [...document.querySelectorAll('.strike')].map((e) => e.classList.contains('on'))))
      .toEqual([true, true, false, false, false, false]);

    await rig.act('strike');
    await expect(bc.locator('#stage')).toHaveClass(/theme-steal/);
    await expect(bc.locator('#teamB')).toHaveClass(/\bactive\b/);
    await expect(bc.locator('#teamA')).toHaveClass(/\bdim\b/);
    await expect.poll(() => accent(bc)).toBe('rgb(255, 45, 60)');

    // The steal fails: one strike on the stealing team.
    await rig.act('strike');
    await expect(bc.locator('#stage')).not.toHaveClass(/theme-steal/);
    expect(await bc.evaluate(() => [...document.querySelectorAll('.strike')].map((e) => e.classList.contains('on'))))
      .toEqual([true, true, true, true, false, false]);
    await expect(bc.locator('#teamA')).not.toHaveClass(/\b(dim|active)\b/);

    await rig.act('endGame');
    await expect(bc.locator('#stage')).toHaveClass(/theme-gold/);
    await expect.poll(() => accent(bc)).toBe('rgb(255, 184, 0)');
    await expect(bc.locator('#final')).toHaveClass(/\bon\b/);
    await expect(bc.locator('#fTitle')).toHaveText('¡GANADOR!');
    await expect(bc.locator('#fTeam')).toHaveText('EQUIPO A');
    await expect(bc.locator('#fTeam')).toHaveCSS('color', 'rgb(255, 67, 87)');
    await expect(bc.locator('#fScore')).toHaveText('50');
    await expect(bc.locator('#teamA')).toHaveClass(/\bchamp\b/);

    await rig.start({ teams: { A: { name: 'Rojos', score: 0 }, B: { name: 'Azules', score: 0 } } },
      [['startRound'], ['awardTo', 'A'], ['endGame']]);
    await expect(bc.locator('#stage')).not.toHaveClass(/theme-gold/);
    await expect.poll(() => accent(bc)).toBe('rgb(31, 139, 255)');
    await expect(bc.locator('#fTitle')).toHaveText('¡EMPATE!');
    await expect(bc.locator('#fTeam')).toHaveText('Rojos  ·  Azules');
    await expect(bc.locator('#fTeam')).toHaveCSS('color', 'rgb(255, 255, 255)');
    await expect(bc.locator('#fScore')).toHaveText('0');
  });

  test('attract mode runs before the game and at its end, and in Fast Money until the clock runs', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    const FM = [['fmStart', { set: 0, team: 'A' }]];
    const cases = [
      { steps: [], attract: true, want: ['attract'] },
      { steps: [], attract: false, want: [] },
      { steps: [['startRound']], attract: true, want: [] },
      { steps: [['startRound'], ['reveal', 1], ['awardTo', 'B'], ['endGame']], attract: true, want: ['attract', 'attract-post'], champ: 'B' },
      { steps: FM, attract: true, want: ['attract', 'mode-fm'] },
      { steps: [...FM, ['fmTimer', 'start']], attract: true, want: ['mode-fm'] },
      { steps: [...FM, ['fmTimer', 'start'], ['fmTimer', 'pause'], ['fmTimer', 'reset']], attract: true, want: ['attract', 'mode-fm'] },
      { steps: FM, attract: false, want: ['mode-fm'] },
    ];
    for (const c of cases) {
      await rig.start({}, c.steps, { attract: c.attract });
      const label = JSON.stringify(c.steps) + ' attract ' + c.attract;
      const got = await bc.evaluate(() => ({
        cls: ['attract', 'attract-post', 'mode-fm'].filter((k) => document.getElementById('stage').classList.contains(k)),
        champ: ['A', 'B'].filter((t) => document.getElementById('team' + t).classList.contains('champ')),
        board: getComputedStyle(document.getElementById('board')).visibility,
      }));
      expect(got, label).toEqual({ cls: c.want, champ: c.champ ? [c.champ] : [],
        board: c.want.includes('mode-fm') ? 'hidden' : 'visible' });
    }
  });

  test('undo after a reveal turns the slot back at once, without a flip', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start({}, [['startRound'], ['reveal', 1], ['play', 'A']]);
    await rig.panelDo((r) => { r.saved = JSON.stringify(r.state); });
    await rig.act('reveal', 2);
    await expect(bc.locator('.tile').nth(1)).toHaveClass(/\bshown\b/);
    await rig.act('strike');
    // Let the flip land first, so that turning back would be a transition of its own.
    await bc.waitForFunction(() => document.querySelectorAll('.tile .card')[1].getAnimations().length === 0);
    // The stage's own classes stay as they were: a class turning every
    // transition off for a moment, restyling the whole stage twice, kept
    // about a megabyte in WebKit each time.
    await bc.evaluate(() => {
      window.__stageClasses = [];
      new MutationObserver((list) => window.__stageClasses.push(...list.map((m) => m.target.className)))
        .observe(document.getElementById('stage'), { attributeFilter: ['class'] });
    });
    await rig.panelDo((r) => { r.state = JSON.parse(r.saved); r.send(null, true); });
    // Read in the same task as the update: nothing is still turning.
    const after = await bc.evaluate(() => {
      const tile = document.querySelectorAll('.tile')[1];
      const turning = document.getAnimations().filter((a) => a instanceof CSSTransition && a.playState === 'running'
        && a.effect && a.effect.target && a.effect.target.closest('.tile, .strike'));
      return {
        shown: tile.classList.contains('shown'),
        transform: getComputedStyle(tile.querySelector('.card')).transform,
        transitions: turning.length,
        strikes: document.querySelectorAll('.strike.on').length,
        pool: document.getElementById('poolValue').textContent,
      };
    });
    expect(after).toEqual({ shown: false, transform: 'none', transitions: 0, strikes: 0, pool: '50' });
    await bc.waitForTimeout(200);
    expect(await bc.evaluate(() => window.__stageClasses)).toEqual([]);
  });

  test('a reloaded broadcast redraws the round exactly, without animations', async ({ context }) => {
    const rig = await openRig(context);
    await rig.panelDo((r) => { r.cfg.gameIndex = 2; });
    const bc = await rig.openBroadcast();
    await rig.start({ teams: { A: { name: 'Norte', score: 80 }, B: { name: 'Sur', score: 60 } } }, [
      ['startRound'], ['reveal', 2], ['play', 'B'], ['reveal', 1], ['strike'], ['toggleQuestion']]);
    await rig.act('reveal', 4);
    await rig.act('strike');
    await bc.waitForFunction(() => Object.keys(window.zblTest.B.tweens).length === 0 && window.zblTest.B.timers.length === 0);
    const before = await snapshot(bc);

    await bc.reload();
    await rig.waitUpdates(1);
    const moving = await bc.evaluate(() => document.getAnimations()
      .filter((a) => a.effect && a.effect.target && a.effect.target.closest('.tile, .strike, #pool, .team-score'))
      .map((a) => a.animationName || a.transitionProperty));
    expect(moving).toEqual([]);
    expect(await snapshot(bc)).toEqual(before);
  });

  test('damaged or hostile states never break the picture', async ({ context }) => {
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    const errors = [];
    bc.on('pageerror', (e) => errors.push(String(e)));
    await rig.start({}, [['startRound']]);
    const base = await rig.panel.evaluate(() => window.rig.state);
    const many = Array.from({ length: 10 }, (_, i) => ({ t: 'R' + (i + 1), p: 10 - i, shown: i === 9, late: false }));
    const cases = [
      { state: { ...base, theme: 'no-existe' }, check: { theme: 'clasico', board: 'tablero' } },
      { state: { ...base, theme: '' }, check: { theme: 'clasico' } },
      { state: { phase: 'PLAY' }, check: { round: '1', type: 'SENCILLA', names: ['EQUIPO A', 'EQUIPO B'], pool: '0' } },
      { state: { ...base, q: { text: 'Diez', mult: 1, answers: many } }, check: { answers: ['R1', 'R2', 'R3', 'R4', 'R5', 'R6', 'R7', 'R8'] } },
      { state: { ...base, q: { text: 7, answers: 'no' }, teams: { A: null, B: { name: 5, score: 'x' } } }, check: { names: ['EQUIPO A', '5'] } },
      {
        state: { ...base, showQuestion: true, teams: { A: { name: '<b>Hola</b>', score: 1 }, B: { name: '<img src=x onerror="window.hacked=1">', score: 2 } },
          q: { ...base.q, text: '<i>¿Qué?</i>', answers: [{ t: '<script>window.hacked=1</script>', p: 5, shown: true, late: false }] } },
        check: { names: ['<b>Hola</b>', '<img src=x onerror="window.hacked=1">'], question: '<i>¿Qué?</i>', answers: ['<script>window.hacked=1</script>'] },
      },
    ];
    for (const c of cases) {
      await rig.raw({ state: c.state, fx: null, reset: true, attract: false });
      const got = await snapshot(bc);
      const label = JSON.stringify(c.state).slice(0, 80);
      if (c.check.theme) expect(got.theme, label).toBe(c.check.theme);
      if (c.check.board) expect(got.board, label).toBe(c.check.board);
      if (c.check.round) expect([got.round, got.type, got.pool], label).toEqual([c.check.round, c.check.type, c.check.pool]);
      if (c.check.names) expect(got.names, label).toEqual(c.check.names);
      if (c.check.question) expect(got.question.split('|')[0], label).toBe(c.check.question);
      if (c.check.answers) {
        expect(got.tiles.length, label).toBe(8);
        expect(got.tiles.map((t) => t.split('|')[1]).filter(Boolean), label).toEqual(c.check.answers);
      }
    }
    expect(await bc.evaluate(() => [window.hacked, document.querySelectorAll('#stage b, #stage i, #stage img:not(.logo), #stage script').length]))
      .toEqual([undefined, 0]);
    expect(errors).toEqual([]);
  });
});
