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
// before the broadcast was redrawn for the compositor.
//
//   BENCH_RUNS=chromium,throttled,native   which runs (default: all three)
//   BENCH_SECONDS=6 BENCH_ACTIONS=300      length of each screen, key presses
//   BENCH_THEMES=0 BENCH_THEME_SECONDS=4   skip the theme screens; their length
//   BENCH_OFF='#led { display: none }'     CSS added to the broadcast (to
//                                          weigh one layer at a time)
//   BENCH_BEFORE_BIN=path                  also measure that build, each run
//                                          right after the same run of ours
// Needs VELMORA_BIN (default build/velmora), CHROMIUM_PATH for chromium.
const fs = require('node:fs');
const path = require('node:path');
const { startServer, launchBrowser } = require('./lib/browser');
const { runProbed } = require('./lib/launcher');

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
};
const THEMES = ['clasico', 'navidad', 'retro', 'babyshower', 'halloween', 'mexicana'];

// Measured when the work on the frame rate began (issue 12; chromium, native).
const ISSUE = {
  chromium: { idle: '30 / 20', counting: '30 / 20', waiting: '15 / 8', latency: '26–28 / 59–66' },
  native: { idle: '19 / 15', counting: '12 / 8', waiting: '12 / 10', latency: '129–290 / 222–565' },
};

const probeSource = (cfg) => 'globalThis.__fpsConfig = ' + JSON.stringify(cfg) + ';\n' + fs.readFileSync(PROBE, 'utf8');

// "idle frames=… p50=… p5=… ft95=…" → { name, frames, p50, p5, ft95 }
function parseLine(line, into) {
  const m = /^(\w+)((?: \w+=[\d.NaN-]+)*)$/.exec(line.trim());
  if (!m) return;
  const rec = {};
  for (const kv of m[2].trim().split(' ').filter(Boolean)) {
    const [k, v] = kv.split('=');
    rec[k] = Number(v);
  }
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
        else parseLine(line, out);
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
    onLine: (text) => parseLine(text, out),
  });
  return out;
}

const f1 = (v) => (Number.isFinite(v) ? v.toFixed(1) : '—');
const screen = (r) => (r ? f1(r.p50) + ' / ' + f1(r.p5) + ' (' + f1(r.ft95) + ' ms)' : '—');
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
  console.log('broadcast at 1920×1080: fps p50 / p5 (frame time p95); key → repainted p50 / p95 (of which key →');
  console.log('update arrived in the broadcast p50 / p95)');
  const head = ['', 'board idle', 'counters running', 'waiting screen', 'key → repainted'];
  const rows = [];
  const row = (name, r) => [name, screen(r.idle), screen(r.counting), screen(r.waiting), latency(r.latency)];
  for (const run of RUNS) {
    rows.push(row({ chromium: 'chromium', throttled: 'chromium 4× CPU', native: 'native (Xvfb)' }[run], results[run]));
    if (before[run]) rows.push(row('  before (same run)', before[run]));
    const b = ISSUE[run];
    if (b) rows.push(['  before (issue 12)', b.idle, b.counting, b.waiting, b.latency + ' ms']);
  }
  table(head, rows);
  if (!CONFIG.themes) return;

  // one row per theme screen, one column per run
  const names = RUNS.map((run) => ({ chromium: 'chromium', throttled: 'chromium 4× CPU', native: 'native (Xvfb)' }[run]));
  const screens = [
    ...THEMES.flatMap((id) => [['play_' + id, id + ': board in play'], ['waiting_' + id, id + ': waiting screen']]),
    ['strikes', 'three strikes up to the steal'], ['winner', 'winner, attract mode, final up'],
    ['attractpost', 'winner, attract mode, final away'],
  ];
  const themeRows = [];
  for (const [key, label] of screens) {
    themeRows.push([label, ...RUNS.map((run) => screen(results[run][key]))]);
    if (BEFORE_BIN) themeRows.push(['  before (same run)', ...RUNS.map((run) => screen(before[run][key]))]);
  }
  console.log('');
  console.log('theme screens: fps p50 / p5 (frame time p95)');
  table(['', ...names], themeRows);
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
