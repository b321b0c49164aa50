'use strict';
// Key on the panel → change on the broadcast's screen, in the launcher's
// native windows under Xvfb, measured on the X screen itself: a small X
// client (bench/lib/pixel-change.c) watches answer 2's card on the full-
// screen broadcast while the panel reveals and undoes it at announced
// moments; then the same window with a trivial page whose one rectangle
// flips colour at each key, the reference. Prints p50 / p95 of both and
// their ratio.
//   node bench/key-latency.bench.js          (KEYS=60 per series)
//   VELMORA_BIN=path                         the build to measure
//   BENCH_OFF='.hot-in { filter: none }'     CSS added to the broadcast
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { runProbed } = require('./lib/launcher');
const { percentile } = require('./lib/browser');

const ROOT = path.join(__dirname, '..');
const BIN = process.env.VELMORA_BIN || path.join(ROOT, 'build', 'velmora');
const KEYS = Number(process.env.KEYS || 60);

// Inside the virtual display (the watcher must see the launcher's screen).
if (!process.argv.includes('--inner')) {
  const run = spawn(path.join(ROOT, 'scripts', 'xvfb-run.sh'), [process.execPath, __filename, '--inner'], { stdio: 'inherit' });
  run.on('exit', (code) => process.exit(code === null ? 1 : code));
} else {
  main().catch((e) => { console.error(e); process.exit(1); });
}

function buildWatcher() {
  const out = path.join(os.tmpdir(), 'velmora-pixel-change');
  execFileSync('cc', ['-O2', '-o', out, path.join(__dirname, 'lib', 'pixel-change.c'), '-lX11']);
  return out;
}

async function main() {
  const watcherBin = buildWatcher();
  const probe = 'globalThis.__latConfig = ' + JSON.stringify({ keys: KEYS, off: process.env.BENCH_OFF || '' }) + ';\n' +
    fs.readFileSync(path.join(ROOT, 'host', 'tests', 'functional', 'key_latency.js'), 'utf8');
  let watcher = null;
  const changes = new Map(); // announced moment → when the screen changed
  const keys = { game: [], trivial: [] };
  const arrivals = []; // [state arrived, next frame began, update done] in the broadcast
  let lines = '';
  await runProbed({
    command: BIN, source: probe, tag: 'lat', timeoutMs: 300000,
    onLine(text) {
      const [what, ...rest] = text.split(' ');
      if (what === 'rect') {
        // CSS pixels of the full-screen broadcast → the screen's
        const screenWidth = Number(/dimensions:\s+(\d+)x/.exec(execFileSync('xdpyinfo', { encoding: 'utf8' }))[1]);
        const [x, y, w, h, vw] = rest.map(Number);
        const k = screenWidth / vw;
        // a margin inside the card: its edge glows
        const rect = [x + w * 0.1, y + h * 0.15, w * 0.8, h * 0.7].map((v) => String(Math.round(v * k)));
        watcher = spawn(watcherBin, rect, { stdio: ['pipe', 'pipe', 'inherit'] });
        watcher.stdout.on('data', (d) => {
          lines += d;
          let nl;
          while ((nl = lines.indexOf('\n')) >= 0) {
            const [kind, at, seen] = lines.slice(0, nl).split(' ');
            lines = lines.slice(nl + 1);
            changes.set(Math.round(Number(at)), kind === 'changed' ? Number(seen) : NaN);
          }
        });
      } else if (what === 'series') {
        const [, t0, period, n] = rest.map(Number);
        for (let i = 0; i < n; i++) watcher.stdin.write('at ' + (t0 + i * period) + '\n');
      } else if (what === 'arrived') {
        arrivals.push(rest.map(Number));
      } else if (what === 'key') {
        const [name, i, at] = rest;
        keys[name].push({ i: Number(i), at: Number(at) });
      }
    },
  });
  await new Promise((r) => setTimeout(r, 1500));
  if (watcher) watcher.kill();
  // each key against the change seen after its announced moment (the key
  // itself is pressed within a millisecond of it; its own stamp is used)
  const series = (name) => {
    const out = [];
    let missed = 0;
    for (const k of keys[name]) {
      const announced = [...changes.keys()].find((t) => Math.abs(t - k.at) <= 3);
      const seen = announced === undefined ? NaN : changes.get(announced);
      if (Number.isFinite(seen)) out.push(seen - k.at); else missed++;
    }
    return { list: out, missed };
  };
  const game = series('game');
  // of the game's keys: key → state arrived → frame began
  const arrive = [];
  const frame = [];
  const ran = [];
  for (const k of keys.game) {
    const a = arrivals.find(([got]) => got >= k.at && got < k.at + 600);
    if (a) { arrive.push(a[0] - k.at); frame.push(a[1] - k.at); ran.push(a[2] - k.at); }
  }
  const trivial = series('trivial');
  const f = (v) => (Number.isFinite(v) ? v.toFixed(1) : '—');
  const row = (label, s) => `${label.padEnd(28)} ${f(percentile(s.list, 50)).padStart(6)} ${f(percentile(s.list, 95)).padStart(6)} ${f(Math.max(...s.list)).padStart(6)}   n=${s.list.length} missed=${s.missed}`;
  console.log('key on the panel → broadcast changed on the X screen (ms): p50 p95 max');
  console.log(row('answer 2 revealed / undone', game));
  console.log(row('  of which: state arrived', { list: arrive, missed: keys.game.length - arrive.length }));
  console.log(row('  of which: its update ran', { list: ran, missed: keys.game.length - ran.length }));
  console.log(row('  of which: next frame began', { list: frame, missed: keys.game.length - frame.length }));
  console.log(row('trivial page, colour flip', trivial));
  const r = (p) => percentile(game.list, p) / percentile(trivial.list, p);
  console.log(`ratio to the trivial page: p50 ${f(r(50))}×, p95 ${f(r(95))}×`);
}
