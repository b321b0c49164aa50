'use strict';
// The broadcast's one-shot effects on a controlled clock: intros, banners,
// the strike Xs, the round win, the board cascade, what a reset ends, and
// the winner's confetti. Pictures of the main moments go to
// test-results/effects/.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openRig } = require('./helpers/broadcast-rig');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'effects');

// Game 1, question 1: answers worth 50, 40, 30 and 20; team A plays.
const NAMES = { teams: { A: { name: 'Los Pumas', score: 0 }, B: { name: 'Las Águilas', score: 0 } } };
const OPEN = [['startRound'], ['reveal', 1], ['play', 'A'], ['reveal', 2], ['reveal', 3]];
const STEAL = [...OPEN, ['strike'], ['strike'], ['strike']];
const RED = 'rgb(255, 45, 60)';
const ORANGE = 'rgb(255, 157, 46)';
const TEAM_A = 'rgb(255, 67, 87)';
const TEAM_B = 'rgb(51, 166, 255)';

// One-shots on shared elements lose their class when their animation ends,
// in real time: a page-side log keeps every class (or data-fx) they got.
function watch() {
  const seen = (window.fxSeen = new Set());
  const obs = new MutationObserver((list) => list.forEach((m) => {
    const e = m.target;
    [...e.classList].forEach((c) => seen.add(e.id + '.' + c));
    if (e.dataset.fx) seen.add(e.id + '[' + e.dataset.fx + ']');
  }));
  ['board', 'roundBox', 'typeBox', 'teamA', 'teamB'].forEach((id) => {
    obs.observe(document.getElementById(id), { attributes: true, attributeFilter: ['class', 'data-fx'] });
  });
}
// (a one-shot of the last case that has not ended yet is let go first)
const forget = (bc) => bc.evaluate(() => {
  ['teamA', 'teamB'].forEach((id) => document.getElementById(id).removeAttribute('data-fx'));
  ['roundBox', 'typeBox'].forEach((id) => document.getElementById(id).classList.remove('fx-enter'));
  document.getElementById('board').classList.remove('shake');
  // (after the observer has heard these)
  return Promise.resolve().then(() => window.fxSeen.clear());
});

async function setup(context, steps = [], patch = {}) {
  const rig = await openRig(context);
  const bc = await rig.openBroadcast({ clock: true });
  await bc.evaluate(watch);
  await rig.start({ ...NAMES, ...patch }, steps);
  return { rig, bc };
}

// What the effect layers show now.
function look() {
  const $ = (id) => document.getElementById(id);
  const on = (e, c) => e.classList.contains(c);
  const line = (e) => (e.querySelector('.fx-sharp') || e).textContent;
  const banner = $('banner');
  return {
    intro: on($('intro'), 'run') ? [line($('iTitle')), getComputedStyle($('iSub')).display === 'none' ? '' : line($('iSub'))] : null,
    introSize: getComputedStyle($('iTitle')).fontSize,
    flash: on($('flash'), 'run'),
    banner: on(banner, 'run') ? [$('bTitle').textContent, getComputedStyle($('bSub')).display === 'none' ? '' : $('bSub').textContent] : null,
    bannerColour: getComputedStyle($('bTitle')).color,
    bannerMs: banner.style.getPropertyValue('--dur'),
    bannerFits: ['bTitle', 'bSub'].every((id) => $(id).scrollWidth <= 1920),
    marks: [...$('xLayer').children].map((m) => getComputedStyle(m).animationDelay),
    xglow: on($('board'), 'xglow'),
    xglowOpacity: getComputedStyle(document.querySelector('#board > .fx-xglow')).opacity,
    shake: window.fxSeen.has('board.shake'),
    boxes: ['roundBox', 'typeBox'].map((id) => window.fxSeen.has(id + '.fx-enter')),
    waves: [...document.querySelectorAll('.tile')].map((t) => !!t.querySelector('.fx-wave.run')),
    win: ['teamA', 'teamB'].map((id) => window.fxSeen.has(id + '[win]')),
    drain: on($('pool'), 'drain'),
    tag: [$('fmTag').textContent, on($('fmTag'), 'alert')],
  };
}
const seen = (bc) => bc.evaluate(look);

// Stops every running animation at `ms` of its own time, for a steady picture.
async function freeze(bc, ms) {
  await bc.evaluate((t) => document.getAnimations().filter((a) => a.playState === 'running')
    .forEach((a) => { a.pause(); a.currentTime = t; }), ms);
}

async function shot(bc, name) {
  await bc.screenshot({ path: path.join(OUT, name + '.png') });
}

test.describe('broadcast effects', () => {
  const intros = [
    { name: 'round 1, single', act: ['startRound'], want: ['RONDA 1', 'SENCILLA'], size: '190px' },
    { name: 'tie-break', patch: { round: 4 }, act: ['startRound'], want: ['DESEMPATE', 'TRIPLE · x3'], size: '190px' },
    { name: 'Fast Money', act: ['fmStart', { set: 0, team: 'A' }], want: ['DINERO RÁPIDO', 'META 200 PUNTOS'], size: '140px' },
    { name: 'player 2', steps: [['fmStart', { set: 0, team: 'A' }]], fx: { type: 'fmPlayer2' }, want: ['JUGADOR 2', ''], size: '190px' },
    // (the picture is taken last: it stops every animation)
    { name: 'round 3, doubled', patch: { round: 2 }, act: ['startRound'], want: ['RONDA 3', 'DOBLE · x2'], size: '190px', pic: 'intro' },
  ];
  test('intros: title and subtitle, with the white flash', async ({ context }) => {
    const { rig, bc } = await setup(context);
    expect((await seen(bc)).intro).toBeNull();
    for (const c of intros) {
      await rig.start({ ...NAMES, ...c.patch }, c.steps);
      await bc.evaluate(() => document.getElementById('flash').classList.remove('run'));
      if (c.act) await rig.act(...c.act);
      else await rig.patch(() => {}, { fx: c.fx });
      const got = await seen(bc);
      expect([got.intro, got.introSize, got.flash], c.name).toEqual([c.want, c.size, true]);
      if (c.pic) {
        await freeze(bc, 1200);
        await shot(bc, c.pic);
      }
    }
  });

  // Slots with an answer light up in slot order, 110 ms apart, from `from`.
  const cascades = [
    { name: 'a new round, after its intro (top boxes at 2.0 s)', steps: [], act: ['startRound'], from: 2200, answers: 4, boxes: 2000 },
    { name: '"ANIMAR TABLERO" on a question of 5 answers', steps: [['startRound']], answers: 5, act: ['animate'], from: 0, pic: 'cascade' },
    { name: 'a restarted round', steps: [['startRound'], ['reveal', 1]], act: ['resetRound'], from: 0, answers: 4 },
    { name: 'a question replaced in the face-off', steps: [['startRound']], act: ['setQuestion', { g: 0, r: 2 }], from: 0, answers: null },
  ];
  test('the cascade lights the slots holding an answer, in slot order, 110 ms apart', async ({ context }) => {
    const { rig, bc } = await setup(context);
    for (const c of cascades) {
      await rig.start(NAMES, c.steps);
      if (c.answers === 5) {
        await rig.patch((s) => { s.q.answers.push({ t: 'Quinta', p: 5, shown: false, late: false }); }, { reset: true });
      }
      await bc.evaluate(() => document.querySelectorAll('.fx-wave.run').forEach((w) => w.classList.remove('run')));
      await forget(bc);
      await rig.act(...c.act);
      const n = c.answers || (await rig.panel.evaluate(() => window.rig.state.q.answers.length));
      const lit = (k) => Array.from({ length: 8 }, (_, i) => i < k);
      let now = 0;
      const to = async (ms) => { await bc.clock.runFor(ms - now); now = ms; };
      if (c.boxes) {
        await to(c.boxes - 10);
        expect((await seen(bc)).boxes, c.name + ': top boxes before').toEqual([false, false]);
        await to(c.boxes + 10);
        expect((await seen(bc)).boxes, c.name + ': top boxes').toEqual([true, true]);
      }
      if (c.from > 0) {
        await to(c.from - 10);
        expect((await seen(bc)).waves, c.name + ': before the first').toEqual(lit(0));
      }
      for (let k = 1; k <= n; k++) {
        await to(c.from + 110 * (k - 1) + 5);
        expect((await seen(bc)).waves, `${c.name}: slot ${k}`).toEqual(lit(k));
      }
      if (c.pic) {
        // (the first case's intro is still on in real time)
        await bc.evaluate(() => document.getElementById('intro').classList.remove('run'));
        await freeze(bc, 300);
        await shot(bc, c.pic);
        await bc.evaluate(() => document.getAnimations().forEach((a) => a.play()));
      }
      await to(c.from + 110 * n + 1000);
      expect((await seen(bc)).waves, c.name + ': only the slots with an answer').toEqual(lit(n));
    }
  });

  // The Xs at 0, 80, 160 ms; the board shakes and glows red until 1.4 s.
  const strikes = [
    { name: 'a first strike', steps: OPEN, act: ['strike'], marks: 1 },
    { name: '"STRIKE 0"', steps: OPEN, act: ['strike0'], marks: 1 },
    { name: 'the third strike', steps: [...OPEN, ['strike'], ['strike']], act: ['strike'], marks: 3,
      banner: ['¡ROBO!', 'Oportunidad para Las Águilas'], pic: 'strike-xs', bannerPic: 'steal-banner' },
  ];
  test('strikes: the big Xs, the shake and the red glow; the third brings the steal banner at 1.45 s', async ({ context }) => {
    const { rig, bc } = await setup(context);
    for (const c of strikes) {
      await rig.start(NAMES, c.steps);
      await forget(bc);
      await rig.act(...c.act);
      const first = await seen(bc);
      expect(first.marks, c.name).toEqual(['0s', '0.08s', '0.16s'].slice(0, c.marks));
      expect([first.shake, first.xglow, first.banner], c.name).toEqual([true, true, null]);
      if (c.pic) {
        await freeze(bc, 420);
        await shot(bc, c.pic);
        await bc.evaluate(() => document.getAnimations().forEach((a) => a.play()));
      }
      await bc.clock.runFor(1390);
      expect([(await seen(bc)).xglow, (await seen(bc)).marks.length], c.name + ' at 1.39 s').toEqual([true, c.marks]);
      await bc.clock.runFor(20);
      expect([(await seen(bc)).xglow, (await seen(bc)).marks.length], c.name + ' at 1.41 s').toEqual([false, 0]);
      await bc.clock.runFor(30);
      expect((await seen(bc)).banner, c.name + ' at 1.44 s').toBeNull();
      await bc.clock.runFor(20);
      const late = await seen(bc);
      expect(late.banner, c.name + ' at 1.46 s').toEqual(c.banner || null);
      if (c.banner) expect([late.bannerColour, late.bannerMs]).toEqual([RED, '3000ms']);
      if (c.bannerPic) {
        await freeze(bc, 1200);
        await shot(bc, c.bannerPic);
      }
    }
  });

  // The round-win banner, with the panel's pulse and the pool's drain.
  const wins = [
    { name: 'the board completed', steps: OPEN, act: ['reveal', 4], at: 1100, team: 0, want: ['Los Pumas', '+140 PUNTOS'], colour: TEAM_A },
    { name: 'a successful steal', steps: STEAL, act: ['reveal', 4], at: 1100, team: 1, want: ['Las Águilas', '¡ROBO EXITOSO! +140 PUNTOS'],
      colour: TEAM_B, pic: 'win-banner' },
    { name: 'a failed steal', steps: STEAL, act: ['strike'], at: 1500, team: 0, want: ['Los Pumas', '+120 PUNTOS'], colour: TEAM_A },
    { name: 'an award by hand', steps: OPEN, act: ['awardTo', 'B'], at: 0, team: 1, want: ['Las Águilas', '+120 PUNTOS'], colour: TEAM_B },
  ];
  test('the round win: banner in the team\'s colour, panel pulse and pool drain, on time', async ({ context }) => {
    const { rig, bc } = await setup(context);
    for (const c of wins) {
      await rig.start(NAMES, c.steps);
      await bc.evaluate(() => {
        document.getElementById('banner').classList.remove('run');
        document.getElementById('pool').classList.remove('drain');
      });
      await forget(bc);
      await rig.act(...c.act);
      if (c.at > 0) {
        await bc.clock.runFor(c.at - 10);
        const before = await seen(bc);
        expect([before.banner, before.win, before.drain], c.name + ' before').toEqual([null, [false, false], false]);
        // the pool still shows the prize
        expect(Number(await bc.locator('#poolValue').textContent()), c.name).toBeGreaterThan(0);
        await bc.clock.runFor(20);
      }
      const got = await seen(bc);
      const win = [false, false];
      win[c.team] = true;
      expect([got.banner, got.bannerColour, got.bannerMs, got.win, got.drain], c.name).toEqual([c.want, c.colour, '3200ms', win, true]);
      if (c.pic) {
        await bc.clock.runFor(400);
        await freeze(bc, 700);
        await shot(bc, c.pic);
      }
    }
  });

  const banners = [
    { name: '"¡A JUGAR!"', steps: [['startRound'], ['reveal', 1]], act: ['play', 'B'], want: ['¡A JUGAR!', 'Las Águilas'], colour: TEAM_B, ms: '2200ms' },
    { name: 'a steal chance for a name of 40 letters (set smaller to fit the band)', steps: [...OPEN, ['strike'], ['strike']], act: ['strike'],
      teams: { A: { name: 'Pumas', score: 0 }, B: { name: 'Los Invencibles Campeones del Barrio Alto', score: 0 } }, wait: 1460,
      want: ['¡ROBO!', 'Oportunidad para Los Invencibles Campeones del Barrio Alto'], colour: RED, ms: '3000ms' },
    { name: 'a name that looks like markup, shown as text', steps: [['startRound'], ['reveal', 1]], act: ['play', 'A'],
      teams: { A: { name: '<b>Sur</b><img src=x onerror="window.hacked=1">', score: 0 }, B: { name: 'B', score: 0 } },
      want: ['¡A JUGAR!', '<b>Sur</b><img src=x onerror="window.hacked=1">'], colour: TEAM_A, ms: '2200ms' },
    { name: 'a repeated answer', steps: OPEN, act: ['dupe'], want: ['¡REPETIDA!', ''], colour: ORANGE, ms: '1800ms' },
    { name: 'time', steps: OPEN, act: ['time'], want: ['¡TIEMPO!', ''], colour: RED, ms: '1800ms' },
    { name: 'Fast Money time over', steps: [['fmStart', { set: 0, team: 'A' }], ['fmTimer', 'start']], act: ['fmTimeUp'],
      want: ['¡TIEMPO!', ''], colour: RED, ms: '1800ms' },
    { name: 'a repeat in Fast Money (on the clock tag instead)', steps: [['fmStart', { set: 0, team: 'A' }]], fx: { type: 'dupe' },
      want: null, tag: ['¡REPETIDA!', true] },
    { name: 'Fast Money ended early (on the clock tag)', steps: [['fmStart', { set: 0, team: 'A' }]], fx: { type: 'fmTimeUp', early: true },
      want: null, tag: ['¡TERMINÓ!', true] },
    { name: 'an effect of no known type', steps: OPEN, fx: { type: 'confeti-extra', team: 'A' }, want: null },
  ];
  test('banners of play, repeat and time; Fast Money notices on the clock tag; unknown effects ignored', async ({ context }) => {
    const { rig, bc } = await setup(context);
    const errors = [];
    bc.on('pageerror', (e) => errors.push(String(e)));
    for (const c of banners) {
      await rig.start({ ...NAMES, ...(c.teams ? { teams: c.teams } : {}) }, c.steps);
      await bc.evaluate(() => document.getElementById('banner').classList.remove('run'));
      if (c.act) await rig.act(...c.act);
      else await rig.patch(() => {}, { fx: c.fx });
      if (c.wait) await bc.clock.runFor(c.wait);
      const got = await seen(bc);
      expect(got.banner, c.name).toEqual(c.want);
      if (c.want) expect([got.bannerColour, got.bannerMs, got.bannerFits], c.name).toEqual([c.colour, c.ms, true]);
      if (c.tag) expect(got.tag, c.name).toEqual(c.tag);
      await bc.clock.runFor(2300);
    }
    expect(errors).toEqual([]);
    expect(await bc.evaluate(() => [window.hacked, document.querySelectorAll('#banner *').length])).toEqual([undefined, 2]);
  });

  test('a reset ends what pending steps would have ended: the red glow, the Xs, the clock tag\'s notice', async ({ context }) => {
    const { rig, bc } = await setup(context, [...OPEN, ['strike'], ['strike']]);
    // undo 600 ms into the third strike
    await rig.act('strike');
    await bc.clock.runFor(600);
    await rig.patch((s) => { s.strikes = 2; s.phase = 'PLAY'; s.control = 'A'; }, { reset: true });
    const undone = await seen(bc);
    expect([undone.xglow, undone.xglowOpacity, undone.marks]).toEqual([false, '0', []]);
    // the steal banner it had pending never comes
    await bc.clock.runFor(2000);
    expect((await seen(bc)).banner).toBeNull();

    // undo 1 s into a Fast Money repeat notice
    await rig.start(NAMES, [['fmStart', { set: 0, team: 'A' }]]);
    await rig.patch(() => {}, { fx: { type: 'fmDupe' } });
    expect((await seen(bc)).tag).toEqual(['¡REPETIDA!', true]);
    await bc.clock.runFor(1000);
    await rig.patch(() => {}, { reset: true });
    expect((await seen(bc)).tag).toEqual(['JUGADOR 1', false]);
  });

  test('a one-shot still playing when the final screen stills the stage ends first: no banner stays paused under it', async ({ context }) => {
    // (real time: the stage stands still once the final screen has faded in)
    const rig = await openRig(context);
    const bc = await rig.openBroadcast();
    await rig.start(NAMES, OPEN);
    await rig.act('awardTo', 'A');
    await expect(bc.locator('#banner')).toHaveClass(/\brun\b/);
    await bc.waitForTimeout(1000);
    await rig.act('endGame');
    await expect(bc.locator('#viewport')).toHaveClass(/\bfrozen\b/, { timeout: 3000 });
    // each at its last frame: the banner gone, the panel and the pool at rest
    const left = await bc.evaluate(() => ['banner', 'teamA', 'pool'].map((id) => {
      const cs = getComputedStyle(document.getElementById(id));
      return id + ' ' + cs.opacity + ' ' + cs.transform.replace(/^matrix\(1, 0, 0, 1, 0, 0\)$/, 'none');
    }));
    expect(left).toEqual(['banner 0 matrix(1, 0, 0, 0, 0, 0)', 'teamA 1 none', 'pool 1 none']);
  });

  test('effects animate only transform and opacity', async ({ context }) => {
    const { rig, bc } = await setup(context, [...OPEN, ['strike'], ['strike']]);
    const others = () => bc.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running' && a instanceof CSSAnimation)
      .map((a) => ({ name: a.animationName, props: [...new Set(a.effect.getKeyframes().flatMap((k) => Object.keys(k)))] }))
      .filter((a) => a.props.some((p) => !['offset', 'computedOffset', 'easing', 'composite', 'transform', 'opacity'].includes(p))));
    const moments = [
      ['the third strike', () => rig.act('strike'), 0],
      ['the steal banner', null, 1460],
      ['the stolen round\'s win', () => rig.act('reveal', 4), 1110],
      ['the next round\'s intro', () => rig.act('startRound'), 0],
      ['the top boxes and the cascade', null, 2210],
    ];
    for (const [name, act, wait] of moments) {
      if (act) await act();
      if (wait) await bc.clock.runFor(wait);
      expect(await others(), name).toEqual([]);
    }
  });

  // Game over with A ahead, B ahead by nothing, and the Fast Money endings.
  const OVER = [...OPEN, ['awardTo', 'A']];
  const finals = [
    { name: 'a winner, Christmas theme', theme: 'navidad', steps: OVER, act: ['endGame'], confetti: true, pic: 'confetti' },
    { name: 'a tie', theme: 'navidad', steps: OVER, scoreB: 120, act: ['endGame'], confetti: false },
    { name: 'Fast Money won', theme: 'clasico', steps: [['fmStart', { set: 0, team: 'A' }]], fm: 'win', confetti: true },
    { name: 'Fast Money lost', theme: 'clasico', steps: [['fmStart', { set: 0, team: 'A' }]], fm: 'lose', confetti: false },
  ];
  test('confetti: only for a winner, 200 pieces in the theme\'s colours, one frame loop, gone with the final screen', async ({ context }) => {
    const { rig, bc } = await setup(context);
    const conf = () => bc.evaluate(() => {
      const c = window.zblTest.confetti;
      return { running: c.running(), n: c.parts.length, colours: [...new Set(c.parts.map((p) => p.c))].sort(),
        above: c.parts.every((p) => p.y >= -1100 && p.y < 0) };
    });
    // how many frames' worth each piece falls in `ms` (all alike with one loop)
    const frames = async (ms) => {
      const before = await bc.evaluate(() => window.zblTest.confetti.parts.map((p) => [p.y, p.vy]));
      await bc.clock.runFor(ms);
      const after = await bc.evaluate(() => window.zblTest.confetti.parts.map((p) => p.y));
      const k = new Set(before.filter(([y], i) => after[i] > y && after[i] < 1100 && y > -1100)
        .map(([y, vy], i) => Math.round((after[i] - y) / vy)));
      return [...k];
    };
    const painted = () => bc.evaluate(() => {
      const d = document.getElementById('confetti').getContext('2d').getImageData(0, 0, 1920, 1080).data;
      for (let i = 3; i < d.length; i += 4) if (d[i]) return true;
      return false;
    });
    for (const c of finals) {
      await rig.start({ ...NAMES, theme: c.theme }, c.steps);
      if (c.scoreB) await rig.patch((s) => { s.teams.B.score = 120; }, { reset: true });
      if (c.act) await rig.act(...c.act);
      else await rig.patch(new Function('s', `Object.assign(s.fm, { phase: 'END', result: '${c.fm}', showResult: true });`));
      await expect(bc.locator('#final'), c.name).toHaveClass(/\bon\b/);
      const got = await conf();
      expect(got.running, c.name).toBe(c.confetti);
      if (!c.confetti) {
        await bc.clock.runFor(500);
        expect(await painted(), c.name + ': nothing drawn').toBe(false);
        continue;
      }
      const palette = await bc.evaluate(async (t) => (await import('/games/zbl/banks/themes.js')).theme(t).confetti, c.theme);
      expect([got.n, got.above], c.name).toEqual([200, true]);
      expect(palette, c.name + ': theme colours').toEqual(expect.arrayContaining(got.colours));
      const one = await frames(160);
      expect(one.length, c.name + ': all pieces fall alike').toBe(1);
      // a second start (a new final screen) makes new pieces, not a second loop
      await bc.evaluate(() => window.zblTest.confetti.start());
      expect(await frames(160), c.name + ': one loop').toEqual(one);
      expect(await painted(), c.name + ': drawn').toBe(true);
      if (c.pic) {
        await bc.clock.runFor(2500);
        await freeze(bc, 2500);
        await shot(bc, c.pic);
        await bc.evaluate(() => document.getAnimations().forEach((a) => a.play()));
      }
      // leaving the final screen ends the loop and clears the canvas
      await rig.start({ ...NAMES, theme: c.theme }, []);
      expect((await conf()).running, c.name + ': stopped').toBe(false);
      expect(await painted(), c.name + ': cleared').toBe(false);
    }
  });
});
