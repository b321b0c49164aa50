'use strict';
// Browser mode under load from clients on the same machine, with sounds in
// its sound folder: a normal request while 16 clients read a 5 MB sound at
// 1 KB/s; 100 and 1,000 connections at once (time to the answer, failures);
// 16 parallel downloads of a 60 MB sound (the server's peak resident memory).
// Prints figures only.
//   VELMORA_BIN=build/velmora node bench/serve-load.bench.js
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const http = require('node:http');
const { startServer, percentile } = require('./lib/browser');

const SLOW = Number(process.env.SLOW || 16);
const GIVE_UP_MS = 30000;

// One GET on a fresh connection: { ms, ok, bytes }.
function get(port, pathName, { readSlowly = false } = {}) {
  return new Promise((resolve) => {
    const start = process.hrtime.bigint();
    let bytes = 0;
    let finished = false;
    const done = (ok) => {
      if (finished) return;
      finished = true;
      resolve({ ms: Number(process.hrtime.bigint() - start) / 1e6, ok, bytes });
    };
    const req = http.get({ host: '127.0.0.1', port, path: pathName, agent: false }, (res) => {
      if (readSlowly) {
        // 1 KB a second, as long as the server keeps sending
        res.pause();
        const timer = setInterval(() => {
          const chunk = res.read(1024);
          if (chunk) bytes += chunk.length;
        }, 1000);
        res.on('close', () => { clearInterval(timer); done(false); });
        return;
      }
      res.on('data', (c) => { bytes += c.length; });
      res.on('end', () => done(res.statusCode === 200));
    });
    req.setTimeout(GIVE_UP_MS, () => req.destroy());
    req.on('error', () => done(false));
  });
}

function peakRss(pid) {
  try {
    return Number(/VmHWM:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]) / 1024;
  } catch (e) {
    return NaN;
  }
}

async function burst(port, n) {
  const all = await Promise.all(Array.from({ length: n }, () => get(port, '/index.html')));
  const times = all.filter((r) => r.ok).map((r) => r.ms);
  return `${n} at once: p50 ${percentile(times, 50).toFixed(0)} ms, p95 ${percentile(times, 95).toFixed(0)} ms, ` +
    `${(((n - times.length) / n) * 100).toFixed(1)} % failed`;
}

async function main() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-bench-load-'));
  const folder = path.join(data, 'com.velmora.launcher', 'sonidos');
  fs.mkdirSync(folder, { recursive: true });
  const sound = (name, mb) => {
    const fd = fs.openSync(path.join(folder, name), 'w');
    fs.ftruncateSync(fd, mb * 1024 * 1024);
    fs.closeSync(fd);
  };
  sound('musica-fondo.wav', 5);
  sound('musica-tema.wav', 60);
  process.env.XDG_DATA_HOME = data;
  const { proc, base } = await startServer();
  const port = Number(new URL(base).port);
  const slow = [];
  try {
    const rss0 = peakRss(proc.pid);
    const quiet = await get(port, '/index.html');
    console.log(`normal request alone: ${quiet.ms.toFixed(1)} ms`);
    console.log(await burst(port, 100));
    console.log(await burst(port, 1000));

    for (let i = 0; i < SLOW; i++) slow.push(get(port, '/games/zbl/sonidos/musica-fondo.wav', { readSlowly: true }));
    await new Promise((r) => setTimeout(r, 1500));
    const held = [];
    for (let i = 0; i < 5; i++) held.push((await get(port, '/index.html')).ms);
    console.log(`normal request while ${SLOW} clients read a 5 MB sound at 1 KB/s: median ${percentile(held, 50).toFixed(0)} ms, max ${Math.max(...held).toFixed(0)} ms`);


    const downloads = await Promise.all(Array.from({ length: 16 }, () => get(port, '/games/zbl/sonidos/musica-tema.wav')));
    const whole = downloads.filter((d) => d.ok && d.bytes === 60 * 1024 * 1024).length;
    console.log(`16 parallel downloads of a 60 MB sound: ${whole} whole, slowest ${Math.max(...downloads.map((d) => d.ms)).toFixed(0)} ms; ` +
      `server peak resident memory ${rss0.toFixed(0)} → ${peakRss(proc.pid).toFixed(0)} MiB`);
  } finally {
    proc.kill('SIGTERM');
    fs.rmSync(data, { recursive: true, force: true });
  }
  // the slow readers end when the server goes
  await Promise.race([Promise.all(slow), new Promise((r) => setTimeout(r, 2000))]);
  process.exit(0);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
