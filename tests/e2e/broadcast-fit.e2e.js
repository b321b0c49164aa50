'use strict';
// The longest texts and largest numbers the editors allow fit their boxes
// on the broadcast, in every theme: answers and points of the board (both
// layouts), the question, team names, the Fast Money team box, answers and
// points, both names of a tie, and the winner screen called during a win
// banner. Pictures go to test-results/fit/.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openRig } = require('./helpers/broadcast-rig');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'fit');
const THEMES = ['clasico', 'navidad', 'retro', 'babyshower', 'halloween', 'mexicana'];

// n characters of a text with accented capitals and words of every length
const long = (base, n) => base.repeat(Math.ceil(n / base.length)).slice(0, n);
const NAME = long('Águilas Doradas del Norte Ñandú ', 40);
const NAME_B = long('Los Tiburones Élite de Mazatlán Sí ', 40);
const ANSWER = long('Ñoquis con crema y queso ', 40);
const ANSWER_MAX = long('Más de ochenta letras en una respuesta ', 80);
const QUESTION = long('¿Qué es lo primero que hacías al llegar a casa después de la escuela? ', 200);
const FM_ANSWER = long('Un sombrero de ala ancha ', 60);
const TEAMS = { A: { name: NAME, score: 0 }, B: { name: NAME_B, score: 0 } };

// Every box that holds a text or a number, and whether what it holds
// spills out of it (the box's own size, as laid out).
function spills() {
  const out = [];
  // its text must lie inside the element and the element inside its card's face
  const inside = (a, b) => a.left >= b.left - 1 && a.right <= b.right + 1 && a.top >= b.top - 1 && a.bottom <= b.bottom + 1;
  const check = (name, e) => {
    if (!e || !e.textContent) return;
    const range = document.createRange();
    range.selectNodeContents(e);
    const ink = range.getBoundingClientRect();
    const box = e.getBoundingClientRect();
    const face = (e.closest('.face, .fmf') || e).getBoundingClientRect();
    const over = e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1;
    if (over || !inside(ink, box) || !inside(box, face)) {
      out.push(name + ' ' + Math.round(ink.width) + '×' + Math.round(ink.height) + ' in ' + Math.round(box.width) + '×' + Math.round(box.height));
    }
  };
  const shown = (e) => getComputedStyle(e).display !== 'none' && e.getClientRects().length > 0;
  document.querySelectorAll('#tiles .tile:not(.empty)').forEach((t, i) => {
    if (!shown(t)) return;
    check('answer ' + (i + 1), t.querySelector('.ans'));
    check('points ' + (i + 1), t.querySelector('.pts'));
  });
  ['qText', 'nameA', 'nameB', 'fmTeam', 'fTeam'].forEach((id) => {
    const e = document.getElementById(id);
    if (shown(e)) check(id, e);
  });
  document.querySelectorAll('#fmRows .fmc').forEach((c, i) => {
    if (shown(c)) check('fm card ' + i, c.querySelector('.v'));
  });
  return out;
}

async function open(context) {
  const rig = await openRig(context);
  // (a goal that the points below do not reach: the board stays on screen)
  await rig.panelDo((r) => { r.cfg.fmGoal = 500000; });
  // the first question gets the longest texts and the largest points
  await rig.panelDo((r, a) => {
    const q = r.bank[0].rounds[0];
    q.q = a.QUESTION;
    q.a[0] = [a.ANSWER_MAX, 99999];
    q.a[1] = [a.ANSWER, 100];
    const fq = r.fmBank[0].qs;
    fq.forEach((x, i) => { x.a[0].p = [100, 99999, 5, 10000, 250][i]; });
  }, { QUESTION, ANSWER, ANSWER_MAX });
  const bc = await rig.openBroadcast();
  return { rig, bc };
}

const FM_P1 = [['fmStart', { set: 0, team: 'A' }], ...[0, 1, 2, 3, 4].map((row) => ['fmSet', { row, t: FM_ANSWER, g: 0 }]),
  ['fmTimer', 'start'], ['fmTimeUp'], ...Array.from({ length: 10 }, () => ['fmReveal'])];

test.describe('texts and numbers fit their boxes', () => {
  test('the longest texts and largest points, in every theme: board, question, names, Fast Money, tie', async ({ context }) => {
    test.setTimeout(120_000);
    const { rig, bc } = await open(context);
    for (const id of THEMES) {
      await rig.start({ teams: TEAMS, theme: id }, [['startRound'], ['reveal', 1], ['reveal', 2], ['toggleQuestion']]);
      await expect(bc.locator('#question')).toHaveClass(/\bon\b/);
      await bc.waitForTimeout(700);
      expect(await bc.evaluate(spills), id + ' board').toEqual([]);
      // the two long answers stay readable: never below the least wrapped size
      const sizes = await bc.evaluate(() => [...document.querySelectorAll('#tiles .ans')].slice(0, 2)
        .map((e) => parseFloat(e.style.fontSize)));
      expect(sizes.every((s) => s >= 14), id + ' ' + sizes).toBe(true);
      await bc.screenshot({ path: path.join(OUT, id + '-board.png') });

      await rig.start({ teams: TEAMS, theme: id }, FM_P1);
      await bc.waitForTimeout(800);
      expect(await bc.evaluate(spills), id + ' fast money').toEqual([]);
      // no answer cut with an ellipsis: every letter is on the card
      expect(await bc.evaluate(() => [...document.querySelectorAll('#fmRows .fmc.ans .v')].slice(0, 1)
        .map((e) => getComputedStyle(e).textOverflow)), id).not.toContain('ellipsis');
      await bc.screenshot({ path: path.join(OUT, id + '-fm.png') });

      await rig.start({ teams: TEAMS, theme: id }, [['startRound'], ['awardTo', 'A'], ['endGame']]);
      await expect(bc.locator('#fTitle')).toHaveText('¡EMPATE!');
      await bc.waitForTimeout(1200);
      expect(await bc.evaluate(spills), id + ' tie').toEqual([]);
      // each name on lines of its own, the names apart
      const tie = await bc.evaluate(() => [...document.querySelectorAll('#fTeam .f-name')].map((e) => e.getBoundingClientRect())
        .map((r) => [r.top, r.bottom]));
      expect(tie.length, id).toBe(2);
      expect(tie[0][1] <= tie[1][0], id + ' ' + JSON.stringify(tie)).toBe(true);
      await bc.screenshot({ path: path.join(OUT, id + '-tie.png') });

      // the winner screen called 1 s into the round's win banner
      await rig.start({ teams: TEAMS, theme: id }, [['startRound'], ['reveal', 1], ['play', 'A']]);
      await rig.act('awardTo', 'A');
      await bc.waitForTimeout(1000);
      await rig.act('endGame');
      await expect(bc.locator('#viewport')).toHaveClass(/\bfrozen\b/, { timeout: 4000 });
      expect(await bc.evaluate(spills), id + ' winner').toEqual([]);
      expect(await bc.evaluate(() => getComputedStyle(document.getElementById('banner')).opacity), id).toBe('0');
      // (once the final's lines have popped in)
      await bc.waitForTimeout(1500);
      await bc.screenshot({ path: path.join(OUT, id + '-winner.png') });
    }
  });
});
