'use strict';
// Browser mode against clients on the same machine: how long a normal page
// request takes while 20 connections send their request headers one byte a
// second, and the time per small file on one kept-alive connection. Prints
// figures only.
const net = require('node:net');
const http = require('node:http');
const { startServer, percentile } = require('./lib/browser');

const SLOW = Number(process.env.SLOW || 20);
const ROUNDS = Number(process.env.ROUNDS || 20);
const GIVE_UP_MS = 30000;

// A connection that never finishes its headers: one byte a second.
function slowClient(port) {
  const socket = net.connect(port, '127.0.0.1');
  socket.on('error', () => {});
  socket.on('connect', () => {
    socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Lento: `);
    socket.timer = setInterval(() => socket.write('a'), 1000);
  });
  socket.on('close', () => clearInterval(socket.timer));
  return socket;
}

// One GET; resolves with its time in ms, or Infinity when it got no answer.
function timedGet(port, path, agent) {
  return new Promise((resolve) => {
    const start = process.hrtime.bigint();
    const done = (ok) => resolve(ok ? Number(process.hrtime.bigint() - start) / 1e6 : Infinity);
    const req = http.get({ host: '127.0.0.1', port, path, agent }, (res) => {
      res.resume();
      res.on('end', () => done(res.statusCode === 200));
    });
    req.setTimeout(GIVE_UP_MS, () => { req.destroy(); });
    req.on('error', () => done(false));
  });
}

async function series(port, path, agent, n) {
  const times = [];
  for (let i = 0; i < n; ++i) times.push(await timedGet(port, path, agent));
  return times;
}

const fmt = (ms) => (Number.isFinite(ms) ? ms.toFixed(2) + ' ms' : `no answer in ${GIVE_UP_MS / 1000} s`);

async function main() {
  const { proc, base } = await startServer();
  const port = Number(new URL(base).port);
  try {
    const fresh = { agent: false };
    const quiet = await series(port, '/index.html', fresh.agent, ROUNDS);
    console.log(`normal request, nothing else going on: median ${fmt(percentile(quiet, 50))}, max ${fmt(Math.max(...quiet))}`);

    const slow = [];
    for (let i = 0; i < SLOW; ++i) slow.push(slowClient(port));
    await Promise.all(slow.map((s) => new Promise((r) => s.once('connect', r))));
    await new Promise((r) => setTimeout(r, 1500));
    const held = await series(port, '/index.html', fresh.agent, ROUNDS);
    const open = slow.filter((s) => !s.destroyed).length;
    console.log(`normal request while ${SLOW} slow-header connections are held: median ${fmt(percentile(held, 50))}, ` +
      `p95 ${fmt(percentile(held, 95))}, max ${fmt(Math.max(...held))} (${open} slow ones still open)`);
    for (const s of slow) s.destroy();

    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    await timedGet(port, '/catalogue.js', agent);
    const kept = await series(port, '/catalogue.js', agent, 50);
    agent.destroy();
    console.log(`small file on one kept-alive connection: median ${fmt(percentile(kept, 50))}, p95 ${fmt(percentile(kept, 95))}`);
  } finally {
    proc.kill('SIGTERM');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
