'use strict';
// Loudness across themes, rendered offline in chromium through the whole
// mixer and measured in Node (tests/e2e/helpers/loudness.js): every theme's
// version of a track within TRACK_SPREAD LU of the classic's, every cue
// (default and kits) inside its role's band, and the Fast Money clock ticks
// 10 dB or more above every theme's background in their band.
const { test, expect } = require('@playwright/test');
const { musicProbe, THEMES, TRACKS, KIT_CUES, BAND, roleOf, TRACK_SPREAD } = require('./helpers/audio-render');
const { loudness, bandLevels, percentile, fromPcm } = require('./helpers/loudness');

const SR = 48000;
const TICK_BAND = [1000, 4000];
const ARG = { revelar: true, ronda: 1, tablero: 8 };

async function open(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(musicProbe);
  await page.goto('/games/zbl/control.html');
  await page.waitForFunction(() => window.zblTest && window.__music);
  return errors;
}

// The render's float channels (from its 16-bit copy).
async function channels(page, opts) {
  const r = await page.evaluate((o) => window.__music.render(o), { sr: SR, seed: 7, pcm: true, onsets: false, ...opts });
  return fromPcm(Buffer.from(r.pcm, 'base64'));
}
const cueRender = (page, theme, cue) => channels(page, { theme, seconds: 9, steps: [{ play: [cue, ARG[cue]] }] });

test('every theme\'s version of a track is within 2 LU of the classic one', async ({ page }) => {
  test.setTimeout(240000);
  const errors = await open(page);
  const off = [];
  for (const cue of TRACKS) {
    const level = {};
    for (const theme of THEMES) level[theme] = loudness(await channels(page, { theme, cue, seconds: 20 }), SR).integrated;
    for (const theme of THEMES) {
      const d = level[theme] - level.clasico;
      if (!(Math.abs(d) <= TRACK_SPREAD)) off.push(`${cue} · ${theme}: ${d.toFixed(1)} LU from the classic's ${level.clasico.toFixed(1)} LUFS`);
    }
  }
  expect(off).toEqual([]);
  expect(errors).toEqual([]);
});

test.describe('every cue inside the loudness band of its role', () => {
  for (const theme of THEMES) {
    test(theme, async ({ page }) => {
      test.setTimeout(240000);
      const errors = await open(page);
      const cues = theme === 'clasico'
        ? await page.evaluate(() => Object.keys(window.zblTest.sound.kit.SFX))
        : KIT_CUES;
      const off = [];
      for (const cue of cues) {
        const band = BAND[roleOf(cue)];
        if (!band) continue; // the clock: held to its margin below
        const { integrated } = loudness(await cueRender(page, theme, cue), SR);
        if (!(integrated >= band[0] && integrated <= band[1])) {
          off.push(`${cue} (${roleOf(cue)} ${band.join('…')}): ${integrated.toFixed(1)} LUFS`);
        }
      }
      expect(off).toEqual([]);
      expect(errors).toEqual([]);
    });
  }
});

test('the Fast Money clock ticks are 10 dB above every theme\'s background in their band', async ({ page }) => {
  test.setTimeout(240000);
  const errors = await open(page);
  const peak = async (cue) => Math.max(...bandLevels(await cueRender(page, 'clasico', cue), SR, ...TICK_BAND));
  const ticks = { drTick: await peak('drTick'), drTickHi: await peak('drTickHi') };
  const short = [];
  for (const theme of THEMES) {
    const bg = percentile(bandLevels(await channels(page, { theme, cue: 'fondo', seconds: 20 }), SR, ...TICK_BAND), 90);
    for (const [cue, level] of Object.entries(ticks)) {
      if (!(level - bg >= 10)) short.push(`${cue} over ${theme}: ${(level - bg).toFixed(1)} dB`);
    }
  }
  expect(short).toEqual([]);
  expect(errors).toEqual([]);
});
