'use strict';
// Pictures of the main-game screen in each situation, kept as test
// artifacts (test-results/broadcast/*.png) for checking the look by eye.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { openRig } = require('./helpers/broadcast-rig');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'broadcast');
const TEAMS = { A: { name: 'Leones', score: 0 }, B: { name: 'Águilas del Norte', score: 0 } };
const ROUND = [['startRound'], ['reveal', 2], ['play', 'A'], ['reveal', 1], ['toggleQuestion']];

const SHOTS = [
  { name: 'setup', steps: [] },
  { name: 'faceoff', steps: [['startRound'], ['reveal', 2], ['toggleQuestion']] },
  { name: 'play', steps: [...ROUND, ['reveal', 4], ['strike']] },
  { name: 'steal', steps: [...ROUND, ['strike'], ['strike'], ['strike']], expect: /theme-steal/ },
  { name: 'post-round-late', steps: [...ROUND, ['strike'], ['strike'], ['strike'], ['strike']], last: ['reveal', 6] },
  { name: 'game-over-winner', steps: [...ROUND, ['awardTo', 'A'], ['endGame']], expect: /theme-gold/ },
  { name: 'game-over-tie', steps: [['startRound'], ['awardTo', 'A'], ['endGame']] },
  { name: 'list-board', steps: [...ROUND, ['reveal', 5]], patch: { theme: 'retro' } },
  { name: 'waiting', steps: [['startRound'], ['reveal', 1], ['play', 'B'], ['awardTo', 'B']], patch: { waiting: true } },
];

test.describe('broadcast pictures', () => {
  for (const shot of SHOTS) {
    test(shot.name, async ({ context }) => {
      const rig = await openRig(context);
      await rig.panelDo((r) => { r.cfg.gameIndex = 1; });
      const bc = await rig.openBroadcast();
      await rig.start({ teams: TEAMS }, shot.steps);
      if (shot.last) await rig.act(...shot.last);
      if (shot.patch) await rig.patch(new Function('s', `Object.assign(s, ${JSON.stringify(shot.patch)});`));
      if (shot.expect) await expect(bc.locator('#stage')).toHaveClass(shot.expect);
      await bc.waitForTimeout(1200);
      await bc.screenshot({ path: path.join(OUT, shot.name + '.png'), animations: 'disabled' });
    });
  }
});
