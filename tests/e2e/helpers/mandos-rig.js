'use strict';
// A host of its own for the network-controls tests: `velmora --serve` on a
// free port with its own data folder and the phones' listener bound to
// loopback, the panel's channel to it, and a delaying proxy that stands in
// for a slow phone network (Chromium's network emulation leaves WebSocket
// frames alone). Everything stays on 127.0.0.0/8.
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

const BIN = process.env.VELMORA_BIN || path.join(__dirname, '../../../build/velmora');

// A port that is free now on 127.0.0.1.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

async function startHost() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-mandos-'));
  const proc = spawn(BIN, ['--serve', '--port', '0'], {
    env: { ...process.env, XDG_DATA_HOME: data, VELMORA_MANDOS_BIND: '127.0.0.1' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let log = '';
  proc.stderr.on('data', (d) => { log += d; });
  const base = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the host did not start: ' + out + log)), 15000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(out);
      if (m) { clearTimeout(timer); resolve('http://127.0.0.1:' + m[1]); }
    });
    proc.once('exit', (code) => { clearTimeout(timer); reject(new Error('the host ended: ' + code + ' ' + log)); });
  });
  let seq = 0;
  const host = {
    base,
    pid: proc.pid,
    get log() { return log; },
    // a command of the panel's channel; resolves with its value, rejects with its text
    async call(cmd, args = {}) {
      const res = await fetch(base + '/_mandos', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', 'X-Velmora-Panel': '1' },
        body: JSON.stringify({ cmd, args }),
      });
      const body = await res.json();
      if (!body.ok) throw new Error(body.error);
      return body.value;
    },
    // the events since the last call (waits for the first one up to `ms`)
    async events(ms = 2000) {
      const ctl = new AbortController();
      const timer = setTimeout(() => ctl.abort(), ms);
      try {
        const res = await fetch(base + '/_mandos/events?after=' + seq, { headers: { 'X-Velmora-Panel': '1' }, signal: ctl.signal });
        const body = await res.json();
        seq = body.seq;
        return body.events;
      } catch (e) {
        return [];
      } finally {
        clearTimeout(timer);
      }
    },
    // the first event `match` takes, waiting up to `ms`; the ones before it are gone
    async waitEvent(match, ms = 5000) {
      const until = Date.now() + ms;
      while (Date.now() < until) {
        for (const e of await host.events(Math.max(50, until - Date.now()))) if (match(e)) return e;
      }
      throw new Error('no such event');
    },
    async stop() {
      if (proc.exitCode === null) {
        proc.kill('SIGTERM');
        await new Promise((r) => proc.once('exit', r));
      }
      fs.rmSync(data, { recursive: true, force: true });
    },
  };
  return host;
}

// A proxy on `address` (another loopback address) at the listener's port,
// holding each chunk `delay()` ms in each direction, in order. With `log`,
// each chunk towards the host is noted as { got, sent } (wall-clock ms).
function delayProxy({ address, port, delay, log }) {
  const wait = typeof delay === 'function' ? delay : () => delay;
  // One queue and one timer per direction: timers set apart can fire out of
  // order, and a stream must not.
  const pipe = (from, to, up) => {
    const queue = [];
    let timer = null;
    let ended = false;
    const flush = () => {
      timer = null;
      while (queue.length && queue[0].at <= Date.now()) {
        const { chunk } = queue.shift();
        if (!to.destroyed) to.write(chunk);
      }
      if (queue.length) timer = setTimeout(flush, queue[0].at - Date.now());
      else if (ended) to.destroy();
    };
    from.on('data', (chunk) => {
      const now = Date.now();
      const last = queue.length ? queue[queue.length - 1].at : 0;
      const at = Math.max(last, now + wait());
      if (log && up) log.push({ got: now, sent: at });
      queue.push({ at, chunk });
      if (!timer) timer = setTimeout(flush, at - now);
    });
    from.on('close', () => { ended = true; if (!timer) flush(); });
    from.on('error', () => {});
  };
  const server = net.createServer((client) => {
    const upstream = net.connect({ host: '127.0.0.1', port });
    pipe(client, upstream, true);
    pipe(upstream, client, false);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, address, () => resolve({ close: () => new Promise((r) => server.close(r)) }));
  });
}

// A phone: a context of its own (its own storage) with the buzzer page open.
async function phone(browser, url) {
  const context = await browser.newContext({ viewport: { width: 390, height: 780 }, hasTouch: true, isMobile: true });
  const page = await context.newPage();
  await page.goto(url);
  return { context, page };
}

// The page's press, at a wall-clock moment, as a finger's: the event's own
// time is the moment it was made.
async function pressAt(page, wallMs) {
  await page.evaluate((at) => new Promise((resolve) => {
    setTimeout(() => {
      document.getElementById('buzzer').dispatchEvent(new PointerEvent('pointerdown', { bubbles: true, cancelable: true }));
      resolve();
    }, Math.max(0, at - Date.now()));
  }), wallMs);
}

module.exports = { startHost, delayProxy, phone, pressAt, freePort };
