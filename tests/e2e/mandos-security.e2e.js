'use strict';
// The phones' listener against what a hostile network may send it: wrong
// codes, the remote's secret on a buzzer, foreign pages, floods, oversized
// messages, crowds of connections, other paths and host commands. Each is
// refused, and the hub still judges a proper press afterwards. Everything
// talks to 127.0.0.0/8 only.
const { test, expect } = require('@playwright/test');
const net = require('node:net');
const WebSocket = require('ws');
const { startHost, freePort } = require('./helpers/mandos-rig');

test.describe.configure({ mode: 'serial' });

const TEAMS = { A: { name: 'Leones', color: '#e0413a' }, B: { name: 'Tigres', color: '#2f7fe0' } };
let host;
let port;
let started;
// Every panel record, as the panel's long poll gets them.
let seen = [];
let polling = false;

async function pollLoop() {
  let seq = 0;
  while (polling) {
    try {
      const res = await fetch(host.base + '/_mandos/events?after=' + seq, { headers: { 'X-Velmora-Panel': '1' } });
      const body = await res.json();
      seq = body.seq;
      seen.push(...body.events);
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

async function waitRecord(match, ms = 5000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const found = seen.find(match);
    if (found) return found;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error('no such record');
}

test.beforeAll(async () => {
  host = await startHost();
  port = await freePort();
  started = await host.call('mandos_start', { port });
  await host.call('mandos_teams', { teams: TEAMS });
  polling = true;
  pollLoop();
});
test.afterAll(async () => {
  polling = false;
  if (host) await host.stop();
});

// A WebSocket to the listener: its messages, and how it ended.
function connect({ origin = `http://127.0.0.1:${port}`, localAddress, headers, path = '/ws' } = {}) {
  // origin null: none sent
  const ws = new WebSocket(`ws://127.0.0.1:${port}${path}`, { ...(origin === null ? {} : { origin }), localAddress, headers });
  const conn = { ws, messages: [], status: null };
  conn.opened = new Promise((resolve) => {
    ws.on('open', () => resolve(true));
    ws.on('unexpected-response', (req, res) => { conn.status = res.statusCode; resolve(false); });
    ws.on('error', () => resolve(false));
  });
  conn.closed = new Promise((resolve) => ws.on('close', (code) => resolve(code)));
  ws.on('message', (data) => { try { conn.messages.push(JSON.parse(String(data))); } catch { conn.messages.push({ raw: String(data) }); } });
  conn.send = (msg) => ws.send(typeof msg === 'string' ? msg : JSON.stringify(msg));
  conn.next = async (type, ms = 3000) => {
    const until = Date.now() + ms;
    while (Date.now() < until) {
      const m = conn.messages.find((x) => x.t === type);
      if (m) return m;
      await new Promise((r) => setTimeout(r, 10));
    }
    throw new Error('no ' + type);
  };
  return conn;
}

async function buzzer(team, opts) {
  const c = connect(opts);
  expect(await c.opened).toBe(true);
  c.send({ t: 'hello', role: 'buzzer', code: started.code });
  c.welcome = await c.next('welcome');
  c.send({ t: 'team', team });
  return c;
}

// The show unaffected: a proper phone's press is still judged.
async function judgesAProperPress() {
  await host.call('mandos_reset');
  const a = await buzzer('A');
  seen = [];
  a.send({ t: 'press', p: 1e9, o: 0, d: 10 });
  const judged = await waitRecord((e) => e.type === 'judged');
  expect(judged.first).toBe('A');
  expect(judged.order[0].phone).toBe(a.welcome.id);
  await expect.poll(() => a.messages.filter((m) => m.t === 'state').map((m) => m.state).pop()).toBe('first');
  a.ws.close();
  await a.closed;
}

// One raw HTTP request (no client normalises the path): status and headers.
function rawRequest(head) {
  return new Promise((resolve, reject) => {
    const s = net.connect({ host: '127.0.0.1', port }, () => s.write(head));
    let data = '';
    s.on('data', (d) => { data += d; });
    s.on('close', () => resolve(data));
    s.on('error', reject);
    setTimeout(() => { s.destroy(); resolve(data); }, 3000);
  });
}
const get = (path, extra = '') => rawRequest(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n${extra}Connection: close\r\n\r\n`);
const statusOf = (text) => Number((/^HTTP\/1\.1 (\d+)/.exec(text) || [])[1]);

test('wrong or missing join codes and the secret on a buzzer are refused, and the show goes on', async () => {
  const hellos = [
    { t: 'hello', role: 'buzzer', code: 'ZZZZ' },
    { t: 'hello', role: 'buzzer' },
    { t: 'hello', role: 'buzzer', code: started.secret },
    { t: 'hello', role: 'remote', secret: started.code },
    { t: 'hello', role: 'remote' },
  ];
  for (const hello of hellos) {
    const c = connect({ localAddress: '127.0.0.2' });
    expect(await c.opened).toBe(true);
    c.send(hello);
    expect(await c.closed).toBe(1008);
    expect(c.messages).toEqual([{ t: 'error', text: 'Código incorrecto' }]);
  }
  // the remote's own secret is let in, and a buzzer's messages are not a remote's
  const remote = connect();
  expect(await remote.opened).toBe(true);
  remote.send({ t: 'hello', role: 'remote', secret: started.secret });
  expect((await remote.next('welcome')).role).toBe('remote');
  remote.ws.close();
  // more than ten wrong a minute from one address: even the right code is refused there
  for (let i = 0; i < 6; i++) {
    const c = connect({ localAddress: '127.0.0.2' });
    await c.opened;
    c.send({ t: 'hello', role: 'buzzer', code: 'ZZZZ' });
    await c.closed;
  }
  const blocked = connect({ localAddress: '127.0.0.2' });
  await blocked.opened;
  blocked.send({ t: 'hello', role: 'buzzer', code: started.code });
  expect(await blocked.closed).toBe(1008);
  expect(blocked.messages).toEqual([{ t: 'error', text: 'Código incorrecto' }]);
  expect(host.log).not.toContain(started.code);
  expect(host.log).not.toContain(started.secret);
  await judgesAProperPress();
});

test('foreign pages, other hosts and other paths cannot open the socket', async () => {
  const cases = [
    [{ origin: 'http://evil.example' }, 403],
    [{ origin: `http://localhost:${port + 1}` }, 403],
    [{ origin: null }, 403],
    [{ origin: 'http://evil.example:' + port, headers: { Host: 'evil.example:' + port } }, 403],
    [{ origin: 'null' }, 403],
    [{ path: '/socket' }, 404],
    [{ path: '/ws/../ws2' }, 404],
  ];
  for (const [opts, status] of cases) {
    const c = connect(opts);
    expect(await c.opened, JSON.stringify(opts)).toBe(false);
    expect(c.status, JSON.stringify(opts)).toBe(status);
  }
  await judgesAProperPress();
});

test('a flood of 10,000 messages a second is dropped, logged at a pace and its connection closed', async () => {
  const flood = await buzzer('B');
  await flood.next('state');
  const before = flood.messages.length;
  const logBefore = host.log.length;
  const t0 = Date.now();
  for (let batch = 0; batch < 10 && flood.ws.readyState === WebSocket.OPEN; batch++) {
    for (let i = 0; i < 1000; i++) flood.send({ t: 'ping', c: i });
    await new Promise((r) => setTimeout(r, Math.max(0, t0 + (batch + 1) * 100 - Date.now())));
  }
  // 1006 when the close frame is lost to the reset of a socket with unread data
  expect([1006, 1008]).toContain(await flood.closed);
  const pongs = flood.messages.slice(before).filter((m) => m.t === 'pong').length;
  // the bucket: 80 at once, 40 a second after that
  expect(pongs).toBeGreaterThan(0);
  expect(pongs).toBeLessThanOrEqual(80 + 40 * Math.ceil((Date.now() - t0) / 1000));
  const lines = host.log.slice(logBefore).split('\n').filter((l) => l.includes('demasiados mensajes'));
  expect(lines.length).toBeGreaterThan(0);
  expect(lines.length).toBeLessThanOrEqual(Math.ceil((Date.now() - t0) / 1000) + 1);
  await judgesAProperPress();
});

test('oversized and binary messages are dropped; one past 8 KiB closes its connection', async () => {
  const c = await buzzer('A');
  await c.next('state');
  c.send(JSON.stringify({ t: 'ping', c: 1, pad: 'x'.repeat(600) }));
  c.ws.send(Buffer.from([1, 2, 3, 4]));
  c.send({ t: 'ping', c: 2 });
  const pong = await c.next('pong');
  expect(pong.c).toBe(2);
  expect(c.messages.filter((m) => m.t === 'pong')).toHaveLength(1);
  c.send(JSON.stringify({ t: 'ping', c: 3, pad: 'x'.repeat(9000) }));
  expect(await c.closed).toBe(1009);
  expect(host.log).toContain('mensaje demasiado grande descartado');
  expect(host.log).toContain('mensaje binario descartado');
  await judgesAProperPress();
});

test('200 connections: 8 from one address, 64 in all, the rest refused with 503', async () => {
  const fromOne = [];
  for (let i = 0; i < 20; i++) fromOne.push(connect());
  const oneOpened = await Promise.all(fromOne.map((c) => c.opened));
  expect(oneOpened.filter(Boolean)).toHaveLength(8);
  expect(fromOne.filter((c) => c.status === 503)).toHaveLength(12);
  for (const c of fromOne) c.ws.terminate();
  // the listener has seen them go
  await expect.poll(async () => {
    const probe = connect();
    const ok = await probe.opened;
    probe.ws.terminate();
    return ok;
  }).toBe(true);
  await new Promise((r) => setTimeout(r, 300));

  const crowd = [];
  for (let i = 0; i < 200; i++) crowd.push(connect({ localAddress: `127.0.1.${10 + Math.floor(i / 8)}` }));
  const opened = await Promise.all(crowd.map((c) => c.opened));
  expect(opened.filter(Boolean)).toHaveLength(64);
  expect(crowd.filter((c) => c.status === 503)).toHaveLength(136);
  for (const c of crowd) c.ws.terminate();
  // once they have gone, phones get in again
  await expect.poll(async () => {
    const c = connect();
    const ok = await c.opened;
    c.ws.terminate();
    return ok;
  }).toBe(true);
  await judgesAProperPress();
});

test('no other store path and no host command is reachable from the network', async () => {
  const page = await get('/');
  expect(statusOf(page)).toBe(200);
  expect(page).toMatch(/content-security-policy: default-src 'self'; connect-src 'self' ws: ; img-src 'self' data:/i);
  expect(page).toMatch(/cache-control: no-store/i);
  expect(page).toMatch(/x-content-type-options: nosniff/i);
  expect(statusOf(await get('/mando'))).toBe(200);
  for (const path of ['/games/zbl/control.html', '/index.html', '/../index.html', '/%2e%2e/index.html',
    '/%2e%2e%2fgames/zbl/control.html', '/games/zbl/mandos/pulsador.html', '/pulsador.html', '/mando.html',
    '/_mandos', '/_mandos/events?after=0', '/mandos_start', '/open_game?id=zbl', '/ws', '/clock.js/']) {
    expect(statusOf(await get(path)), path).toBe(404);
  }
  const command = JSON.stringify({ cmd: 'mandos_stop', args: {} });
  const post = await rawRequest(`POST /_mandos HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nX-Velmora-Panel: 1\r\nContent-Type: application/json\r\nContent-Length: ${command.length}\r\nConnection: close\r\n\r\n${command}`);
  expect(statusOf(post)).toBe(405);
  const rebound = await rawRequest(`GET / HTTP/1.1\r\nHost: evil.example:${port}\r\nConnection: close\r\n\r\n`);
  expect(statusOf(rebound)).toBe(403);

  // a joined phone's messages name no command either
  const c = await buzzer('A');
  await c.next('state');
  seen = [];
  for (const msg of [{ t: 'invoke', name: 'open_game', args: { id: 'zbl' } }, { t: 'mandos_stop' },
    { t: 'command', action: 'next' }, { t: 'window', op: 'close' }]) c.send(msg);
  c.send({ t: 'ping', c: 9 });
  await c.next('pong');
  expect(seen.filter((e) => e.type === 'command')).toEqual([]);
  c.ws.close();

  // the panel's channel on the loopback server: its header, and its commands only
  const refusals = [
    [{}, { cmd: 'mandos_reset' }, 403],
    [{ 'X-Velmora-Panel': '1' }, { cmd: 'open_game', args: { id: 'zbl' } }, 200, 'Comando desconocido'],
    [{ 'X-Velmora-Panel': '1' }, { cmd: 'save_game', args: {} }, 200, 'Comando desconocido'],
  ];
  for (const [headers, body, status, error] of refusals) {
    const res = await fetch(host.base + '/_mandos', { method: 'POST', headers: { 'Content-Type': 'application/json', ...headers }, body: JSON.stringify(body) });
    expect(res.status).toBe(status);
    expect(res.headers.get('access-control-allow-origin')).toBeNull();
    const reply = await res.json();
    expect(reply.ok).toBe(false);
    if (error) expect(reply.error).toBe(error);
  }
  const preflight = await fetch(host.base + '/_mandos', { method: 'OPTIONS', headers: { Origin: 'http://evil.example', 'Access-Control-Request-Method': 'POST', 'Access-Control-Request-Headers': 'x-velmora-panel' } });
  expect(preflight.ok).toBe(false);
  expect(preflight.headers.get('access-control-allow-origin')).toBeNull();
  const noHeader = await fetch(host.base + '/_mandos/events?after=0');
  expect(noHeader.status).toBe(403);
  await judgesAProperPress();
});

test('the phone pages run under their policy without a violation', async ({ browser }) => {
  for (const url of [`http://127.0.0.1:${port}/#${started.code}`, `http://127.0.0.1:${port}/mando#${started.secret}`]) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.addInitScript(() => {
      window.violations = [];
      document.addEventListener('securitypolicyviolation', (e) => window.violations.push(e.violatedDirective + ' ' + e.blockedURI));
    });
    const failed = [];
    page.on('requestfailed', (r) => failed.push(r.url()));
    page.on('response', (r) => { if (r.status() >= 400) failed.push(r.status() + ' ' + r.url()); });
    await page.goto(url);
    await page.waitForTimeout(500);
    expect(await page.evaluate(() => window.violations), url).toEqual([]);
    expect(failed.filter((u) => !u.endsWith('/favicon.ico')), url).toEqual([]);
    await context.close();
  }
});

test('stopping tells every phone 1001 and frees the port at once; a new start has a new code', async () => {
  const c = await buzzer('A');
  await c.next('state');
  await host.call('mandos_stop');
  expect(await c.closed).toBe(1001);
  await new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(port, '127.0.0.1', () => s.close(resolve));
  });
  const again = await host.call('mandos_start', { port });
  expect(again.code).not.toBe(started.code);
  expect(again.secret).not.toBe(started.secret);
  expect(again.url).toBe(`http://127.0.0.1:${port}/#${again.code}`);
  expect(again.remoteUrl).toBe(`http://127.0.0.1:${port}/mando#${again.secret}`);
  expect(again.qr.rows).toHaveLength(again.qr.size);
  started = again;
  // a port in use is said
  await expect(host.call('mandos_start', { port: host.base.split(':').pop() * 1 })).rejects.toThrow(/^No se pudo abrir la conexión para mandos: el puerto \d+ ya está en uso$/);
  await expect(host.call('mandos_start', { port: 80.5 })).rejects.toThrow('No se pudo abrir la conexión para mandos: puerto no válido');
  started = await host.call('mandos_start', { port });
  await judgesAProperPress();
});

test('the listener stops when the browser panel stops asking for its records', async () => {
  test.setTimeout(40_000);
  polling = false;
  await new Promise((r) => setTimeout(r, 5500)); // the last poll's hold ends
  const c = await buzzer('A');
  expect(await c.closed).toBe(1001);
  // the line may come a moment after the phones are closed
  await expect.poll(() => host.log).toContain('el panel dejó de escuchar');
  const refused = connect();
  expect(await refused.opened).toBe(false);
});
