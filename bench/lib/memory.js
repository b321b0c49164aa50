'use strict';
// Shared plumbing of the memory benchmarks: the process tree under a pid,
// each process's RSS and PSS (from /proc/<pid>/smaps_rollup), the launcher
// run with the memory probe, the bare web-view program, and printing.
const fs = require('node:fs');
const path = require('node:path');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const { runProbed } = require('./launcher');

const ROOT = path.join(__dirname, '..', '..');
const PROBE = path.join(__dirname, 'memory-probe.js');
const BIN = process.env.VELMORA_BIN || path.join(ROOT, 'build', 'velmora');

// Runs the calling script again on a virtual display when there is none.
function needDisplay(script) {
  if (process.env.DISPLAY) return false;
  const r = spawnSync(path.join(ROOT, 'scripts', 'xvfb-run.sh'),
    [process.execPath, script, ...process.argv.slice(2)], { stdio: 'inherit' });
  process.exit(r.status === null ? 1 : r.status);
  return true;
}

function children() {
  const kids = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!kids.has(ppid)) kids.set(ppid, []);
      kids.get(ppid).push(Number(name));
    } catch { /* gone */ }
  }
  return kids;
}

function tree(pid) {
  const kids = children();
  const out = [];
  const walk = (p) => {
    out.push(p);
    (kids.get(p) || []).forEach(walk);
  };
  walk(pid);
  return out;
}

const kib = (text, key) => {
  const m = new RegExp('^' + key + ':\\s+(\\d+) kB', 'm').exec(text);
  return m ? Number(m[1]) : 0;
};

// One process: { pid, name, rss, pss, anon, file, shmem } in KiB.
function processMemory(pid) {
  try {
    const name = fs.readFileSync('/proc/' + pid + '/comm', 'utf8').trim();
    const status = fs.readFileSync('/proc/' + pid + '/status', 'utf8');
    const roll = fs.readFileSync('/proc/' + pid + '/smaps_rollup', 'utf8');
    return {
      pid, name, rss: kib(status, 'VmRSS'), pss: kib(roll, 'Pss'),
      anon: kib(roll, 'Pss_Anon'), file: kib(roll, 'Pss_File'), shmem: kib(roll, 'Pss_Shmem'),
    };
  } catch {
    return null;
  }
}

// The tree under pid, without the helpers that are not ours to count
// (the xvfb-run wrapper, the display, the window manager, dbus).
const FOREIGN = /^(xvfb-run|Xvfb|openbox|dbus-daemon|dbus-run-session|bash|sh|sleep|xprop)$/;
function snapshot(pid) {
  return tree(pid).map(processMemory).filter((p) => p && !FOREIGN.test(p.name) && p.rss > 0);
}

const mib = (k) => (k / 1024).toFixed(0);

// Names the web processes of a snapshot in the order they were made.
function label(procs, webNames) {
  let web = 0;
  const root = procs.length ? procs[0].pid : 0;
  return procs.slice().sort((a, b) => a.pid - b.pid).map((p) => {
    let role = p.name;
    if (p.pid === root) role = 'host';
    else if (/^WebKitNetwork/.test(p.name)) role = 'network';
    else if (/^WebKitWebProc/.test(p.name)) role = 'web: ' + (webNames[web++] || '?');
    return Object.assign({ role }, p);
  });
}

function total(procs) {
  return procs.reduce((t, p) => ({ rss: t.rss + p.rss, pss: t.pss + p.pss, n: t.n + 1 }), { rss: 0, pss: 0, n: 0 });
}

function printSnapshot(title, procs) {
  const t = total(procs);
  console.log(title + ': ' + t.n + ' processes, RSS ' + mib(t.rss) + ' MiB, PSS ' + mib(t.pss) + ' MiB');
  for (const p of procs) {
    console.log('    ' + (p.role || p.name).padEnd(22) + ' RSS ' + mib(p.rss).padStart(5) + '  PSS ' + mib(p.pss).padStart(5) +
      '  (anon ' + mib(p.anon) + ', file ' + mib(p.file) + ', shmem ' + mib(p.shmem) + ') MiB');
  }
  return t;
}

// The launcher with the probe; onPhase(name, pid) is awaited at each
// "mem <phase>" line (the page holds still meanwhile). Resolves at "done".
function runLauncher(bin, config, onPhase, timeoutMs = 3600000) {
  // config.panelJs is written as a function (the pages' policy forbids eval)
  const panel = config.panelJs ? 'globalThis.__memPanel = function (zblTest, P) {\n' + config.panelJs + '\n};\n' : '';
  const source = 'globalThis.__memConfig = ' + JSON.stringify(config) + ';\n' + panel + fs.readFileSync(PROBE, 'utf8');
  return runProbed({ command: bin, source, tag: 'mem', timeoutMs, onLine: onPhase });
}

// Builds the bare GTK + WebKitGTK program once; returns its path.
function bareProgram(dir) {
  const out = path.join(dir, 'bare-webview');
  const flags = execFileSync('pkg-config', ['--cflags', '--libs', 'gtk+-3.0', 'webkit2gtk-4.1'], { encoding: 'utf8' }).trim().split(/\s+/);
  execFileSync('cc', ['-O2', '-o', out, path.join(__dirname, 'bare-webview.c'), ...flags]);
  return out;
}

// Runs the bare program (mode library or game) until its pages loaded and
// settled; returns its snapshot.
function runBare(program, mode, settleMs) {
  const proc = spawn(program, [mode], { detached: true, stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('bare web view never ready')), 30000);
    proc.stdout.on('data', (chunk) => {
      if (!String(chunk).includes('ready')) return;
      clearTimeout(timer);
      setTimeout(() => {
        const snap = snapshot(proc.pid);
        try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* gone */ }
        setTimeout(() => resolve(snap), 500);
      }, settleMs);
    });
  });
}

// The newest chromium started by this process (Playwright's browser).
function chromiumRoot() {
  const kids = children().get(process.pid) || [];
  const ours = kids.filter((p) => {
    try { return /chrom/.test(fs.readFileSync('/proc/' + p + '/comm', 'utf8')); } catch { return false; }
  });
  return Math.max(...ours);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = { ROOT, BIN, PROBE, needDisplay, snapshot, label, total, printSnapshot, runLauncher, bareProgram, runBare, chromiumRoot, mib, sleep };
