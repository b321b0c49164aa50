'use strict';
// Memory of the whole process tree, per process (RSS and PSS, from
// /proc/<pid>/smaps_rollup), under a virtual display:
//   launcher  the library alone; then library + panel + full-screen
//             broadcast on the waiting screen, after a round, at the main
//             game's end (final screen, confetti), in Fast Money with the
//             clock running, and after a whole game with Fast Money won
//             (final screen, confetti)
//   bare      a tiny GTK 3 + WebKitGTK 4.1 program built here
//             (bench/lib/bare-webview.c): the same windows, trivial pages,
//             painted as the launcher paints (composited where it composites)
//   chromium  Debian's chromium (a window, no GPU) with the same pages and
//             the same walk through the show, served by browser mode
// Prints figures only.
//
//   BENCH_RUNS=launcher,bare,chromium    which runs (default: all)
//   BENCH_OFF='#led { display: none }'   CSS added to the broadcast
//   BENCH_PANEL_JS='zblTest.sound.setEnabled("sfx", false)'  run in the panel first
//   BENCH_SHORT=1                        stop after the round
//   BENCH_GAME=0                         the launcher's library only
//   BENCH_HOLD=5000                      ms each phase holds still
// Needs VELMORA_BIN (default build/velmora), CHROMIUM_PATH for chromium.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const M = require('./lib/memory');

if (M.needDisplay(__filename)) return;

const RUNS = (process.env.BENCH_RUNS || 'launcher,bare,chromium').split(',').map((s) => s.trim()).filter(Boolean);
const HOLD = Number(process.env.BENCH_HOLD) || 5000;
const CONFIG = { hold: HOLD, off: process.env.BENCH_OFF || '', panelJs: process.env.BENCH_PANEL_JS || '', short: !!process.env.BENCH_SHORT };
const SETTLE = Math.round(HOLD * 0.6);
const WEB = { library: ['library'], game: ['library', 'panel', 'broadcast'] };
// panel and broadcast in one web process
const SHARED = ['library', 'panel + broadcast'];

async function launcherRuns() {
  const out = {};
  const measure = (names) => async (phase, pid) => {
    await M.sleep(SETTLE);
    const procs = M.snapshot(pid);
    const webs = procs.filter((p) => /^WebKitWebProc/.test(p.name)).length;
    out[phase] = M.label(procs, names.length === 3 && webs === 2 ? SHARED : names);
  };
  await M.runLauncher(M.BIN, Object.assign({ mode: 'library' }, CONFIG), measure(WEB.library));
  if (process.env.BENCH_GAME === '0') return out;
  await M.runLauncher(M.BIN, Object.assign({ mode: 'game' }, CONFIG), async (phase, pid) => {
    if (phase !== 'library') await measure(WEB.game)(phase, pid);
  });
  return out;
}

async function bareRuns() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-bare-'));
  try {
    const program = M.bareProgram(dir);
    return {
      library: M.label(await M.runBare(program, 'library', 3000), WEB.library),
      game: M.label(await M.runBare(program, 'game', 3000), WEB.game),
    };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function chromiumRuns() {
  const { chromium } = require('@playwright/test');
  const { startServer } = require('./lib/browser');
  const out = {};
  const source = (cfg) => 'globalThis.__memConfig = ' + JSON.stringify(cfg) + ';\n' + fs.readFileSync(M.PROBE, 'utf8');
  for (const mode of ['library', 'game']) {
    const { proc, base } = await startServer(M.BIN);
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', headless: false,
      args: ['--disable-gpu', '--no-first-run', '--autoplay-policy=no-user-gesture-required'],
    });
    // chromium's own tree: the children of this process that are not ours
    const pid = M.chromiumRoot();
    try {
      const context = await browser.newContext({ viewport: { width: 1180, height: 760 } });
      const phases = [];
      let waiter = null;
      const listen = (page) => page.on('console', (msg) => {
        const t = msg.text();
        if (!t.startsWith('velmora-mem: ')) return;
        phases.push(t.slice('velmora-mem: '.length));
        if (waiter) waiter();
      });
      const next = async () => {
        while (!phases.length) await new Promise((r) => { waiter = r; });
        return phases.shift();
      };
      const lib = await context.newPage();
      listen(lib);
      await lib.goto(base + '/index.html');
      await lib.evaluate(source(Object.assign({ mode }, CONFIG)));
      await next();
      await M.sleep(SETTLE);
      out.library = out.library || M.snapshot(pid);
      if (mode === 'library') continue;
      const panel = await context.newPage();
      await panel.setViewportSize({ width: 1400, height: 900 });
      listen(panel);
      await panel.goto(base + '/games/zbl/control.html');
      const bc = await context.newPage();
      await bc.setViewportSize({ width: 1920, height: 1080 });
      await bc.goto(base + '/games/zbl/broadcast.html');
      await bc.waitForFunction(() => window.zblTest && window.zblTest.B.updates > 0);
      await bc.evaluate(source(Object.assign({ mode }, CONFIG)));
      await panel.evaluate(source(Object.assign({ mode }, CONFIG)));
      for (;;) {
        const phase = await next();
        if (phase === 'done') break;
        if (phase.startsWith('error')) throw new Error(phase);
        await M.sleep(SETTLE);
        out[phase] = M.snapshot(pid);
      }
    } finally {
      await browser.close();
      proc.kill('SIGINT');
    }
  }
  return out;
}

async function main() {
  if (CONFIG.off) console.log('with the broadcast CSS: ' + CONFIG.off);
  const totals = {};
  const runs = { launcher: launcherRuns, bare: bareRuns, chromium: chromiumRuns };
  for (const run of RUNS) {
    const phases = await runs[run]();
    totals[run] = {};
    for (const [phase, procs] of Object.entries(phases)) totals[run][phase] = M.printSnapshot(run + ', ' + phase, procs);
  }
  const cell = (t) => (t ? M.mib(t.pss) + ' MiB (' + t.n + ')' : '—');
  const L = totals.launcher || {};
  const B = totals.bare || {};
  const C = totals.chromium || {};
  console.log('\nPSS of the whole tree (processes)      launcher        bare web view   chromium        launcher / bare  launcher / chromium');
  const row = (name, l, b, c) => console.log(name.padEnd(39) + cell(l).padEnd(16) + cell(b).padEnd(16) + cell(c).padEnd(16) +
    (l && b ? (l.pss / b.pss).toFixed(2) : '—').padEnd(17) + (l && c ? (l.pss / c.pss).toFixed(2) : '—'));
  row('library only', L.library, B.library, C.library);
  row('library + panel + broadcast, waiting', L.waiting, B.game, C.waiting);
  row('library + panel + broadcast, round', L.round, B.game, C.round);
  for (const phase of ['game over', 'fm', 'final']) {
    if (L[phase] || C[phase]) row('library + panel + broadcast, ' + phase, L[phase], B.game, C[phase]);
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
