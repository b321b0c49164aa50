'use strict';
// The phones' listener on loopback: a phone's ping round trip (what its
// clock estimate rests on) alone, beside 60 phones pinging once a second, and
// while another connection floods 10,000 messages a second; the host's CPU
// time for that flood; how long the stop takes with 64 phones and whether
// the port is free right after. Prints figures only.
//   VELMORA_BIN=build/velmora node bench/mandos-listener.bench.js
const fs = require('node:fs');
const net = require('node:net');
const WebSocket = require('ws');
const { percentile } = require('./lib/browser');
const { startHost, freePort } = require('../tests/e2e/helpers/mandos-rig');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A joined buzzer; resolves once welcomed.
function phone(port, code, localAddress) {
  return new Promise((resolve, reject) => {
    const ws = new WebSocket(`ws://127.0.0.1:${port}/ws`, { origin: `http://127.0.0.1:${port}`, localAddress });
    const p = { ws, pongs: new Map(), closed: new Promise((r) => ws.on('close', r)) };
    ws.on('open', () => ws.send(JSON.stringify({ t: 'hello', role: 'buzzer', code })));
    ws.on('message', (raw) => {
      const m = JSON.parse(String(raw));
      if (m.t === 'welcome') resolve(p);
      if (m.t === 'pong' && p.pongs.has(m.c)) p.pongs.get(m.c)(performance.now());
    });
    ws.on('error', reject);
  });
}

// `n` pings, one every `gap` ms: round trips in ms.
async function trips(p, n, gap) {
  const out = [];
  for (let i = 0; i < n; i++) {
    const c = 2e6 + i;
    const sent = performance.now();
    const got = new Promise((r) => p.pongs.set(c, r));
    p.ws.send(JSON.stringify({ t: 'ping', c }));
    const back = await Promise.race([got, sleep(2000).then(() => NaN)]);
    p.pongs.delete(c);
    if (!Number.isNaN(back)) out.push(back - sent);
    await sleep(gap);
  }
  return out;
}

function cpuMs(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const ticks = Number(fields[11]) + Number(fields[12]);
  return (ticks * 1000) / 100;
}

const fmt = (list) => `p50 ${percentile(list, 50).toFixed(2)} ms, p95 ${percentile(list, 95).toFixed(2)} ms, p99 ${percentile(list, 99).toFixed(2)} ms (${list.length} answered)`;

(async () => {
  const host = await startHost();
  try {
    const port = await freePort();
    const { code } = await host.call('mandos_start', { port });
    const probe = await phone(port, code);
    console.log('round trip, one phone:            ' + fmt(await trips(probe, 100, 30)));

    const crowd = [];
    for (let i = 0; i < 60; i++) crowd.push(await phone(port, code, `127.0.2.${1 + Math.floor(i / 8)}`));
    const pinging = crowd.map((p, i) => setInterval(() => p.ws.send(JSON.stringify({ t: 'ping', c: i })), 1000));
    console.log('round trip, beside 60 phones:     ' + fmt(await trips(probe, 100, 30)));

    const flood = await phone(port, code, '127.0.3.1');
    const before = cpuMs(host.pid);
    const t0 = performance.now();
    let sent = 0;
    const flooding = (async () => {
      while (flood.ws.readyState === WebSocket.OPEN && performance.now() - t0 < 1000) {
        for (let i = 0; i < 100; i++) flood.ws.send(JSON.stringify({ t: 'ping', c: i }));
        sent += 100;
        await sleep(10);
      }
    })();
    const during = await trips(probe, 30, 30);
    await flooding;
    const floodCpu = cpuMs(host.pid) - before;
    console.log(`round trip, during a flood:       ${fmt(during)}`);
    console.log(`flood: ${sent} messages sent in ${(performance.now() - t0).toFixed(0)} ms, connection ${flood.ws.readyState === WebSocket.OPEN ? 'still open' : 'closed by the host'}; host CPU over the flood and the pings: ${floodCpu.toFixed(0)} ms`);
    pinging.forEach(clearInterval);

    const closes = [...crowd, probe].map((p) => p.closed);
    const stopStart = performance.now();
    await host.call('mandos_stop');
    const stopMs = performance.now() - stopStart;
    const codes = await Promise.all(closes);
    const free = await new Promise((resolve) => {
      const s = net.createServer();
      s.once('error', () => resolve(false));
      s.listen(port, '127.0.0.1', () => s.close(() => resolve(true)));
    });
    console.log(`stop with ${closes.length} phones: ${stopMs.toFixed(1)} ms, close codes ${[...new Set(codes)].join(', ')}, port free right after: ${free}`);
  } finally {
    await host.stop();
  }
})();
