// The panel's side of the phones ("Mandos en red"): starts and stops the
// host's listener as the setting and the panel say, draws the "Mandos" card
// (addresses, the remote's QR and secret, the phones, the last result),
// sends the remotes their mirror and the buzzers the teams, runs the
// remotes' commands through the controls table, and turns USB buzzer keys and
// gamepad buttons into presses. The broadcast is sent the join address and
// code (never the remote's secret) and the banner of each result.
import { bannerText, createMirrorSender, judgedOf, mirrorOf, orderLines, resultText, runCommand, teamsOf } from './mandos.js';
import { host } from '../host.js';
import { qrDraw } from '../broadcast/qr.js';
import { typingIn } from './keys.js';

const FAILED = 'No se pudo abrir la conexión para mandos: ';
const QR_PX = 180;
const MIRROR_GAP_MS = 100;

const errorText = (err) => (err && typeof err.message === 'string' ? err.message : String(err));
const isTeam = (t) => t === 'A' || t === 'B';
// The buzzers' address as typed: the host's own, or its link without the code.
const addressOf = (info) => String(typeof info.address === 'string' && info.address ? info.address : info.url || '').replace(/#.*$/, '');
const prefixed = (t) => (String(t).startsWith(FAILED) ? String(t) : FAILED + String(t));

function make(doc, tag, cls, text) {
  const e = doc.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// P: the panel's operations (state, cfg, toast, on and the controls table's
// share); send(type, payload): the window link; play(cue): the sound;
// busy(): a dialog or question is open on the panel.
export function createMandos(doc, P, { send, play, busy }) {
  const win = doc.defaultView;
  const $ = (id) => doc.getElementById(id);
  const el = {};
  ['mandosCard', 'mandosState', 'mandosError', 'mandosRetry', 'mandosUrl', 'mandosCode', 'mandosRemoteQr', 'mandosRemoteUrl',
    'mandosSecret', 'mandosPhones', 'mandosResult', 'mandosOrder'].forEach((id) => { el[id] = $(id); });

  let running = null; // { port, info } while the host listens
  let starting = false;
  let stopping = Promise.resolve(); // the last stop asked of the host
  let failedPort = null; // the port that last failed: not tried again until the setting changes
  let phones = [];
  let judged = null;
  let locked = false;
  let teamsJson = '';
  let frame = 0;
  const padDown = new Map();

  const mirror = createMirrorSender((data) => {
    if (running) host.mandos.mirror(data).catch(() => {});
  }, { now: () => Date.now(), later: (fn, ms) => setTimeout(fn, ms), cancel: (id) => clearTimeout(id) }, MIRROR_GAP_MS);

  const cfg = () => P.cfg();
  const wanted = () => cfg().mandos === true;
  const buzzText = () => resultText(P.state(), judged);

  // --- the broadcast ---------------------------------------------------------
  function sendJoin() {
    const info = running && running.info;
    if (!info) {
      send('mandos', { on: false });
      return;
    }
    send('mandos', { on: true, url: addressOf(info), code: String(info.code || ''), qr: info.qr || null });
  }

  function sendBanner() {
    if (!judged) {
      send('buzz', { on: false });
      return;
    }
    const team = judged.first;
    send('buzz', { on: true, team, text: bannerText(P.state(), judged), color: teamsOf(P.state())[team].color });
  }

  // --- the card ----------------------------------------------------------------
  function drawPhones() {
    const list = el.mandosPhones;
    list.textContent = '';
    const buzzers = phones.filter((p) => p.role === 'buzzer');
    const remotes = phones.filter((p) => p.role === 'remote');
    const head = buzzers.length + ' pulsador(es) · ' + remotes.length + ' mando(s)';
    list.append(make(doc, 'div', 'md-count', phones.length ? head : 'Ningún teléfono conectado'));
    const names = teamsOf(P.state());
    phones.forEach((p) => {
      const row = make(doc, 'div', 'md-phone');
      row.dataset.phone = p.id;
      const who = p.role === 'remote' ? 'Mando' : p.name || 'Teléfono ' + p.id;
      row.append(make(doc, 'span', 'md-who', who));
      if (p.role === 'buzzer') {
        const team = make(doc, 'span', 'md-team' + (p.team ? ' team' + p.team : ''), p.team ? names[p.team].name : 'sin equipo');
        row.append(team);
        row.append(make(doc, 'span', 'md-delay mono', Number.isFinite(p.delay) ? Math.round(p.delay) + ' ms' : ''));
        ['A', 'B'].forEach((t) => {
          const b = make(doc, 'button', 'btn md-move team' + t, '→ ' + t);
          b.dataset.move = t;
          b.title = 'Pasar al equipo ' + names[t].name;
          b.disabled = p.team === t;
          P.on(b, () => host.mandos.move(p.id, t).catch((err) => P.toast(errorText(err))));
          row.append(b);
        });
      }
      const out = make(doc, 'button', 'btn md-remove', 'Quitar');
      P.on(out, () => host.mandos.remove(p.id).catch((err) => P.toast(errorText(err))));
      row.append(out);
      list.append(row);
    });
  }

  function drawResult() {
    el.mandosResult.textContent = judged ? buzzText() : locked ? '…' : 'Pulsadores abiertos';
    el.mandosResult.classList.toggle('first', !!judged);
    el.mandosResult.dataset.team = judged ? judged.first : '';
    el.mandosOrder.textContent = '';
    orderLines(P.state(), judged).forEach((line) => {
      const li = make(doc, 'li', 'team' + line.team);
      li.append(make(doc, 'span', 'md-who', line.who));
      if (line.gap) li.append(make(doc, 'span', 'md-gap mono', line.gap));
      el.mandosOrder.append(li);
    });
  }

  function drawCard() {
    el.mandosCard.hidden = !wanted();
    const info = running && running.info;
    el.mandosState.textContent = starting ? 'abriendo…' : info ? 'activos' : failedPort !== null ? 'sin conexión' : '';
    el.mandosUrl.textContent = info ? addressOf(info) : '';
    el.mandosCode.textContent = info ? String(info.code || '') : '';
    el.mandosRemoteUrl.textContent = info ? String(info.remoteUrl || '') : '';
    el.mandosSecret.textContent = info ? String(info.secret || '') : '';
    el.mandosRemoteQr.hidden = !(info && qrDraw(el.mandosRemoteQr, info.remoteQr, QR_PX));
    el.mandosCard.classList.toggle('live', !!info);
    el.mandosRetry.hidden = !!info || starting || failedPort === null;
    // (the view sets it too, at its next redraw)
    const reset = $('btnBuzzReset');
    if (reset) reset.disabled = !info;
  }

  function showError(text) {
    el.mandosError.textContent = text;
    el.mandosError.hidden = !text;
    if (text) P.toast(text);
  }

  // --- the listener ------------------------------------------------------------
  function stopped() {
    running = null;
    phones = [];
    judged = null;
    locked = false;
    teamsJson = '';
    mirror.stop();
    padDown.clear();
    sendJoin();
    sendBanner();
  }

  function start(port) {
    starting = true;
    drawCard();
    // (after the stop before it: the host hears them in this order)
    stopping.then(() => host.mandos.start(port)).then((info) => {
      starting = false;
      running = { port, info: info && typeof info === 'object' ? info : {} };
      failedPort = null;
      showError('');
      sendJoin();
      sync();
    }, (err) => {
      starting = false;
      failedPort = port;
      showError(prefixed(errorText(err)));
      sync();
    });
  }

  function stop() {
    if (!running) return;
    stopped();
    stopping = host.mandos.stop().catch(() => {});
  }

  // What the setting says, done: called after every redraw of the panel
  // (and when a start ends, which may have missed a change).
  function sync() {
    if (starting) {
      drawCard();
      return;
    }
    const port = cfg().mandosPort;
    if (!wanted()) {
      failedPort = null;
      stop();
      showError('');
    } else if (running && running.port !== port) {
      // a start while on stops the old listener first
      stopped();
      start(port);
    } else if (!running && failedPort !== port) {
      start(port);
    }
    drawCard();
    if (running) {
      drawPhones();
      drawResult();
      const teams = teamsOf(P.state());
      const json = JSON.stringify(teams);
      if (json !== teamsJson) {
        teamsJson = json;
        host.mandos.teams(teams).catch(() => {});
      }
      mirror.push(mirrorOf(P, buzzText()));
    }
    watchPads();
  }

  function reset() {
    if (!running) return;
    judged = null;
    locked = false;
    host.mandos.reset().catch((err) => P.toast(errorText(err)));
    drawResult();
    sendBanner();
    mirror.push(mirrorOf(P, ''));
  }

  function press(team) {
    if (running) host.mandos.press(team).catch(() => {});
  }

  host.mandos.onEvent((ev) => {
    if (!running || !ev || typeof ev !== 'object') return;
    switch (ev.type) {
      case 'phones':
        phones = (Array.isArray(ev.phones) ? ev.phones : []).filter((p) => p && typeof p.id === 'string' && p.id)
          .map((p) => ({
            id: p.id.slice(0, 32), role: p.role === 'remote' ? 'remote' : 'buzzer', team: isTeam(p.team) ? p.team : null,
            name: typeof p.name === 'string' ? p.name.slice(0, 24) : '', delay: Number.isFinite(p.delay) ? p.delay : null,
          }));
        drawPhones();
        // a remote that just joined gets the mirror again
        mirror.forget();
        mirror.push(mirrorOf(P, buzzText()));
        break;
      case 'locked':
        locked = true;
        drawResult();
        break;
      case 'judged': {
        const j = judgedOf(ev);
        if (!j) break;
        judged = j;
        drawResult();
        sendBanner();
        play('pulsador');
        mirror.push(mirrorOf(P, buzzText()));
        break;
      }
      case 'command':
        runCommand(P, ev, busy());
        break;
      case 'stopped':
        failedPort = running.port;
        stopped();
        showError(prefixed(typeof ev.reason === 'string' && ev.reason ? ev.reason : 'se cerró'));
        drawCard();
        break;
      default:
        break;
    }
  });

  // --- USB buzzers and gamepads -------------------------------------------------
  // Read before the game's keys: a mapped key buzzes (once, not its repeats)
  // and does nothing else while the phones are on.
  win.addEventListener('keydown', (ev) => {
    if (!running || !ev.code) return;
    const c = cfg();
    const team = ev.code === c.buzzKeyA ? 'A' : ev.code === c.buzzKeyB ? 'B' : null;
    if (!team || busy() || typingIn(doc)) return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    if (!ev.repeat) press(team);
  }, true);

  function padButtons() {
    const c = cfg();
    return [['A', c.buzzPadA], ['B', c.buzzPadB]].filter(([, b]) => Number.isInteger(b));
  }

  // polled at display frames only while a button is mapped and the phones are on
  function padLoop() {
    frame = 0;
    const mapped = padButtons();
    if (!running || !mapped.length || typeof navigator.getGamepads !== 'function') return;
    const pads = Array.from(navigator.getGamepads() || []).filter(Boolean);
    mapped.forEach(([team, b]) => {
      pads.forEach((pad) => {
        const key = pad.index + ':' + b;
        const down = !!(pad.buttons[b] && pad.buttons[b].pressed);
        if (down && !padDown.get(key)) press(team);
        padDown.set(key, down);
      });
    });
    frame = win.requestAnimationFrame(padLoop);
  }

  function watchPads() {
    const want = !!running && padButtons().length > 0;
    if (want && !frame) frame = win.requestAnimationFrame(padLoop);
    if (!want && frame) {
      win.cancelAnimationFrame(frame);
      frame = 0;
    }
  }

  // a closed panel stops the listener (the host stops it too, later)
  win.addEventListener('pagehide', () => {
    if (running) host.mandos.stop().catch(() => {});
  });

  // a port that failed is tried again only when asked (or with another port)
  P.on(el.mandosRetry, () => {
    failedPort = null;
    sync();
  });

  drawPhones();
  drawResult();
  drawCard();

  return Object.freeze({
    sync,
    reset,
    on: () => !!running,
    // a new question or round opens the buzzers again
    effect(fx) {
      if (fx && (fx.type === 'round' || fx.type === 'newQuestion')) reset();
    },
    // a broadcast that (re)starts is told the join address again
    hello: () => { if (running) sendJoin(); },
  });
}
