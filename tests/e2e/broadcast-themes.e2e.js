'use strict';
// The visual themes on the broadcast: colours in each situation, the
// ornaments each theme switches on, the waiting texts, the list board of
// Retro 80s, and pictures of every theme (test-results/themes/*.png).
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openRig } = require('./helpers/broadcast-rig');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'themes');
const TEAMS = { A: { name: 'Leones', score: 0 }, B: { name: 'Águilas del Norte', score: 0 } };
const ROUND = [['startRound'], ['reveal', 2], ['play', 'A'], ['reveal', 1], ['toggleQuestion'], ['reveal', 4]];
const WAIT = 'Empezaremos en un momento…';

// id, accent, team A, team B, icons shown, waiting text before the game
const THEMES = [
  ['clasico', '#1f8bff', '#ff4357', '#33a6ff', false, WAIT],
  ['navidad', '#1faa59', '#ff4357', '#22c46a', true, '¡Felices fiestas! Empezaremos en un momento…'],
  ['retro', '#ff2bd6', '#ff3d7a', '#2fd8ff', false, WAIT],
  ['babyshower', '#b58cff', '#ff7eb6', '#5cc8ff', true, '¡Bienvenidos al baby shower! Empezaremos en un momento…'],
  ['halloween', '#ff7a1a', '#ff7a1a', '#8be33a', true, '¡Feliz Halloween! Empezaremos en un momento…'],
  ['mexicana', '#12b05a', '#00a651', '#e2231a', true, '¡Que empiece la fiesta! Empezaremos en un momento…'],
];

// A computed colour (registered properties come back as rgb()) as #rrggbb.
function hex(c) {
  const m = /^rgb\((\d+), (\d+), (\d+)\)$/.exec(c.trim());
  return m ? '#' + m.slice(1).map((v) => Number(v).toString(16).padStart(2, '0')).join('') : c.trim().toLowerCase();
}

// What the theme puts on screen, read from computed styles.
function look(bc) {
  return bc.evaluate(() => {
    const st = document.getElementById('stage');
    const cs = getComputedStyle(st);
    const icons = [...document.querySelectorAll('#scenery .th-icon, #waiting .th-icon')].map((e) => {
      const s = getComputedStyle(e);
      return s.display !== 'none' ? s.backgroundImage : '';
    });
    return {
      theme: st.dataset.theme, board: st.dataset.board,
      acc: cs.getPropertyValue('--acc'), a: cs.getPropertyValue('--team-a'), b: cs.getPropertyValue('--team-b'),
      icons, wText: document.getElementById('wText').textContent,
    };
  });
}

async function open(context) {
  const rig = await openRig(context);
  await rig.panelDo((r) => { r.cfg.gameIndex = 1; });
  const bc = await rig.openBroadcast();
  return { rig, bc };
}

test.describe('visual themes', () => {
  test('each theme: its colours in play, red in a steal and gold at the win with its own team colours, its icons and waiting text', async ({ context }) => {
    const { rig, bc } = await open(context);
    for (const [id, acc, a, b, icons, wait] of THEMES) {
      await rig.start({ teams: TEAMS, theme: id });
      expect((await look(bc)).wText, id).toBe(wait);
      await rig.start({ teams: TEAMS, theme: id }, ROUND);
      let got = await look(bc);
      expect([got.theme, got.board, hex(got.acc), hex(got.a), hex(got.b)], id)
        .toEqual([id, id === 'retro' ? 'lista' : 'tablero', acc, a, b]);
      expect(got.icons.map((i) => /\/img\/temas\/.+\.png/.test(i)), id).toEqual([icons, icons, icons, icons]);
      expect(got.wText, id).toBe('Preparándonos para la siguiente ronda…');

      expect(await bc.evaluate(() => window.zblTest.confettiColors()), id).toEqual(await bc.evaluate(async (t) => (await import('/games/zbl/banks/themes.js')).theme(t).confetti, id));

      await rig.resetTo([['strike'], ['strike'], ['strike']]);
      await expect(bc.locator('#stage')).toHaveClass(/theme-steal/);
      got = await look(bc);
      expect([hex(got.acc), hex(got.a), hex(got.b)], id + ' steal').toEqual(['#ff2d3c', a, b]);

      await rig.resetTo([['awardTo', 'A'], ['endGame']]);
      await expect(bc.locator('#stage')).toHaveClass(/theme-gold/);
      got = await look(bc);
      expect([hex(got.acc), hex(got.a), hex(got.b)], id + ' gold').toEqual(['#ffb800', a, b]);
    }
  });

  test('an unknown or empty theme id draws the classic look with the flip board', async ({ context }) => {
    const { rig, bc } = await open(context);
    for (const id of ['neon', '', null, 7]) {
      await rig.start({ teams: TEAMS, theme: id }, ROUND);
      const got = await look(bc);
      expect([got.theme, got.board, hex(got.acc), got.icons.join('')], String(id)).toEqual(['clasico', 'tablero', '#1f8bff', '']);
      expect(await bc.evaluate(() => window.zblTest.confettiColors()), String(id)).toEqual(await bc.evaluate(async () => (await import('/games/zbl/banks/themes.js')).THEMES[0].confetti));
    }
  });

  test('every icon picture is in the store and drawn', async ({ context }) => {
    const { bc } = await open(context);
    const names = ['navidad-arbol', 'navidad-muneco', 'babyshower-biberon', 'babyshower-chupon', 'halloween-calabaza',
      'halloween-fantasma', 'mexicana-sombrero', 'mexicana-maracas'];
    const sizes = await bc.evaluate((list) => Promise.all(list.map((n) => new Promise((done) => {
      const img = new Image();
      img.onload = () => done(img.naturalWidth + 'x' + img.naturalHeight);
      img.onerror = () => done('missing');
      img.src = 'img/temas/' + n + '.png';
    }))), names);
    expect(sizes).toEqual(names.map(() => '480x480'));
  });

  test('in Fast Money the corner icons are hidden while garland and particles stay', async ({ context }) => {
    const { rig, bc } = await open(context);
    await rig.start({ theme: 'navidad' }, [['fmStart', { set: 0 }]]);
    const vis = await bc.evaluate(() => ['.th-icon.a', '.th-icon.b', '.th-lights', '.th-snow'].map((q) => {
      const s = getComputedStyle(document.querySelector('#scenery ' + q));
      return s.display !== 'none' && s.visibility !== 'hidden';
    }));
    expect(vis).toEqual([false, false, true, true]);
    // snow, garland and the floating icons move on the 1/6 s grid of the stage
    const at = () => bc.evaluate(() => ['.th-snow', '.th-lights', '.th-icon.a'].map((q) => {
      const cs = getComputedStyle(document.querySelector('#scenery ' + q));
      return cs.transform + ' ' + cs.opacity;
    }));
    const first = await at();
    await bc.waitForTimeout(500);
    expect(first[0]).toMatch(/^matrix\(1, 0, 0, 1, /);
    const then = await at();
    expect(then.map((v, i) => v !== first[i])).toEqual([true, true, true]);
  });

  test('a revealed Fast Money card shows its answer and points on its face, in every theme', async ({ context }) => {
    const { rig, bc } = await open(context);
    const p1 = [['fmStart', { set: 0 }], ['fmSet', { row: 0, t: 'Bloqueador', g: 0 }], ['fmTimer', 'start'], ['fmTimeUp'],
      ['fmReveal'], ['fmReveal']];
    for (const [id] of THEMES) {
      await rig.start({ teams: TEAMS, theme: id }, p1);
      await bc.waitForTimeout(700);
      const cards = await bc.evaluate(() => ['.fmc.ans', '.fmc.pts'].map((q) => {
        const card = document.querySelector('#fmRows ' + q);
        const front = card.querySelector('.fmf.front');
        const value = front.querySelector('.v');
        const c = card.getBoundingClientRect();
        const f = front.getBoundingClientRect();
        const range = document.createRange();
        range.selectNodeContents(value);
        const v = range.getBoundingClientRect();
        const within = f.left >= c.left - 1 && f.right <= c.right + 1 && v.left >= f.left - 1 && v.right <= f.right + 1;
        return [card.classList.contains('on'), getComputedStyle(front).opacity, value.textContent, within];
      }));
      expect(cards, id).toEqual([[true, '1', 'Bloqueador', true], [true, '1', '38', true]]);
    }
  });

  test('switching to Retro 80s mid-round rebuilds the list with the same answers shown, and back', async ({ context }) => {
    const { rig, bc } = await open(context);
    await rig.start({ teams: TEAMS }, ROUND);
    const rows = () => bc.evaluate(() => [...document.querySelectorAll('.tile')].map((t) => (t.classList.contains('shown') ? '+' : '-')
      + t.querySelector('.ans').textContent));
    const before = await rows();
    expect(before.filter((r) => r[0] === '+')).toHaveLength(3);
    for (const theme of ['retro', 'navidad', 'retro', 'clasico']) {
      await rig.panelDo((r, t) => { r.state.theme = t; r.send(null, false); }, theme);
      const board = await bc.evaluate(() => document.getElementById('stage').dataset.board);
      expect([board, await rows()], theme).toEqual([theme === 'retro' ? 'lista' : 'tablero', before]);
    }
  });

  test('every theme animates only transform and opacity, in play, in Fast Money and on the waiting screen', async ({ context }) => {
    const { rig, bc } = await open(context);
    const screens = [['play', ROUND, {}], ['fm', [['fmStart', { set: 0 }]], {}], ['waiting', [], { waiting: true }]];
    for (const [id] of THEMES) {
      for (const [name, steps, patch] of screens) {
        await rig.start({ teams: TEAMS, theme: id, ...patch }, steps);
        await bc.waitForTimeout(900);
        const list = await bc.evaluate(() => document.getAnimations().filter((a) => a.playState === 'running').map((a) => {
          const props = new Set();
          a.effect.getKeyframes().forEach((k) => Object.keys(k).forEach((p) => {
            if (!['offset', 'computedOffset', 'easing', 'composite'].includes(p)) props.add(p);
          }));
          return (a.animationName || a.transitionProperty) + ':' + [...props].join(',');
        }));
        expect(list.filter((a) => !/:((transform|opacity),?)+$/.test(a)), id + ' ' + name).toEqual([]);
        // in a browser the ornaments step on the stage's grid: none of them
        // runs every frame (the launcher's window lets particles glide, below)
        expect(list.filter((a) => /^(th|hw|mx|retro|icon|halloween)-/.test(a)), id + ' ' + name).toEqual([]);
      }
    }
  });

  test('in the launcher\'s window particles and floors glide by transform animations; garlands and icons still step', async ({ context }) => {
    const { rig, bc } = await open(context);
    // [theme, the animations that glide]
    const cases = [['navidad', ['th-drift', 'th-drift']], ['babyshower', ['th-drift', 'th-drift']],
      ['halloween', ['halloween-fog', 'th-drift', 'th-drift']], ['mexicana', ['th-drift', 'th-drift']], ['retro', ['retro-grid']],
      ['clasico', []]];
    for (const [id, want] of cases) {
      await rig.start({ teams: TEAMS, theme: id }, ROUND);
      // (as the launcher draws the stage: see start.js)
      const got = await bc.evaluate(() => {
        document.getElementById('viewport').classList.remove('one-scenery');
        return document.getAnimations().filter((a) => a.playState === 'running' && a.effect.target.closest('#scenery'))
          .map((a) => {
            const props = new Set();
            a.effect.getKeyframes().forEach((k) => Object.keys(k).forEach((p) => {
              if (!['offset', 'computedOffset', 'easing', 'composite'].includes(p)) props.add(p);
            }));
            return [a.animationName, [...props].join(','), a.effect.getKeyframes()[0].easing];
          });
      });
      expect(got.map((g) => g[0]).sort(), id).toEqual([...want].sort());
      expect(got.every((g) => g[1] === 'transform' && g[2] === 'linear'), id).toBe(true);
      await bc.evaluate(() => document.getElementById('viewport').classList.add('one-scenery'));
    }
  });

  test('Retro scan lines lie over the waiting screen and the flash', async ({ context }) => {
    const { rig, bc } = await open(context);
    await rig.start({ theme: 'retro', waiting: true });
    const z = await bc.evaluate(() => {
      const s = getComputedStyle(document.getElementById('stage'), '::after');
      return [s.content !== 'none', Number(s.zIndex) > Number(getComputedStyle(document.getElementById('flash')).zIndex)];
    });
    expect(z).toEqual([true, true]);
  });
});

// The screens of each theme, for looking at by eye.
const SCREENS = [
  { name: 'play', steps: ROUND },
  { name: 'steal', steps: [...ROUND, ['strike'], ['strike'], ['strike']] },
  { name: 'winner', steps: [...ROUND, ['awardTo', 'A'], ['endGame']] },
  { name: 'waiting', steps: [], patch: { waiting: true } },
  { name: 'fm', steps: [['fmStart', { set: 0 }], ['fmSet', { row: 0, t: 'carro', g: 0 }], ['fmSet', { row: 1, t: '', g: -1 }]] },
];

test.describe('theme pictures', () => {
  for (const [id] of THEMES) {
    test(id, async ({ context }) => {
      const { rig, bc } = await open(context);
      for (const shot of SCREENS) {
        await rig.start({ teams: TEAMS, theme: id, ...(shot.patch || {}) }, shot.steps);
        await bc.waitForTimeout(1300);
        await bc.screenshot({ path: path.join(OUT, `${id}-${shot.name}.png`), animations: 'disabled' });
      }
    });
  }
});
