'use strict';
// The music and the theme kits in chromium: every track under every theme
// rendered offline for 20 s through the whole mixer, each kit's own cues
// against the default ones, and the panel's Música select on the live engine.
const { test, expect } = require('@playwright/test');
const { musicProbe, stepFit, longestQuiet, THEMES, TRACKS, BPM, KIT_CUES } = require('./helpers/audio-render');

const PANEL = '/games/zbl/control.html';
const WIN = 0.01;

async function open(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(musicProbe);
  await page.goto(PANEL);
  await page.waitForFunction(() => window.zblTest && window.zblTest.sound && window.__music);
  return errors;
}
const render = (page, opts) => page.evaluate((o) => window.__music.render(o), { sr: 48000, win: WIN, ...opts });

// [from, to, bpm] stretches whose tempo is measured; the Halloween suspense
// changes tempo at each lap (64 steps), the change heard from the next pass
function stretches(theme, cue) {
  const bpm = BPM[theme][cue];
  if (theme === 'halloween' && cue === 'suspenso') return [[0.1, 9.1, 104], [9.9, 16.6, 126]];
  return [[0.1, 20, bpm]];
}

test.describe('every track under every theme, 20 s offline', () => {
  test.describe.configure({ mode: 'parallel' });
  for (const theme of THEMES) {
    for (const cue of TRACKS) {
      test(`${cue} · ${theme}: never silent, no clipping, on tempo`, async ({ page }) => {
        const errors = await open(page);
        const r = await render(page, { theme, cue, seconds: 20, seed: 5 });
        expect(r.nan).toBe(0);
        expect(r.peak).toBeLessThan(0.99);
        expect(r.peak).toBeGreaterThan(0.05);
        expect(r.total).toBeGreaterThan(-48);
        expect(r.total).toBeLessThan(-15);
        // no track rests longer than this: reverb and long notes cover the gaps
        expect(longestQuiet(r.rms, WIN, -60, 0.1)).toBeLessThan(0.5);
        for (const [from, to, bpm] of stretches(theme, cue)) {
          const fit = stepFit(r.onsets, 15 / bpm, from, to);
          expect(fit.count).toBeGreaterThan(10);
          expect(fit.coherence).toBeGreaterThan(0.6);
          expect(Math.abs(15 / fit.len / bpm - 1)).toBeLessThan(0.01);
        }
        expect(errors).toEqual([]);
      });
    }
  }
});

test.describe("each kit's 18 cues, rendered against the default", () => {
  test.describe.configure({ mode: 'parallel' });
  for (const theme of THEMES.filter((t) => t !== 'clasico')) {
    test(`${theme}: every cue sounds and is its own`, async ({ page }) => {
      test.setTimeout(120000);
      const errors = await open(page);
      for (const cue of KIT_CUES) {
        const arg = cue === 'revelar' ? true : cue === 'ronda' ? 2 : cue === 'tablero' ? 8 : undefined;
        const opts = { seconds: 9, seed: 2, onsets: false, steps: [{ play: [cue, arg] }] };
        const own = await render(page, { ...opts, theme });
        expect(own.nan, cue).toBe(0);
        expect(own.peak, cue).toBeGreaterThan(0.01);
        // a kick's attack can reach the limiter's ceiling, as the default cues' do
        expect(own.peak, cue).toBeLessThanOrEqual(1);
        // the same noise in both renders, so only the recipe differs; some
        // kit cues keep the default's shape with their own instruments (a
        // plucked string for a pluck): small but never nothing
        const apart = await page.evaluate(([x, y]) => window.__music.compare(x, y), [{ ...opts, theme }, { ...opts, theme: 'clasico' }]);
        expect(apart, `${theme} ${cue} differs from the default`).toBeGreaterThan(0.002);
      }
      // the measure itself: the same cue twice is the same sound
      const same = { seconds: 3, seed: 2, onsets: false, theme, steps: [{ play: ['revelar', true] }] };
      expect(await page.evaluate(([x, y]) => window.__music.compare(x, y), [same, same])).toBeLessThan(1e-6);
      expect(errors).toEqual([]);
    });
  }
});

test('the fade pair carries the reverb: a crossfade leaves no gap and no jump', async ({ page }) => {
  await open(page);
  // fondo, then at 6 s the suspense: the level through the 1.2 s crossfade
  // stays within a few dB of the tracks on either side
  const r = await render(page, { cue: 'fondo', seconds: 12, seed: 4, onsets: false, steps: [{ at: 6, cue: 'suspenso' }] });
  const at = (t) => Math.round(t / WIN);
  const mean = (a, b) => 10 * Math.log10(r.rms.slice(at(a), at(b)).reduce((s, x) => s + 10 ** (x / 10), 0) / (at(b) - at(a)));
  const before = mean(3, 6);
  const after = mean(8.5, 11.5);
  const during = [mean(6, 6.4), mean(6.4, 6.8), mean(6.8, 7.2)];
  for (const d of during) expect(d).toBeGreaterThan(Math.min(before, after) - 8);
  expect(longestQuiet(r.rms, WIN, -60, 5.5)).toBeLessThan(0.3);
  // and the victory starts only after the hold
  const held = await render(page, { cue: 'fondo', seconds: 8, seed: 4, onsets: false, steps: [{ at: 2, hold: 3.3, cue: 'victoria' }] });
  const loud = (t0, t1) => Math.max(...held.rms.slice(at(t0), at(t1)));
  expect(loud(4.6, 5.25)).toBeLessThan(loud(1, 2) - 20); // the background has faded, nothing new yet
  expect(loud(5.4, 6.5)).toBeGreaterThan(loud(4.6, 5.25) + 20);
});

test.describe('the Música select', () => {
  const LABELS = ['Automática', 'Tema principal', 'Espera', 'Fondo suave', 'Victoria', 'Suspenso', 'Silencio'];
  const VALUES = ['auto', 'tema', 'espera', 'fondo', 'victoria', 'suspenso', 'off'];

  test('offers the seven modes, stores the choice as plain text and hands the keys back', async ({ page }) => {
    const errors = await open(page);
    await page.waitForFunction(() => window.zblTest.panel);
    const sel = page.locator('#musicMode');
    await expect(sel).toBeVisible();
    expect(await sel.locator('option').allTextContents()).toEqual(LABELS);
    expect(await sel.locator('option').evaluateAll((os) => os.map((o) => o.value))).toEqual(VALUES);
    await expect(sel).toHaveValue('auto');

    // automatic: what the game in play asks for
    const auto = await page.evaluate(async () => {
      const { musicCue } = await import('/games/zbl/audio/musiccue.js');
      return musicCue(window.zblTest.panel.state(), 'auto');
    });
    await page.mouse.click(5, 5); // unlocks the sound
    await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing() && window.zblTest.sound.playing().cue)).toBe(auto);
    await sel.selectOption('suspenso');
    expect(await page.evaluate(() => localStorage.getItem('zbl.musicMode'))).toBe('suspenso');
    await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing() && window.zblTest.sound.playing().cue)).toBe('suspenso');
    expect(await page.evaluate(() => document.activeElement && document.activeElement.id)).not.toBe('musicMode');
    await sel.selectOption('off');
    await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing())).toBe(null);
    await sel.selectOption('auto');
    await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing() && window.zblTest.sound.playing().cue)).toBe(auto);
    // MÚSICA OFF silences whatever the mode
    await page.click('#btnMusic');
    await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing())).toBe(null);
    await page.click('#btnMusic');
    await expect.poll(() => page.evaluate(() => window.zblTest.sound.playing() && window.zblTest.sound.playing().cue)).toBe(auto);

    await sel.selectOption('espera');
    await page.reload();
    await page.waitForFunction(() => window.zblTest);
    await expect(page.locator('#musicMode')).toHaveValue('espera');
    expect(errors).toEqual([]);
  });

  test('a stored mode it does not offer reads as Automática', async ({ page }) => {
    const errors = await open(page);
    for (const stored of ['bogus', 'AUTO', '{"x":1}', 'constructor']) {
      await page.evaluate((v) => localStorage.setItem('zbl.musicMode', v), stored);
      await page.reload();
      await page.waitForFunction(() => window.zblTest);
      await expect(page.locator('#musicMode')).toHaveValue('auto');
      expect(await page.evaluate(() => window.zblTest.panel.musicMode())).toBe('auto');
    }
    expect(errors).toEqual([]);
  });
});
