'use strict';
// The sound engine in chromium, against browser mode:
//  - offline render time of every effect cue (48 kHz stereo, the cue plus its
//    2.2 s reverb tail), as a multiple of real time;
//  - all 29 cues in a row on one offline context;
//  - the main-thread cost of one play call of the panel's engine on the live
//    context, p50/p95 over 1,000 calls (the page is cross-origin isolated for
//    5 µs timers);
//  - music: offline render time of 30 s of every track under every theme,
//    driven by the engine's own sequencer (goal: 50 x real time or more),
//    with the number of voices it made and how many sound at once;
//  - the main-thread cost of one music scheduling pass on the live context
//    (goal: p95 below 500 µs) while a broadcast-style animation runs in the
//    same page: 400 confetti pieces moved every frame and a counter, plus how
//    late the pass timer fired (the 0.6 s look-ahead must cover it).
//   VELMORA_BIN=build/velmora node bench/audio.bench.js
const { startServer, launchBrowser, percentile } = require('./lib/browser');
const { musicProbe, THEMES, TRACKS } = require('../tests/e2e/helpers/audio-render');

const MUSIC_SECONDS = 30;
const PASS_SECONDS = 2; // of live music per track and theme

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
    await page.addInitScript(musicProbe);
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
    await page.waitForFunction(() => window.zblTest);
    const isolated = await page.evaluate(() => crossOriginIsolated);

    const result = await page.evaluate(async ({ sr, calls }) => {
      const { createSound } = await import('/games/zbl/audio/engine.js');
      const cues = Object.keys(window.zblTest.sound.kit.SFX);
      const length = (cue) => {
        // a dry pass on a throw-away context to learn where the cue ends
        const ctx = new OfflineAudioContext(2, sr, sr);
        const S = createSound({ context: ctx, storage: null });
        S.unlock();
        S.play(cue);
        return window.__lastStop(ctx) + 2.2;
      };
      const perCue = [];
      for (const cue of cues) {
        const seconds = length(cue);
        const ctx = new OfflineAudioContext(2, Math.ceil(seconds * sr), sr);
        const S = createSound({ context: ctx, storage: null });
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
      const S = createSound({ context: ctx, storage: null });
      S.unlock();
      cues.forEach((cue, i) => ctx.suspend(starts[i]).then(() => { S.play(cue); ctx.resume(); }));
      const r0 = performance.now();
      await ctx.startRendering();
      const row = { seconds: total, render: performance.now() - r0 };

      // the live engine: one play call at a time, cycling through the cues
      const live = window.zblTest.sound;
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
    console.log(`the panel engine's play on the live context (${result.running ? 'running' : 'NOT running'}), ${CALLS} calls over all cues:` +
      ` p50 ${percentile(result.times, 50).toFixed(0)} µs, p95 ${percentile(result.times, 95).toFixed(0)} µs, max ${Math.max(...result.times).toFixed(0)} µs` +
      ` (timer steps ${isolated ? '5 µs' : '100 µs, not isolated'})`);
    console.log(`  costliest cues (p50): ${heavy.map(([c, t]) => `${c} ${t.toFixed(0)} µs`).join(', ')}`);
    console.log(`main thread: the first unlock (mixer, two reverb impulses, noise) ${result.unlock.toFixed(1)} ms;` +
      ` stopEffects (a new bus with its impulse) p50 ${percentile(result.cuts, 50).toFixed(1)} ms over ${result.cuts.length}`);

    await music(page, pad);
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

// Music: offline speed per track and theme, then the live scheduling passes
// under an animation load.
async function music(page, pad) {
  console.log(`\nmusic, offline, ${SR / 1000} kHz stereo, ${MUSIC_SECONDS} s per track (sequencer passes every 50 ms of audio):`);
  console.log(`  ${pad('theme', 12)}${TRACKS.map((t) => pad(t, 11)).join('')}  (x real time)`);
  const speeds = [];
  const voiceRows = [];
  for (const theme of THEMES) {
    const row = [];
    const vrow = [];
    for (const cue of TRACKS) {
      const r = await page.evaluate(async ({ theme, cue, seconds, sr }) => {
        // count the voices: sources made and their total sounding time
        let made = 0, sounding = 0;
        const began = new WeakMap();
        // buffer sources have a start of their own
        const protos = [AudioScheduledSourceNode.prototype, AudioBufferSourceNode.prototype];
        const starts = protos.map((p) => p.start);
        const stop = AudioScheduledSourceNode.prototype.stop;
        protos.forEach((p, k) => {
          p.start = function (t, ...rest) {
            made += 1;
            began.set(this, t || 0);
            return starts[k].call(this, t, ...rest);
          };
        });
        AudioScheduledSourceNode.prototype.stop = function (t) {
          sounding += Math.min(seconds, t || 0) - Math.min(seconds, began.get(this) || 0);
          return stop.call(this, t);
        };
        try {
          const out = await window.__music.render({ theme, cue, seconds, sr, onsets: false });
          return { ms: out.renderMs, made, sounding };
        } finally {
          protos.forEach((p, k) => { p.start = starts[k]; });
          AudioScheduledSourceNode.prototype.stop = stop;
        }
      }, { theme, cue, seconds: MUSIC_SECONDS, sr: SR });
      const x = (MUSIC_SECONDS * 1000) / r.ms;
      speeds.push(x);
      row.push(x);
      vrow.push(`${r.made} / ${(r.sounding / MUSIC_SECONDS).toFixed(0)}`);
    }
    console.log(`  ${pad(theme, 12)}${row.map((x) => pad(x.toFixed(1), 11)).join('')}`);
    voiceRows.push([theme, vrow]);
  }
  console.log(`  slowest ${Math.min(...speeds).toFixed(1)} x, median ${percentile(speeds, 50).toFixed(1)} x real time`);
  console.log(`  voices made in ${MUSIC_SECONDS} s / sounding at once on average:`);
  for (const [theme, vrow] of voiceRows) console.log(`  ${pad(theme, 12)}${vrow.map((v) => pad(v, 11)).join('')}`);

  const livePasses = ({ themes, tracks, seconds, load }) => page.evaluate(async ({ themes, tracks, seconds, load }) => {
    // a broadcast-style load in this page: confetti moved by script every frame
    const layer = document.createElement('div');
    layer.style.cssText = 'position:fixed;inset:0;pointer-events:none;overflow:hidden;z-index:9999';
    const bits = [];
    for (let i = 0; i < (load ? 400 : 0); i++) {
      const el = document.createElement('i');
      el.style.cssText = `position:absolute;left:0;top:0;width:10px;height:14px;background:hsl(${(i * 37) % 360} 80% 55%)`;
      layer.appendChild(el);
      bits.push({ el, x: Math.random() * innerWidth, y: Math.random() * innerHeight, v: 1 + Math.random() * 3, r: Math.random() * 360 });
    }
    const counter = document.createElement('b');
    counter.style.cssText = 'position:fixed;top:40%;left:40%;font:700 120px sans-serif;z-index:10000';
    if (!load) counter.hidden = true;
    document.body.append(layer, counter);
    const frames = [];
    let last = 0, running = true, n = 0;
    const frame = (t) => {
      if (last) frames.push(t - last);
      last = t;
      for (const b of bits) {
        b.y = (b.y + b.v) % innerHeight;
        b.r += b.v * 2;
        b.el.style.transform = `translate(${b.x}px,${b.y}px) rotate(${b.r}deg)`;
      }
      counter.textContent = String((n += 7) % 1000);
      if (running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);

    const ctx = new AudioContext();
    await ctx.resume();
    const passes = {};
    const late = [];
    let theme = '';
    // the engine's timers, timed: a 25 ms timer is a scheduling pass
    const timer = (fn, ms) => {
      const due = performance.now() + ms;
      return setTimeout(() => {
        const t0 = performance.now();
        fn();
        if (ms === 25) {
          (passes[theme] = passes[theme] || []).push((performance.now() - t0) * 1000);
          late.push(t0 - due);
        }
      }, ms);
    };
    const { createSound } = await import('/games/zbl/audio/engine.js');
    const S = createSound({ context: ctx, storage: null, timer });
    S.unlock();
    for (theme of themes) {
      S.setTheme(theme);
      for (const cue of tracks) {
        S.cue(cue);
        await new Promise((res) => setTimeout(res, seconds * 1000));
      }
    }
    S.cue('off');
    running = false;
    await new Promise((res) => setTimeout(res, 100));
    layer.remove();
    counter.remove();
    await ctx.close();
    return { passes, late, frames, state: ctx.state };
  }, { themes, tracks, seconds, load });

  const quiet = await livePasses({ themes: THEMES, tracks: TRACKS, seconds: PASS_SECONDS / 2, load: false });
  const calm = Object.values(quiet.passes).flat();
  console.log(`\nmusic on the live context, no other load, ${PASS_SECONDS / 2} s of each track under each theme:`);
  console.log(`  one scheduling pass: p50 ${percentile(calm, 50).toFixed(0)} µs, p95 ${percentile(calm, 95).toFixed(0)} µs, max ${Math.max(...calm).toFixed(0)} µs over ${calm.length} passes`);
  const live = await livePasses({ themes: THEMES, tracks: TRACKS, seconds: PASS_SECONDS, load: true });
  const all = Object.values(live.passes).flat();
  console.log(`music on the live context under a confetti load (${live.frames.length} frames, p50 ${percentile(live.frames, 50).toFixed(1)} ms,` +
    ` p95 ${percentile(live.frames, 95).toFixed(1)} ms apart), ${PASS_SECONDS} s of each track under each theme:`);
  console.log(`  one scheduling pass: p50 ${percentile(all, 50).toFixed(0)} µs, p95 ${percentile(all, 95).toFixed(0)} µs, max ${Math.max(...all).toFixed(0)} µs over ${all.length} passes`);
  for (const theme of THEMES) {
    const t = live.passes[theme] || [];
    console.log(`  ${pad(theme, 12)}p50 ${pad(percentile(t, 50).toFixed(0) + ' µs', 10)}p95 ${pad(percentile(t, 95).toFixed(0) + ' µs', 10)}max ${Math.max(...t).toFixed(0)} µs`);
  }
  console.log(`  the pass timer fired late by p50 ${percentile(live.late, 50).toFixed(1)} ms, p95 ${percentile(live.late, 95).toFixed(1)} ms,` +
    ` max ${Math.max(...live.late).toFixed(1)} ms (look-ahead 600 ms)`);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
