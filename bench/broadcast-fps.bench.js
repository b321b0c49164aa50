'use strict';
// Broadcast frame rate at 1920×1080: the board idle (a round in play), the
// counters running, the waiting screen; and key in the panel → broadcast
// repainted. Then every theme's board in play and waiting screen, the strike
// sequence up to the steal (Xs, shake, banner), and the winner screen with
// attract mode on: its final up (confetti) and, later in its loop, away with
// the animated board under it. In headless chromium, in chromium with the CPU slowed 4×, and
// in the launcher's native window under Xvfb. One page script measures all
// three (host/tests/functional/broadcast_fps.js): it counts animation frames
// in the broadcast page. Prints figures only, beside the figures measured
// before the broadcast was redrawn for the compositor, each as a share of the
// same window's rate with its page emptied but for one CSS animation (the
// trivial page, measured at the run's start and end), and the busiest
// threads of the browser's or the launcher's processes (Xvfb's with them)
// while each screen was measured.
//
//   BENCH_RUNS=chromium,throttled,native   which runs (default: all three)
//   BENCH_SECONDS=6 BENCH_ACTIONS=300      length of each screen, key presses
//   BENCH_THEMES=0 BENCH_THEME_SECONDS=4   skip the theme screens; their length
//   BENCH_OFF='#led { display: none }'     CSS added to the broadcast (to
//                                          weigh one layer at a time)
//   BENCH_ONLY=winner,attractpost,latency  only those screens (names as in
//                                          the thread table) and the trivial page
//   BENCH_BEFORE_BIN=path                  also measure that build, each run
//                                          right after the same run of ours
// Needs VELMORA_BIN (default build/velmora), CHROMIUM_PATH for chromium.
const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser } = require('./lib/browser');
const { runProbed } = require('./lib/launcher');
const threads = require('./lib/threads');

const ROOT = path.join(__dirname, '..');
const PROBE = path.join(ROOT, 'host', 'tests', 'functional', 'broadcast_fps.js');
const BIN = process.env.VELMORA_BIN || path.join(ROOT, 'build', 'velmora');
const BEFORE_BIN = process.env.BENCH_BEFORE_BIN || '';
const RUNS = (process.env.BENCH_RUNS || 'chromium,throttled,native').split(',').map((s) => s.trim()).filter(Boolean);
const CONFIG = {
  seconds: Number(process.env.BENCH_SECONDS) || 6,
  actions: Number(process.env.BENCH_ACTIONS) || 300,
  cycles: Number(process.env.BENCH_CYCLES) || 6,
  off: process.env.BENCH_OFF || '',
  themes: process.env.BENCH_THEMES !== '0',
  themeSeconds: Number(process.env.BENCH_THEME_SECONDS) || 4,
  only: process.env.BENCH_ONLY ? process.env.BENCH_ONLY.split(',').map((x) => x.trim()) : null,
};
const THEMES = ['clasico', 'navidad', 'retro', 'babyshower', 'halloween', 'mexicana'];

// Measured when the work on the frame rate began (issue 12; chromium, native).
const ISSUE = {
  chromium: { idle: '30 / 20', counting: '30 / 20', waiting: '15 / 8', latency: '26–28 / 59–66' },
  native: { idle: '19 / 15', counting: '12 / 8', waiting: '12 / 10', latency: '129–290 / 222–565' },
};

const probeSource = (cfg) => 'globalThis.__fpsConfig = ' + JSON.stringify(cfg) + ';\n' + fs.readFileSync(PROBE, 'utf8');

// "idle frames=… p50=… p5=… ft95=…" → { name, frames, p50, p5, ft95 };
// "begin idle" takes a snapshot of the threads' CPU times of `pids()`, which
// the screen's figures line turns into its busiest threads (rec.cpu).
function parseLine(line, into, pids) {
  const begin = /^begin (\w+)$/.exec(line.trim());
  if (begin) {
    if (pids) into['@' + begin[1]] = threads.snapshot(pids());
    return;
  }
  const m = /^(\w+)((?: \w+=[\d.NaN-]+)*)$/.exec(line.trim());
  if (!m) return;
  const rec = {};
  for (const kv of m[2].trim().split(' ').filter(Boolean)) {
    const [k, v] = kv.split('=');
    rec[k] = Number(v);
  }
  const before = into['@' + m[1]];
  if (before && pids) {
    const after = threads.snapshot(pids());
    rec.cpu = threads.busiest(before, after, 0);
    // the busiest process's CPU time per frame counted (ms)
    const procs = threads.byProcess(rec.cpu);
    if (procs.length && rec.frames > 0) {
      rec.busiest = procs[0].name;
      rec.cpuPerFrame = (procs[0].pct * 10 * (after.at - before.at)) / 1000 / rec.frames;
    }
  }
  delete into['@' + m[1]];
  into[m[1]] = rec;
}

async function chromiumRun(bin, throttle) {
  const { proc, base } = await startServer(bin);
  const browser = await launchBrowser(['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--autoplay-policy=no-user-gesture-required']);
  const out = {};
  try {
    const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
    const panel = await context.newPage();
    await panel.goto(base + '/games/zbl/control.html');
    await panel.waitForFunction(() => window.zblTest);
    const bc = await context.newPage();
    await bc.goto(base + '/games/zbl/broadcast.html');
    await bc.waitForFunction(() => window.zblTest && window.zblTest.B.updates > 0);
    await bc.evaluate(() => document.fonts.ready);
    if (throttle > 1) {
      for (const p of [panel, bc]) {
        const cdp = await context.newCDPSession(p);
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
      }
    }
    const done = new Promise((resolve, reject) => {
      panel.on('console', (msg) => {
        const t = msg.text();
        if (!t.startsWith('velmora-fps: ')) return;
        const line = t.slice('velmora-fps: '.length);
        if (line.startsWith('error')) reject(new Error(line));
        else if (line === 'done') resolve();
        else parseLine(line, out, () => threads.treePids(process.pid));
      });
    });
    // (evaluated, not added as a script tag: the pages allow only their own scripts)
    await bc.evaluate(probeSource(CONFIG));
    await panel.evaluate(probeSource(CONFIG));
    await done;
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
  return out;
}

// The real launcher on a virtual display (scripts/xvfb-run.sh), with the
// probe injected; its lines come back on the launcher's standard output.
async function nativeRun(bin) {
  const out = {};
  await runProbed({
    command: path.join(ROOT, 'scripts', 'xvfb-run.sh'), args: [bin], source: probeSource(CONFIG), tag: 'fps', timeoutMs: 600000,
    onLine: (text, pid) => parseLine(text, out, () => threads.groupPids(pid)),
  });
  return out;
}

const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : '—');
const f2 = (v) => (Number.isFinite(v) ? v.toFixed(2) : '—');
// The trivial page's rate in the same window and run: the mean of its two
// measures, at the run's start and end.
function ceiling(res) {
  const list = [res.trivial, res.trivial_end].filter((r) => r && Number.isFinite(r.p50));
  if (!list.length) return null;
  return { p50: list.reduce((a, r) => a + r.p50, 0) / list.length, p5: Math.min(...list.map((r) => r.p5)) };
}
// "p50 / p5 (ft95 ms) ×ratio50/ratio5" against the trivial page of the same run
const screenOf = (res) => (r) => {
  if (!r) return '—';
  const c = ceiling(res);
  const ratio = c ? ' ×' + f2(r.p50 / c.p50) + '/' + f2(r.p5 / c.p50) : '';
  return f1(r.p50) + ' / ' + f1(r.p5) + ' (' + f1(r.ft95) + ' ms)' + ratio;
};
const latency = (r) => (r ? f1(r.p50) + ' / ' + f1(r.p95) + ' ms (arrives ' + f1(r.arrive50) + ' / ' + f1(r.arrive95) + ')' : '—');

function measure(run, bin) {
  if (run === 'chromium') return chromiumRun(bin, 1);
  if (run === 'throttled') return chromiumRun(bin, 4);
  if (run === 'native') return nativeRun(bin);
  throw new Error('unknown run ' + run);
}

async function main() {
  const results = {};
  const before = {};
  for (const run of RUNS) {
    results[run] = await measure(run, BIN);
    if (BEFORE_BIN) before[run] = await measure(run, BEFORE_BIN);
  }
  if (CONFIG.off) console.log('with the broadcast CSS: ' + CONFIG.off);
  console.log('broadcast at 1920×1080: fps p50 / p5 (frame time p95) ×p50/p5 as shares of the trivial page\'s p50 in');
  console.log('the same window and run (the ceiling column); key → repainted p50 / p95 (of which key → update');
  console.log('arrived in the broadcast p50 / p95)');
  const head = ['', 'trivial page', 'board idle', 'counters running', 'waiting screen', 'key → repainted'];
  const rows = [];
  const row = (name, r) => {
    const sc = screenOf(r);
    const c = ceiling(r);
    return [name, c ? f1(c.p50) + ' / ' + f1(c.p5) : '—', sc(r.idle), sc(r.counting), sc(r.waiting), latency(r.latency)];
  };
  for (const run of RUNS) {
    rows.push(row({ chromium: 'chromium', throttled: 'chromium 4× CPU', native: 'native (Xvfb)' }[run], results[run]));
    if (before[run]) rows.push(row('  before (same run)', before[run]));
    const b = ISSUE[run];
    if (b) rows.push(['  before (issue 12)', '—', b.idle, b.counting, b.waiting, b.latency + ' ms']);
  }
  table(head, rows);
  if (!CONFIG.themes) return;

  // one row per theme screen, one column per run
  const names = RUNS.map((run) => ({ chromium: 'chromium', throttled: 'chromium 4× CPU', native: 'native (Xvfb)' }[run]));
  const screens = [
    ...THEMES.flatMap((id) => [['play_' + id, id + ': board in play'], ['waiting_' + id, id + ': waiting screen']]),
    ['strikes', 'three strikes up to the steal'], ['banner', 'win banner over the board'],
    ['fmclock', 'Fast Money, clock running'], ['final', 'final screen (confetti), stage still'],
    ['winner', 'winner, attract mode, final up'],
    ['attractpost', 'winner, attract mode, final away'],
  ];
  const themeRows = [['trivial page (ceiling)', ...RUNS.map((run) => {
    const c = ceiling(results[run]);
    return c ? f1(c.p50) + ' / ' + f1(c.p5) : '—';
  })]];
  if (BEFORE_BIN) {
    themeRows.push(['  before (same run)', ...RUNS.map((run) => {
      const c = ceiling(before[run]);
      return c ? f1(c.p50) + ' / ' + f1(c.p5) : '—';
    })]);
  }
  for (const [key, label] of screens) {
    if (!RUNS.some((run) => results[run][key] || (BEFORE_BIN && before[run][key]))) continue;
    themeRows.push([label, ...RUNS.map((run) => screenOf(results[run])(results[run][key]))]);
    if (BEFORE_BIN) themeRows.push(['  before (same run)', ...RUNS.map((run) => screenOf(before[run])(before[run][key]))]);
  }
  console.log('');
  console.log('theme screens: fps p50 / p5 (frame time p95) ×p50/p5 of the trivial page\'s p50');
  table(['', ...names], themeRows);

  // where each screen's time went: the busiest threads while it was measured
  console.log('');
  console.log('busiest threads per screen (% of a core; process#n = the n-th process of that name to start), after');
  console.log('the busiest process\'s CPU time per frame');
  const keys = ['trivial', 'idle', 'counting', 'waiting', ...screens.map(([key]) => key)];
  for (const run of RUNS) {
    console.log(names[RUNS.indexOf(run)] + ':');
    for (const key of keys) {
      const r = results[run][key];
      if (!r || !r.cpu) continue;
      const perFrame = Number.isFinite(r.cpuPerFrame) ? r.busiest + ' ' + r.cpuPerFrame.toFixed(0) + ' ms/frame; ' : '';
      console.log('  ' + key.padEnd(20) + perFrame + r.cpu.filter((t) => t.pct >= 3).slice(0, 6).map((t) => t.name + ' ' + t.pct.toFixed(0)).join(', '));
    }
  }
}

function table(head, rows) {
  const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  const line = (cells) => cells.map((c, i) => c.padEnd(widths[i])).join('  ');
  console.log(line(head));
  rows.forEach((r) => console.log(line(r)));
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
