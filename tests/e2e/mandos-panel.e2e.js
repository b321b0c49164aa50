'use strict';
// The panel's side of the network controls, against a stand-in for the
// host's loopback channel (/_mandos and its events, served by page.route):
// the settings, the "Mandos" card, remote commands run as the panel's keys,
// the remotes' mirror, buzzer keys and gamepad buttons, the messages to the
// broadcast. Nothing leaves the browser.
const { test, expect } = require('@playwright/test');
const { openPanel, openPeer, expectToast } = require('./helpers/panel-helpers');

const CONFIG = { teamNames: ['Leones', 'Tigres'], mandos: true };

// A matrix of QR size (25 × 25): finder squares in three corners, the rest
// a fixed scatter. Enough for the pages, which only draw what they get.
function matrix(size = 25) {
  const rows = [];
  for (let y = 0; y < size; y++) {
    let r = '';
    for (let x = 0; x < size; x++) {
      const finder = (fx, fy) => {
        const dx = x - fx;
        const dy = y - fy;
        if (dx < 0 || dy < 0 || dx > 6 || dy > 6) return null;
        const ring = Math.max(Math.abs(dx - 3), Math.abs(dy - 3));
        return ring === 3 || ring <= 1;
      };
      const f = finder(0, 0) ?? finder(size - 7, 0) ?? finder(0, size - 7);
      r += (f ?? ((x * 7 + y * 13 + x * y) % 5 < 2)) ? '1' : '0';
    }
    rows.push(r);
  }
  return { size, rows };
}

const INFO = {
  url: 'http://192.168.1.40:8790/#ACDE', address: 'http://192.168.1.40:8790/', remoteUrl: 'http://192.168.1.40:8790/mando#KM7TRXW4ACDEF9HJ', code: 'ACDE',
  secret: 'KM7TRXW4ACDEF9HJ', port: 8790, qr: matrix(25), remoteQr: matrix(29),
};

// The host's channel stood in: every command is recorded (with its headers)
// and answered; events are served to the page's long poll from a queue.
async function standInHost(page, { fail = null } = {}) {
  const host = { calls: [], polls: [], events: [], fail, waiting: [] };
  await page.route((url) => url.pathname === '/_mandos', async (route) => {
    const req = route.request();
    const body = JSON.parse(req.postData() || '{}');
    host.calls.push({ ...body, method: req.method(), panel: req.headers()['x-velmora-panel'] });
    if (body.cmd === 'mandos_start' && host.fail) return route.fulfill({ json: { ok: false, error: host.fail } });
    return route.fulfill({ json: { ok: true, value: body.cmd === 'mandos_start' ? INFO : null } });
  });
  await page.route((url) => url.pathname === '/_mandos/events', async (route) => {
    const after = Number(new URL(route.request().url()).searchParams.get('after'));
    host.polls.push({ after, panel: route.request().headers()['x-velmora-panel'] });
    // as the host does: a number past its own is answered at once with its own
    if (after > host.events.length) return route.fulfill({ json: { seq: host.events.length, events: [] } });
    const ready = () => host.events.filter((e) => e.seq > after);
    if (!ready().length) await new Promise((resolve) => { host.waiting.push(resolve); setTimeout(resolve, 400); });
    const list = ready();
    const seq = list.length ? list[list.length - 1].seq : after;
    return route.fulfill({ json: { seq, events: list.map((e) => e.ev) } }).catch(() => {});
  });
  host.emit = (ev) => {
    host.events.push({ seq: host.events.length + 1, ev });
    host.waiting.splice(0).forEach((fn) => fn());
  };
  host.cmds = (name) => host.calls.filter((c) => c.cmd === name);
  return host;
}

async function openWith(page, { config = CONFIG, fail, state } = {}) {
  const host = await standInHost(page, { fail });
  const opened = await openPanel(page, { config, state });
  // started: the panel has asked the host's event number and polls from it
  if (config.mandos && !fail) await expect.poll(() => host.polls.filter((p) => p.after <= host.events.length).length).toBeGreaterThan(0);
  return { host, ...opened };
}

const game = (page) => page.evaluate(() => JSON.stringify(window.zblTest.panel.state()));
const lastMirror = (host) => host.cmds('mandos_mirror').at(-1).args.data;

test('the setting starts the listener on its port; the card shows the addresses, the QR and the secret', async ({ page }) => {
  const { host, errors } = await openWith(page, { config: { teamNames: ['Leones', 'Tigres'] } });
  await expect(page.locator('#mandosCard')).toBeHidden();
  expect(host.calls).toEqual([]);

  await page.click('#btnSettings');
  await page.check('#setMandos');
  // a bad port: said, the dialog stays with what was typed
  for (const bad of ['80', '70000', '']) {
    await page.fill('#setMandosPort', bad);
    await page.evaluate(() => { window.__toasts.length = 0; });
    await page.click('#setSave');
    await expectToast(page, 'El puerto debe ser un número del 1024 al 65535');
    await expect(page.locator('#settingsDlg')).toBeVisible();
    await expect(page.locator('#setMandos')).toBeChecked();
  }
  expect(host.calls).toEqual([]);
  await page.fill('#setMandosPort', '8790');
  await page.click('#setSave');
  await expect(page.locator('#settingsDlg')).toBeHidden();

  const card = page.locator('#mandosCard');
  await expect(card).toBeVisible();
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');
  await expect(page.locator('#mandosUrl')).toHaveText('http://192.168.1.40:8790/');
  await expect(page.locator('#mandosSecret')).toHaveText('KM7TRXW4ACDEF9HJ');
  await expect(page.locator('#mandosRemoteQr')).toBeVisible();
  await expect(page.locator('#mandosState')).toHaveText('activos');
  await expect(page.locator('#btnBuzzReset')).toBeEnabled();
  const start = host.cmds('mandos_start');
  expect(start).toEqual([{ cmd: 'mandos_start', args: { port: 8790 }, method: 'POST', panel: '1' }]);
  // the QR's modules: the first row of the matrix, drawn dark where it is 1, with a white quiet zone
  const px = await page.evaluate(() => {
    const c = document.getElementById('mandosRemoteQr');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const scale = c.width / (29 + 8);
    const at = (mx, my) => d[(Math.floor((my + 4.5) * scale) * c.width + Math.floor((mx + 4.5) * scale)) * 4];
    return { corner: d[0], row: Array.from({ length: 29 }, (_, x) => (at(x, 0) < 128 ? '1' : '0')).join('') };
  });
  expect(px).toEqual({ corner: 255, row: INFO.remoteQr.rows[0] });
  // the buzzers are told the teams with the theme's colours; the poll carries the panel's header
  await expect.poll(() => host.cmds('mandos_teams').length).toBe(1);
  expect(host.cmds('mandos_teams')[0].args).toEqual({
    teams: { A: { name: 'Leones', color: '#ff4357' }, B: { name: 'Tigres', color: '#33a6ff' } },
  });
  await expect.poll(() => host.polls.length).toBeGreaterThan(0);
  expect(host.polls.every((p) => p.panel === '1')).toBe(true);
  await page.screenshot({ path: 'test-results/mandos/panel-card.png' });

  // a new team name or theme reaches the buzzers once
  await page.fill('#nameB', 'Águilas');
  await page.locator('#nameB').blur();
  await page.selectOption('#themeSel', 'mexicana');
  await expect.poll(() => host.cmds('mandos_teams').length).toBe(3);
  expect(host.cmds('mandos_teams')[2].args.teams.B).toEqual({ name: 'Águilas', color: '#e2231a' });

  // another port: started again there (the host stops the old listener itself)
  await page.click('#btnSettings');
  await page.fill('#setMandosPort', '8795');
  await page.click('#setSave');
  await expect.poll(() => host.cmds('mandos_start').map((c) => c.args.port)).toEqual([8790, 8795]);
  expect(host.cmds('mandos_stop')).toEqual([]);
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');

  // off: stopped, the card goes, the polling ends
  await page.click('#btnSettings');
  await page.uncheck('#setMandos');
  await page.click('#setSave');
  await expect(card).toBeHidden();
  await expect.poll(() => host.cmds('mandos_stop').length).toBe(1);
  const polls = host.polls.length;
  await page.waitForTimeout(900);
  expect(host.polls.length).toBeLessThanOrEqual(polls + 1);
  expect(errors).toEqual([]);
});

test('a listener that cannot start, or stops, is said as the panel says errors; the game runs as before', async ({ page }) => {
  const text = 'No se pudo abrir la conexión para mandos: el puerto 8780 ya está en uso';
  const { host } = await openWith(page, { fail: text });
  await expectToast(page, text);
  await expect(page.locator('#mandosError')).toHaveText(text);
  await expect(page.locator('#btnBuzzReset')).toBeDisabled();
  // not tried again at every redraw
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  expect(await page.evaluate(() => window.zblTest.panel.state().round)).toBe(1);
  expect(host.cmds('mandos_start')).toHaveLength(1);
  // tried again when asked
  await page.click('#mandosRetry');
  await expect.poll(() => host.cmds('mandos_start').length).toBe(2);
  await expect(page.locator('#mandosRetry')).toBeVisible();
  await page.locator('#mandosCard').screenshot({ path: 'test-results/mandos/card-error.png' });
  // another port is another try; it starts
  host.fail = null;
  await page.click('#btnSettings');
  await page.fill('#setMandosPort', '8791');
  await page.click('#setSave');
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');
  await expect(page.locator('#mandosError')).toBeHidden();
  await expect(page.locator('#mandosRetry')).toBeHidden();
  // the host says it stopped on its own
  await page.evaluate(() => { window.__toasts.length = 0; });
  host.emit({ type: 'stopped', reason: 'la red se cayó' });
  await expectToast(page, 'No se pudo abrir la conexión para mandos: la red se cayó');
  await expect(page.locator('#mandosCode')).toHaveText('');
  await expect(page.locator('#btnBuzzReset')).toBeDisabled();
});

test('the card lists the phones; moving and removing one asks the host', async ({ page }) => {
  const { host } = await openWith(page);
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');
  await expect(page.locator('#mandosPhones')).toContainText('Ningún teléfono conectado');
  host.emit({
    type: 'phones', phones: [
      { id: 'p1', role: 'buzzer', team: 'A', name: 'Ana', delay: 31.6 },
      { id: 'p2', role: 'buzzer', team: null, name: '<b>Luis</b>', delay: null },
      { id: 'r1', role: 'remote', team: null, name: '', delay: 12 },
    ],
  });
  const row = (id) => page.locator(`.md-phone[data-phone="${id}"]`);
  await expect(row('p1')).toContainText('Ana');
  await expect(row('p1').locator('.md-team')).toHaveText('Leones');
  await expect(row('p1').locator('.md-delay')).toHaveText('32 ms');
  await expect(row('p2').locator('.md-who')).toHaveText('<b>Luis</b>');
  await expect(row('p2').locator('.md-team')).toHaveText('sin equipo');
  await expect(row('r1').locator('.md-who')).toHaveText('Mando');
  await expect(page.locator('.md-count')).toHaveText('2 pulsador(es) · 1 mando(s)');
  await expect(row('p1').locator('[data-move="A"]')).toBeDisabled();
  await row('p1').locator('[data-move="B"]').click();
  await row('p2').locator('.md-remove').click();
  await expect.poll(() => host.cmds('mandos_move').length + host.cmds('mandos_remove').length).toBe(2);
  expect(host.cmds('mandos_move')[0].args).toEqual({ phone: 'p1', team: 'B' });
  expect(host.cmds('mandos_remove')[0].args).toEqual({ phone: 'p2' });
  await page.locator('#mandosCard').screenshot({ path: 'test-results/mandos/card-phones.png' });
});

test('a judged buzz: the result with the order and gaps, the cue, the banner; reset by key, button and new round', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  const { host } = await openWith(page);
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');
  // the round's start opens the buzzers
  await page.keyboard.press('Enter');
  await expect.poll(() => host.cmds('mandos_reset').length).toBe(1);
  host.emit({ type: 'locked', team: 'B' });
  await expect(page.locator('#mandosResult')).toHaveText('…');
  host.emit({
    type: 'judged', first: 'B', gap: 183.2, order: [
      { phone: 'p2', team: 'B', name: 'Luis', at: 1000, gap: 0 },
      { phone: 'p3', team: 'B', name: '', at: 1040, gap: 40 },
      { phone: 'p1', team: 'A', name: 'Ana', at: 1183, gap: 183.2 },
    ],
  });
  await expect(page.locator('#mandosResult')).toHaveText('Tigres primero por 0.183 s');
  await expect(page.locator('#mandosOrder li')).toHaveText(['Tigres · Luis', 'Tigres+0.040 s', 'Leones · Ana+0.183 s']);
  expect(await page.evaluate(() => window.__rec.calls.filter((c) => c.op === 'play').map((c) => c.cue))).toContain('pulsador');
  await expect.poll(() => peer.evaluate(() => window.__got.filter((m) => m.type === 'buzz').map((m) => m.payload)))
    .toContainEqual({ on: true, team: 'B', text: 'TIGRES PRIMERO · 0.183 s', color: '#33a6ff' });
  // the buzz changed nothing of the game
  expect(await page.evaluate(() => window.zblTest.panel.state().control)).toBe(null);
  await expect.poll(() => lastMirror(host).buzz).toBe('Tigres primero por 0.183 s');
  await page.locator('#mandosCard').screenshot({ path: 'test-results/mandos/card-result.png' });

  // only one team pressed: no gap
  host.emit({ type: 'judged', first: 'A', gap: null, order: [{ phone: 'p1', team: 'A', name: 'Ana', at: 5, gap: 0 }] });
  await expect(page.locator('#mandosResult')).toHaveText('Leones primero');

  await page.keyboard.press('KeyP');
  await expect.poll(() => host.cmds('mandos_reset').length).toBe(2);
  await expect(page.locator('#mandosResult')).toHaveText('Pulsadores abiertos');
  await expect(page.locator('#mandosOrder li')).toHaveCount(0);
  await page.click('#btnBuzzReset');
  await expect.poll(() => host.cmds('mandos_reset').length).toBe(3);
  // a new round opens them again by itself (after a round is won)
  await page.evaluate(() => {
    const P = window.zblTest.panel;
    P.act('play', 'A');
    for (let n = 1; n <= 8; n++) P.act('reveal', n);
  });
  await page.keyboard.press('Enter');
  await expect.poll(() => page.evaluate(() => window.zblTest.panel.state().round)).toBe(2);
  await expect.poll(() => host.cmds('mandos_reset').length).toBe(4);
  // the help lists the key
  await page.keyboard.press('F1');
  await expect(page.locator('#helpKeys')).toContainText('Reiniciar pulsadores');
});

test('a remote command runs the same row as the key: the same result and the same undo', async ({ page, browser }) => {
  // the same steps by keys on one panel and by commands on another
  const steps = [['Enter', { action: 'next' }], ['KeyA', { action: 'control', team: 'A' }], ['Digit2', { action: 'reveal', n: 2 }],
    ['KeyX', { action: 'strike' }], ['KeyW', { action: 'waiting' }], ['Backspace', { action: 'undo' }]];
  const byKeys = await browser.newPage();
  await openWith(byKeys);
  await expect(byKeys.locator('#mandosCode')).toHaveText('ACDE');
  const { host } = await openWith(page);
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');
  const strip = (json) => { const s = JSON.parse(json); delete s.log; return s; };
  for (const [key, cmd] of steps) {
    await byKeys.keyboard.press(key);
    host.emit({ type: 'command', ...cmd });
    await expect.poll(async () => strip(await game(page)), { message: key }).toEqual(strip(await game(byKeys)));
  }
  await byKeys.close();

  // the mirror: fields and enabled commands of the state on screen
  // (the newest record goes out within a tenth of a second)
  await expect.poll(() => lastMirror(host).strikes).toBe(1);
  const m = lastMirror(host);
  expect(Object.keys(m).sort()).toEqual(['answers', 'buzz', 'control', 'enabled', 'main', 'phase', 'question', 'round',
    'strikes', 'teams', 'waiting'].sort());
  expect(m.teams).toEqual({ A: { name: 'Leones', color: '#ff4357', score: 0 }, B: { name: 'Tigres', color: '#33a6ff', score: 0 } });
  expect(m.answers[1]).toEqual({ n: 2, text: expect.any(String), points: expect.any(Number), revealed: true });
  expect(m.control).toBe('A');
  expect(m.enabled.reveal[1]).toBe(false);
  expect(m.enabled.reveal[0]).toBe(true);
  expect(m.enabled.undo).toBe(true);
  expect(m.enabled.reset).toBe(true);

  // a disabled control does nothing (an answer already shown, one the round has not)
  let before = await game(page);
  host.emit({ type: 'command', action: 'reveal', n: 2 });
  host.emit({ type: 'command', action: 'reveal', n: 8 });
  host.emit({ type: 'command', action: 'explode' });
  await page.waitForTimeout(600);
  expect(await game(page)).toBe(before);
  // nor anything while a dialog is open
  await page.click('#btnSettings');
  host.emit({ type: 'command', action: 'reveal', n: 1 });
  await page.waitForTimeout(600);
  expect(await game(page)).toBe(before);
  await page.click('#setCancel');
  host.emit({ type: 'command', action: 'reveal', n: 1 });
  await expect.poll(async () => JSON.parse(await game(page)).q.answers[0].shown).toBe(true);
  // the reset command is the reset key
  const resets = host.cmds('mandos_reset').length;
  host.emit({ type: 'command', action: 'reset' });
  await expect.poll(() => host.cmds('mandos_reset').length).toBe(resets + 1);

  // a burst of commits reaches the remotes at most about ten times a second, the last one last
  before = host.cmds('mandos_mirror').length;
  const t0 = Date.now();
  await page.evaluate(async () => {
    const P = window.zblTest.panel;
    for (let i = 0; i < 30; i++) {
      P.act('setWaiting', i % 2 === 0);
      await new Promise((r) => setTimeout(r, 20));
    }
  });
  await page.waitForTimeout(300);
  const sent = host.cmds('mandos_mirror').length - before;
  const secs = (Date.now() - t0) / 1000;
  expect(sent).toBeLessThanOrEqual(Math.ceil(secs * 10) + 1);
  expect(sent).toBeGreaterThan(1);
  expect(lastMirror(host).waiting).toBe(false);
});

test('buzzer keys and gamepad buttons press for their team, before the game keys; the settings capture them', async ({ page }) => {
  await page.addInitScript(() => {
    // one gamepad whose buttons the test holds down
    window.__pad = { index: 0, id: 'test pad', buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    navigator.getGamepads = () => [window.__pad];
  });
  const { host } = await openWith(page);
  await expect(page.locator('#mandosCode')).toHaveText('ACDE');

  await page.click('#btnSettings');
  // a panel key is taken with a warning; Esc gives up a capture
  await page.click('#setBuzzKeyACap');
  await page.keyboard.press('KeyX');
  await expect(page.locator('#setBuzzKeyA')).toHaveValue('KeyX');
  await expect(page.locator('#setBuzzNote')).toHaveText('Esa tecla ya la usa el panel');
  await page.click('#setBuzzKeyACap');
  await page.keyboard.press('Escape');
  await expect(page.locator('#settingsDlg')).toBeVisible();
  await expect(page.locator('#setBuzzKeyA')).toHaveValue('KeyX');
  await page.click('#setBuzzKeyACap');
  await page.keyboard.press('KeyZ');
  await expect(page.locator('#setBuzzKeyA')).toHaveValue('KeyZ');
  await expect(page.locator('#setBuzzNote')).not.toHaveText('Esa tecla ya la usa el panel');
  await page.click('#setBuzzKeyBCap');
  await page.keyboard.press('KeyZ');
  await page.click('#setSave');
  await expectToast(page, 'Los pulsadores A y B no pueden usar la misma tecla');
  await page.click('#setBuzzKeyBCap');
  await page.keyboard.press('Numpad3');
  // a gamepad button: one already held is let go first
  await page.evaluate(() => { window.__pad.buttons[1].pressed = true; });
  await page.click('#setBuzzPadBCap');
  await page.waitForTimeout(100);
  await page.evaluate(() => { window.__pad.buttons[1].pressed = false; window.__pad.buttons[5].pressed = true; });
  await expect(page.locator('#setBuzzPadB')).toHaveValue('5');
  await page.evaluate(() => { window.__pad.buttons[5].pressed = false; });
  await page.locator('#settingsDlg .dlg').screenshot({ path: 'test-results/mandos/settings.png' });
  await page.click('#setSave');
  await expect(page.locator('#settingsDlg')).toBeHidden();
  const cfg = await page.evaluate(() => JSON.parse(localStorage.getItem('zbl.config')));
  expect([cfg.buzzKeyA, cfg.buzzKeyB, cfg.buzzPadA, cfg.buzzPadB]).toEqual(['KeyZ', 'Numpad3', null, 5]);

  await page.keyboard.press('Enter');
  const before = await game(page);
  await page.keyboard.down('KeyZ');
  await page.keyboard.down('KeyZ'); // a repeat
  await page.keyboard.up('KeyZ');
  await page.keyboard.press('Numpad3');
  await page.evaluate(() => { window.__pad.buttons[5].pressed = true; });
  await expect.poll(() => host.cmds('mandos_press').map((c) => c.args.team)).toEqual(['A', 'B', 'B']);
  await page.evaluate(() => { window.__pad.buttons[5].pressed = false; });
  await page.waitForTimeout(100);
  await page.evaluate(() => { window.__pad.buttons[5].pressed = true; });
  await expect.poll(() => host.cmds('mandos_press').length).toBe(4);
  // Numpad3 would have revealed answer 3: the buzzer's key is read first
  expect(await game(page)).toBe(before);
});

test('in the launcher the adapter goes through the bridge: its commands, its rejections, its event; no request', async ({ page }) => {
  const requests = [];
  page.on('request', (r) => { if (r.url().includes('/_mandos')) requests.push(r.url()); });
  await page.goto('/games/zbl/control.html');
  const r = await page.evaluate(async () => {
    const { host } = await import('/games/zbl/host.js');
    const calls = [];
    const listeners = {};
    let refuse = null;
    globalThis.velmora = {
      invoke: (name, args) => {
        calls.push([name, args]);
        return refuse ? Promise.reject(new Error(refuse)) : Promise.resolve(name === 'mandos_start' ? { code: 'ACDE' } : null);
      },
      listen: (name, fn) => { (listeners[name] = listeners[name] || []).push(fn); return () => {}; },
    };
    const heard = [];
    const stop = host.mandos.onEvent((ev) => heard.push(ev.type));
    const info = await host.mandos.start('8790');
    await host.mandos.teams({ A: { name: 'Leones', color: '#ff4357' } });
    await host.mandos.mirror({ round: 1 });
    await host.mandos.reset();
    await host.mandos.move('p7', 'B');
    await host.mandos.remove('p7');
    await host.mandos.press('A');
    await host.mandos.stop();
    (listeners.mandos || []).forEach((fn) => fn({ type: 'phones', phones: [] }));
    stop();
    (listeners.mandos || []).forEach((fn) => fn({ type: 'locked' }));
    const texts = [];
    for (const why of ['el puerto 8790 ya está en uso', 'No se pudo abrir la conexión para mandos: puerto no válido']) {
      refuse = why;
      texts.push(await host.mandos.start(8790).then(() => 'started', (e) => e.message));
    }
    refuse = 'Ese teléfono ya no está conectado';
    texts.push(await host.mandos.move('p1', 'A').then(() => 'moved', (e) => e.message));
    delete globalThis.velmora;
    return { info, calls, heard, texts };
  });
  expect(r.info).toEqual({ code: 'ACDE' });
  expect(r.calls.slice(0, 8)).toEqual([
    ['mandos_start', { port: 8790 }], ['mandos_teams', { teams: { A: { name: 'Leones', color: '#ff4357' } } }],
    ['mandos_mirror', { data: { round: 1 } }], ['mandos_reset', {}], ['mandos_move', { phone: 'p7', team: 'B' }],
    ['mandos_remove', { phone: 'p7' }], ['mandos_press', { team: 'A' }], ['mandos_stop', {}],
  ]);
  expect(r.heard).toEqual(['phones']);
  expect(r.texts).toEqual([
    'No se pudo abrir la conexión para mandos: el puerto 8790 ya está en uso',
    'No se pudo abrir la conexión para mandos: puerto no válido',
    'Ese teléfono ya no está conectado',
  ]);
  expect(requests).toEqual([]);
});
