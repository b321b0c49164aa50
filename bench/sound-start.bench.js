'use strict';
// The panel's main thread around sound, in chromium against browser mode:
//  - the first unlock, in a freshly loaded panel left idle for 3 s (when the
//    engine makes its buffers): the unlock call itself, and the longest task
//    in the second after it (the gap between zero-delay timer ticks), median
//    and worst of RUNS pages;
//  - play: main-thread time of one call on the live context, p50/p95/max
//    over ROUNDS rounds of every effect cue, the costliest cues, and the
//    longest task while the voices of the biggest fanfares are still made
//    (median of three).
// Goal: every play under 4 ms at p95.
//   VELMORA_BIN=build/velmora node bench/sound-start.bench.js
// SOUND_FROM=<folder>: the panel's sound modules (games/zbl/audio/) are taken
// from that tree instead, e.g. an earlier commit's, for before/after figures.
const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser, percentile } = require('./lib/browser');

const RUNS = Number(process.env.RUNS || 7);
const ROUNDS = Number(process.env.ROUNDS || 30);

// Runs in the page: the longest gap between zero-delay timer ticks over `ms`.
async function longestTask(ms) {
  const end = performance.now() + ms;
  let last = performance.now();
  let worst = 0;
  while (performance.now() < end) {
    await new Promise((r) => setTimeout(r, 0));
    const now = performance.now();
    worst = Math.max(worst, now - last);
    last = now;
  }
  return worst;
}

async function main() {
  const { proc, base } = await startServer();
  const browser = await launchBrowser(['--autoplay-policy=no-user-gesture-required']);
  try {
    const context = await browser.newContext();
    // isolation gives performance.now() 5 µs steps instead of 100 µs
    const from = process.env.SOUND_FROM ? path.resolve(process.env.SOUND_FROM) : null;
    await context.route('**/*', async (route) => {
      const rel = new URL(route.request().url()).pathname.slice(1);
      if (from && rel.startsWith('games/zbl/audio/')) {
        await route.fulfill({ body: fs.readFileSync(path.join(from, rel)), contentType: 'text/javascript',
          headers: { 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp', 'cross-origin-resource-policy': 'same-origin' } });
        return;
      }
      const res = await route.fetch();
      await route.fulfill({ response: res, headers: { ...res.headers(), 'cross-origin-opener-policy': 'same-origin', 'cross-origin-embedder-policy': 'require-corp' } });
    });
    await context.addInitScript(`window.__longestTask = ${longestTask.toString()};`);
    const unlocks = [];
    const after = [];
    let page = null;
    for (let run = 0; run < RUNS; run++) {
      if (page) await page.close();
      page = await context.newPage();
      await page.goto(base + '/games/zbl/control.html');
      await page.waitForFunction(() => window.zblTest);
      await page.waitForTimeout(3000);
      const r = await page.evaluate(async () => {
        const longest = window.__longestTask;
        const S = window.zblTest.sound;
        const t0 = performance.now();
        S.unlock();
        const call = performance.now() - t0;
        return { call, after: await longest(1000), rate: S.context() && S.context().sampleRate };
      });
      unlocks.push(r.call);
      after.push(r.after);
      if (run === 0) console.log(`context rate ${r.rate} Hz`);
    }
    const med = (l) => percentile(l, 50).toFixed(1);
    console.log(`first unlock, ${RUNS} fresh panels: the call ${med(unlocks)} ms median, ${Math.max(...unlocks).toFixed(1)} ms worst;` +
      ` longest task in the second after it ${med(after)} ms median, ${Math.max(...after).toFixed(1)} ms worst`);

    const p = await page.evaluate(async ({ rounds }) => {
      const longest = window.__longestTask;
      const S = window.zblTest.sound;
      for (let i = 0; i < 50 && !S.unlocked(); i++) await new Promise((r) => setTimeout(r, 20));
      const cues = Object.keys(S.kit.SFX);
      const times = [];
      const byCue = {};
      for (let k = 0; k < rounds; k++) {
        for (const cue of cues) {
          const t = performance.now();
          S.play(cue);
          const dt = performance.now() - t;
          times.push(dt);
          (byCue[cue] = byCue[cue] || []).push(dt);
          await new Promise((r) => setTimeout(r, 2));
        }
        S.stopEffects();
        await new Promise((r) => setTimeout(r, 30));
      }
      // the passes that make the rest of a big fanfare's voices
      const passes = {};
      for (const cue of ['drGana', 'ganador', 'drEntra', 'ronda']) {
        const runs = [];
        for (let k = 0; k < 3; k++) {
          S.play(cue);
          runs.push(await longest(4000));
          S.stopEffects();
          await new Promise((r) => setTimeout(r, 500));
        }
        passes[cue] = runs.sort((a, b) => a - b)[1];
      }
      return { times, byCue, passes, running: S.unlocked() };
    }, { rounds: ROUNDS });
    const heavy = Object.entries(p.byCue).map(([c, t]) => [c, percentile(t, 95)]).sort((a, b) => b[1] - a[1]).slice(0, 5);
    console.log(`play on the live context (${p.running ? 'running' : 'NOT running'}), ${p.times.length} calls over all cues:` +
      ` p50 ${percentile(p.times, 50).toFixed(2)} ms, p95 ${percentile(p.times, 95).toFixed(2)} ms, max ${Math.max(...p.times).toFixed(2)} ms`);
    console.log(`  costliest cues (p95): ${heavy.map(([c, t]) => `${c} ${t.toFixed(2)} ms`).join(', ')}`);
    console.log(`  longest task in the 4 s after one play (median of 3): ${Object.entries(p.passes).map(([c, t]) => `${c} ${t.toFixed(1)} ms`).join(', ')}`);
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
