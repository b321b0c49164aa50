'use strict';
// The sound engine in chromium, against browser mode:
//  - offline render time of every effect cue (48 kHz stereo, the cue plus its
//    2.2 s reverb tail), as a multiple of real time;
//  - all 29 cues in a row on one offline context;
//  - the main-thread cost of one ZB.Sound.play on the live context, p50/p95
//    over 1,000 calls (the page is cross-origin isolated for 5 µs timers).
//   VELMORA_BIN=build/velmora node bench/audio.bench.js
const { startServer, launchBrowser, percentile } = require('./lib/browser');

const CALLS = 1000;
const SR = 48000;

async function main() {
  const { proc, base } = await startServer();
  const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
  try {
    const context = await browser.newContext();
    // isolation gives performance.now() 5 µs steps instead of 100 µs
    await context.route('**/*', async (route) => {
      const res = await route.fetch();
      await route.fulfill({ response: res, headers: { ...res.headers(), 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' } });
    });
    const page = await context.newPage();
    await page.addInitScript(() => {
      // the latest stop time scheduled on each context: where a cue ends
      const lastStop = new WeakMap();
      const stop = AudioScheduledSourceNode.prototype.stop;
      AudioScheduledSourceNode.prototype.stop = function (t) {
        lastStop.set(this.context, Math.max(lastStop.get(this.context) || 0, t || 0));
        return stop.call(this, t);
      };
      window.__lastStop = (ctx) => lastStop.get(ctx) || 0;
    });
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.ZB && window.ZB.Sound && window.ZB.Panel);
    const isolated = await page.evaluate(() => crossOriginIsolated);

    const result = await page.evaluate(async ({ sr, calls }) => {
      const cues = Object.keys(ZB.Sound.kit.SFX);
      const length = (cue) => {
        // a dry pass on a throw-away context to learn where the cue ends
        const ctx = new OfflineAudioContext(2, sr, sr);
        const S = ZB.createSound({ context: ctx, storage: null });
        S.unlock();
        S.play(cue);
        return window.__lastStop(ctx) + 2.2;
      };
      const perCue = [];
      for (const cue of cues) {
        const seconds = length(cue);
        const ctx = new OfflineAudioContext(2, Math.ceil(seconds * sr), sr);
        const S = ZB.createSound({ context: ctx, storage: null });
        const t0 = performance.now();
        S.unlock();
        S.play(cue);
        const t1 = performance.now();
        await ctx.startRendering();
        const t2 = performance.now();
        perCue.push({ cue, seconds, schedule: t1 - t0, render: t2 - t1 });
      }

      // every cue after the other, each starting when the one before ends
      let at = 0.05;
      const starts = cues.map((cue) => {
        const s = at;
        at += length(cue) - 2.2 + 0.1;
        return s;
      });
      const total = at + 2.2;
      const ctx = new OfflineAudioContext(2, Math.ceil(total * sr), sr);
      const S = ZB.createSound({ context: ctx, storage: null });
      S.unlock();
      cues.forEach((cue, i) => ctx.suspend(starts[i]).then(() => { S.play(cue); ctx.resume(); }));
      const r0 = performance.now();
      await ctx.startRendering();
      const row = { seconds: total, render: performance.now() - r0 };

      // the live engine: one play call at a time, cycling through the cues
      const live = ZB.Sound;
      const u0 = performance.now();
      live.unlock();
      const unlock = performance.now() - u0;
      for (let i = 0; i < 50 && !live.unlocked(); i++) await new Promise((res) => setTimeout(res, 20));
      const times = [];
      const byCue = {};
      for (let i = 0; i < calls; i++) {
        const cue = cues[i % cues.length];
        const t = performance.now();
        live.play(cue);
        const dt = (performance.now() - t) * 1000;
        times.push(dt);
        (byCue[cue] = byCue[cue] || []).push(dt);
        // let the finished voices go between rounds, off the clock
        if (i % cues.length === cues.length - 1) {
          live.stopEffects();
          await new Promise((res) => setTimeout(res, 30));
        }
      }
      const cuts = [];
      for (let i = 0; i < 20; i++) {
        const c0 = performance.now();
        live.stopEffects();
        cuts.push(performance.now() - c0);
      }
      return { perCue, row, times, byCue, unlock, cuts, running: live.unlocked() };
    }, { sr: SR, calls: CALLS });

    const pad = (s, n) => String(s).padEnd(n);
    console.log(`offline render, ${SR / 1000} kHz stereo, cue + 2.2 s reverb tail:`);
    console.log(`  ${pad('cue', 14)}${pad('audio s', 9)}${pad('render ms', 11)}${pad('x real time', 13)}unlock + play ms`);
    for (const c of result.perCue) {
      console.log(`  ${pad(c.cue, 14)}${pad(c.seconds.toFixed(2), 9)}${pad(c.render.toFixed(1), 11)}${pad((c.seconds * 1000 / c.render).toFixed(1), 13)}${c.schedule.toFixed(2)}`);
    }
    const sum = result.perCue.reduce((s, c) => s + c.render, 0);
    console.log(`  one by one: ${sum.toFixed(0)} ms for ${result.perCue.reduce((s, c) => s + c.seconds, 0).toFixed(1)} s of audio`);
    console.log(`all ${result.perCue.length} cues in a row: ${result.row.seconds.toFixed(1)} s of audio rendered in ${result.row.render.toFixed(0)} ms` +
      ` (${(result.row.seconds * 1000 / result.row.render).toFixed(1)} x real time)`);
    const heavy = Object.entries(result.byCue).map(([cue, t]) => [cue, percentile(t, 50)]).sort((a, b) => b[1] - a[1]).slice(0, 3);
    console.log(`ZB.Sound.play on the live context (${result.running ? 'running' : 'NOT running'}), ${CALLS} calls over all cues:` +
      ` p50 ${percentile(result.times, 50).toFixed(0)} µs, p95 ${percentile(result.times, 95).toFixed(0)} µs, max ${Math.max(...result.times).toFixed(0)} µs` +
      ` (timer steps ${isolated ? '5 µs' : '100 µs, not isolated'})`);
    console.log(`  costliest cues (p50): ${heavy.map(([c, t]) => `${c} ${t.toFixed(0)} µs`).join(', ')}`);
    console.log(`main thread: the first unlock (mixer, two reverb impulses, noise) ${result.unlock.toFixed(1)} ms;` +
      ` stopEffects (a new bus with its impulse) p50 ${percentile(result.cuts, 50).toFixed(1)} ms over ${result.cuts.length}`);
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
