'use strict';
// The sound engine in chromium: every effect cue rendered offline through the
// whole mixer (compressor and limiter included) from the control panel page,
// and the live engine's lock before the first unlock.
const { test, expect } = require('@playwright/test');

const PANEL = '/games/zbl/control.html';
const SR = 48000;
const WIN = 0.01; // analysis window, s

// Runs in the page before its scripts: counts live contexts, remembers the
// latest stop time scheduled on each context, and offers window.__audio.
function probe() {
  window.__contexts = 0;
  const Live = window.AudioContext;
  window.AudioContext = class extends Live {
    constructor(...args) {
      super(...args);
      window.__contexts += 1;
    }
  };
  const lastStop = new WeakMap();
  const stop = AudioScheduledSourceNode.prototype.stop;
  AudioScheduledSourceNode.prototype.stop = function (t) {
    lastStop.set(this.context, Math.max(lastStop.get(this.context) || 0, t || 0));
    return stop.call(this, t);
  };

  const db = (x) => (x > 0 ? 20 * Math.log10(x) : -300);

  // Dominant frequency between two times and within a band: Hann window,
  // zero-padded FFT, parabolic interpolation of the highest bin.
  function dominant(ch, sr, [from, to, lo = 20, hi = sr / 2]) {
    const a = Math.floor(from * sr);
    const n = Math.floor(to * sr) - a;
    let size = 1;
    while (size < n * 2) size *= 2;
    const re = new Float64Array(size);
    const im = new Float64Array(size);
    for (let i = 0; i < n; i++) re[i] = ch[a + i] * (0.5 - 0.5 * Math.cos((2 * Math.PI * i) / (n - 1)));
    for (let i = 1, j = 0; i < size; i++) {
      let bit = size >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) {
        [re[i], re[j]] = [re[j], re[i]];
        [im[i], im[j]] = [im[j], im[i]];
      }
    }
    for (let len = 2; len <= size; len <<= 1) {
      const ang = (-2 * Math.PI) / len;
      for (let i = 0; i < size; i += len) {
        for (let k = 0; k < len / 2; k++) {
          const wr = Math.cos(ang * k), wi = Math.sin(ang * k);
          const xr = re[i + k + len / 2] * wr - im[i + k + len / 2] * wi;
          const xi = re[i + k + len / 2] * wi + im[i + k + len / 2] * wr;
          re[i + k + len / 2] = re[i + k] - xr;
          im[i + k + len / 2] = im[i + k] - xi;
          re[i + k] += xr;
          im[i + k] += xi;
        }
      }
    }
    const mag = (k) => Math.log(Math.hypot(re[k], im[k]) + 1e-12);
    const k0 = Math.max(1, Math.floor((lo * size) / sr));
    const k1 = Math.min(size / 2 - 1, Math.ceil((hi * size) / sr));
    let best = k0;
    for (let k = k0 + 1; k < k1; k++) if (mag(k) > mag(best)) best = k;
    const [l, c, r] = [mag(best - 1), mag(best), mag(best + 1)];
    const shift = (0.5 * (l - r)) / (l - 2 * c + r);
    return ((best + shift) * sr) / size;
  }

  // Renders what `steps` plays on a fresh engine over an offline context.
  // steps: [{ at, play: [cue, arg] } | { at, stop: true } | { at, unlock: true }]
  // A seeded generator (mulberry32), so that two renders can share their noise.
  function seeded(seed) {
    let a = seed >>> 0;
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  async function render({ steps, seconds, sr, win, spectrum, seed, volume, unlocked = true }) {
    const { createSound } = await import('/games/zbl/audio/engine.js');
    const ctx = new OfflineAudioContext(2, Math.round(seconds * sr), sr);
    const S = createSound({ context: ctx, storage: null, random: seed === undefined ? Math.random : seeded(seed) });
    if (volume !== undefined) S.setVolume(volume);
    if (unlocked) S.unlock();
    const run = (s) => {
      if (s.unlock) S.unlock();
      if (s.stop) S.stopEffects();
      if (s.play) S.play(...s.play);
    };
    for (const s of steps.filter((x) => !x.at)) run(s);
    for (const s of steps.filter((x) => x.at)) ctx.suspend(s.at).then(() => { run(s); ctx.resume(); });
    const buf = await ctx.startRendering();
    const L = buf.getChannelData(0);
    const R = buf.getChannelData(1);
    let peak = 0, nan = 0, sum = 0;
    const w = Math.round(win * sr);
    const rms = [];
    const peaks = [];
    for (let i = 0; i < L.length; i += w) {
      let s = 0, p = 0;
      for (let j = i; j < Math.min(L.length, i + w); j++) {
        if (Number.isNaN(L[j]) || Number.isNaN(R[j])) nan++;
        s += L[j] * L[j] + R[j] * R[j];
        p = Math.max(p, Math.abs(L[j]), Math.abs(R[j]));
      }
      sum += s;
      rms.push(Math.round(db(Math.sqrt(s / (2 * w))) * 10) / 10);
      peaks.push(Math.round(db(p) * 10) / 10);
      peak = Math.max(peak, p);
    }
    return {
      peak, nan, rms, peaks,
      total: db(Math.sqrt(sum / (2 * L.length))),
      lastStop: lastStop.get(ctx) || 0,
      freq: spectrum ? dominant(L, sr, spectrum) : null,
    };
  }
  window.__audio = { render };
}

async function open(page) {
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.addInitScript(probe);
  await page.goto(PANEL);
  await page.waitForFunction(() => window.zblTest && window.zblTest.sound);
  return errors;
}

const render = (page, opts) => page.evaluate((o) => window.__audio.render(o), { sr: SR, win: WIN, seconds: 11, ...opts });
const windowAt = (t) => Math.floor(t / WIN);
const lastAbove = (list, floor) => {
  for (let i = list.length - 1; i >= 0; i--) if (list[i] > floor) return i * WIN;
  return -1;
};

// Where each recipe's last voice ends (s from the cue's start).
const CASES = [
  ['revelar', false, 1.82], ['revelar', true, 2.32], ['puntos', undefined, 0.395], ['revelarTarde', undefined, 1.2],
  ['strike', undefined, 0.95], ['cara', undefined, 0.55], ['repetida', undefined, 0.62], ['especificar', undefined, 0.62],
  ['tiempo', undefined, 1.07], ['ronda', 1, 2.96], ['ronda', 2, 2.96], ['ronda', 3, 2.96], ['ronda', 5, 2.96],
  ['control', undefined, 1.9], ['robo', undefined, 4.2], ['ganaRonda', undefined, 3.7], ['ganador', undefined, 6.8],
  ['empate', undefined, 2.8], ['tablero', 1, 0.35], ['tablero', 8, 1.19], ['esperaOn', undefined, 1.7],
  ['esperaOff', undefined, 0.9], ['nuevaPregunta', undefined, 0.43], ['pulsador', undefined, 0.99],
  ['drEntra', undefined, 3.11],
  ['drInicio', undefined, 0.46], ['drTick', undefined, 0.04], ['drTickHi', undefined, 0.11], ['drFin', undefined, 1.1],
  ['drListo', undefined, 2.48], ['drTexto', undefined, 0.44], ['drCero', undefined, 0.5], ['drGana', undefined, 7.6],
  ['drPierde', undefined, 2.65], ['drJugador2', undefined, 2],
];

test.describe('every cue, rendered offline', () => {
  test.describe.configure({ mode: 'parallel' });
  test('the cases cover the 30 effect cues', async ({ page }) => {
    await open(page);
    const names = await page.evaluate(() => Object.keys(window.zblTest.sound.kit.SFX));
    expect([...new Set(CASES.map((c) => c[0]))].sort()).toEqual([...names].sort());
  });

  for (const [cue, arg, end] of CASES) {
    test(`${cue}${arg === undefined ? '' : ' ' + arg}: sounds, stays below full scale, ends with its recipe`, async ({ page }) => {
      const errors = await open(page);
      const r = await render(page, { steps: [{ play: [cue, arg] }] });
      expect(r.nan).toBe(0);
      expect(r.peak).toBeGreaterThan(0.02); // the quietest, the clock tick, peaks near -28 dBFS
      expect(r.peak).toBeLessThanOrEqual(1);
      // the last voice stops 0.05 s (buffer voices 0.02 s) after the recipe's end
      expect(r.lastStop).toBeGreaterThan(0.01 + end);
      expect(r.lastStop).toBeLessThan(0.01 + end + 0.06);
      // audible (-70 dBFS) until near the recipe's end (the long applause
      // fades out early), then a reverb tail of at most about a second; and
      // silence once the last voice's 2.2 s of reverb are over
      const audible = lastAbove(r.rms, -70);
      expect(audible).toBeGreaterThan(end - Math.max(0.3, 0.3 * end));
      expect(audible).toBeLessThan(end + 1.3);
      expect(Math.max(...r.peaks.slice(windowAt(r.lastStop + 2.25)))).toBeLessThan(-120);
      expect(errors).toEqual([]);
    });
  }
});

test('all 30 cues at once at full volume stay below full scale', async ({ page }) => {
  await open(page);
  const cues = await page.evaluate(() => Object.keys(window.zblTest.sound.kit.SFX));
  const r = await render(page, { volume: 1, seconds: 4, steps: cues.map((c) => ({ play: [c, c === 'revelar' ? true : 3] })) });
  expect(r.nan).toBe(0);
  expect(r.peak).toBeGreaterThan(0.5);
  expect(r.peak).toBeLessThanOrEqual(1);
});

test('a triple round plays its fanfare four semitones above a single one', async ({ page }) => {
  await open(page);
  // the same noise and reverb in every render, so that only the pitch
  // differs; just after the timpani's glide, as the closing chord starts, the
  // timpani (a plain sine on note 36 + u) is the dominant partial
  for (const seed of [1, 2, 3]) {
    const freq = async (mult) => (await render(page, { seconds: 3, seed, steps: [{ play: ['ronda', mult] }], spectrum: [1.23, 1.7] })).freq;
    const [one, two, three, five] = [await freq(1), await freq(2), await freq(3), await freq(5)];
    const semis = (f) => 12 * Math.log2(f / one);
    expect(Math.abs(one - 65.41)).toBeLessThan(0.3);
    expect(Math.abs(semis(two) - 2)).toBeLessThan(0.1);
    expect(Math.abs(semis(three) - 4)).toBeLessThan(0.1);
    expect(Math.abs(semis(five) - 4)).toBeLessThan(0.1);
  }
});

test('before unlocking nothing sounds and nothing fails; after it the next cue sounds', async ({ page }) => {
  const errors = await open(page);
  const before = await page.evaluate(() => {
    const S = window.zblTest.sound;
    const out = { unlocked: S.unlocked(), volume: S.get('volume') };
    for (const cue of ['revelar', 'strike', 'ronda', 'nope']) S.play(cue, 1);
    S.stopEffects();
    S.setVolume(0.5);
    S.duck(0.3, 1);
    out.contexts = window.__contexts;
    return out;
  });
  expect(before).toEqual({ unlocked: false, volume: 0.8, contexts: 0 });
  // offline: cues before the unlock are dropped, the one after it plays
  const locked = await render(page, { unlocked: false, seconds: 2, steps: [{ play: ['strike'] }, { at: 0.5, play: ['cara'] }] });
  expect(locked.peak).toBe(0);
  const late = await render(page, { unlocked: false, seconds: 2, steps: [{ play: ['strike'] }, { at: 0.5, unlock: true, play: ['cara'] }] });
  expect(Math.max(...late.peaks.slice(0, windowAt(0.5)))).toBe(-300);
  expect(Math.max(...late.peaks.slice(windowAt(0.5)))).toBeGreaterThan(-10);

  // the live engine: one context, made by the unlock
  await page.evaluate(() => window.zblTest.sound.unlock());
  await expect.poll(() => page.evaluate(() => window.zblTest.sound.unlocked())).toBe(true);
  expect(await page.evaluate(() => {
    window.zblTest.sound.play('revelar', true);
    window.zblTest.sound.unlock();
    return [window.__contexts, window.zblTest.sound.get('volume')];
  })).toEqual([1, 0.5]);
  expect(errors).toEqual([]);
});

test('the panel unlocks the engine on the first press, which then plays its cues', async ({ page }) => {
  const errors = await open(page);
  await page.waitForFunction(() => window.zblTest.panel);
  await page.bringToFront();
  expect(await page.evaluate(() => window.zblTest.sound.unlocked())).toBe(false);
  await page.mouse.click(5, 5);
  await expect.poll(() => page.evaluate(() => window.zblTest.sound.unlocked())).toBe(true);
  expect(await page.evaluate(() => window.__contexts)).toBe(1);
  await page.evaluate(() => window.zblTest.panel.mainAction());
  await page.keyboard.press('Digit1');
  await page.waitForTimeout(500);
  expect(errors).toEqual([]);
});

test('CORTAR EFECTOS silences a fanfare, notes not yet started included; the next cue sounds in full', async ({ page }) => {
  await open(page);
  const cut = 2.3; // within the last long note of the winner's fanfare, applause running
  const alone = await render(page, { seconds: 6, steps: [{ play: ['ganador'] }] });
  const stopped = await render(page, { seconds: 6, steps: [{ play: ['ganador'] }, { at: cut, stop: true }] });
  const before = stopped.rms[windowAt(cut) - 1];
  expect(before).toBeGreaterThan(-30);
  // the fade's 0.03 s time constant: 0.1 s later about 30 dB down...
  expect(stopped.rms[windowAt(cut + 0.1)]).toBeLessThan(before - 25);
  // ...and below -60 dBFS from 0.2 s on, though the applause had 4 s to go
  expect(Math.max(...stopped.peaks.slice(windowAt(cut + 0.2)))).toBeLessThan(-60);
  expect(Math.max(...alone.rms.slice(windowAt(cut + 0.2), windowAt(5)))).toBeGreaterThan(-40);

  // a cue right after the cut plays on the new bus as it would have without
  // the fanfare: the same dry level, and a reverb tail after its last note
  const reference = await render(page, { seconds: 6, steps: [{ at: cut, play: ['revelar', false] }] });
  const next = await render(page, { seconds: 6, steps: [{ play: ['ganador'] }, { at: cut, stop: true, play: ['revelar', false] }] });
  // energy (dB) of a stretch of 10 ms windows
  const energy = (r, from, to) => 10 * Math.log10(r.rms.slice(windowAt(cut + from), windowAt(cut + to)).reduce((e, x) => e + 10 ** (x / 10), 0));
  expect(Math.abs(energy(next, 0.05, 0.6) - energy(reference, 0.05, 0.6))).toBeLessThan(1);
  // the bells' dry sound stops by 1.87 s: what follows is reverb alone (its
  // random impulse makes this late, faint part vary by several dB)
  expect(energy(reference, 2, 2.6)).toBeGreaterThan(-80);
  expect(energy(next, 2, 2.6)).toBeGreaterThan(energy(reference, 2, 2.6) - 10);
});
