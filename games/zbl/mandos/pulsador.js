// The players' buzzer: join with the screen's code, pick a team, press. The
// press is stamped on this phone's clock the moment the finger lands and sent
// with the phone's clock offset, so the host judges who pressed first even
// when one phone's network is slower.
import { connect } from './link.js';
import { readCode, safeColor } from './clock.js';

const LABELS = { open: '¡PULSA!', locked: 'BLOQUEADO', first: '¡PRIMERO!', second: 'SEGUNDO' };
const NOTES = {
  open: '',
  locked: 'Espera a que el presentador reinicie los pulsadores.',
  first: '¡Tu equipo pulsó primero!',
  second: 'El otro equipo pulsó antes.',
};
const FALLBACK = { A: '#e0413a', B: '#2f7fe0' };

const $ = (id) => document.getElementById(id);
const app = $('app');
const store = (() => { try { return window.sessionStorage; } catch (e) { return null; } })();
const remember = (key, value) => { try { if (store) store.setItem(key, value); } catch (e) { /* private mode */ } };
const recall = (key) => { try { return (store && store.getItem(key)) || ''; } catch (e) { return ''; } };

let code = readCode(location.hash);
let me = { id: recall('zbl-buzzer-id:' + code), team: null, teams: {}, state: 'open' };
let link = null;
// the test handle
const phone = { get link() { return link; }, get me() { return me; } };
window.zblPhone = phone;
// a press sent and not yet answered: one per question is what counts
let pressed = false;

const show = (view) => { app.dataset.view = view; };

function teamInfo(t) {
  const info = me.teams && me.teams[t];
  return {
    name: info && typeof info.name === 'string' && info.name ? info.name : 'Equipo ' + t,
    color: safeColor(info && info.color, FALLBACK[t]),
  };
}

function draw() {
  for (const b of document.querySelectorAll('button.team')) {
    const info = teamInfo(b.dataset.team);
    b.querySelector('.team-name').textContent = info.name;
    b.style.setProperty('--team', info.color);
  }
  if (!me.team) { show('pick'); return; }
  const info = teamInfo(me.team);
  document.body.style.setProperty('--team', info.color);
  $('teamTitle').textContent = info.name;
  const state = LABELS[me.state] ? me.state : 'locked';
  $('buzzer').dataset.state = state;
  $('buzzer').classList.toggle('pressed', pressed);
  $('buzzLabel').textContent = LABELS[state];
  $('buzzNote').textContent = link && !link.connected ? 'Sin conexión: reconectando…' : NOTES[state];
  show('buzz');
}

function onMessage(msg) {
  if (msg.t === 'welcome' || msg.t === 'state') {
    if (typeof msg.id === 'string') { me.id = msg.id; remember('zbl-buzzer-id:' + code, msg.id); }
    if (msg.teams && typeof msg.teams === 'object') me.teams = msg.teams;
    me.team = msg.team === 'A' || msg.team === 'B' ? msg.team : null;
    const before = me.state;
    if (typeof msg.state === 'string') me.state = msg.state;
    if (me.state !== before || msg.t === 'welcome') pressed = false;
    draw();
  } else if (msg.t === 'error') {
    $('errorText').textContent = String(msg.text || 'No se pudo entrar');
    show('error');
  }
}

function onStatus(status) {
  if (status === 'connecting' && !me.team) { show('connecting'); return; }
  if (status === 'offline' || status === 'open') draw();
}

function join() {
  if (link) link.stop();
  show('connecting');
  link = connect({
    hello: () => {
      const h = { t: 'hello', role: 'buzzer', code };
      if (me.id) h.id = me.id;
      const name = recall('zbl-buzzer-name');
      if (name) h.name = name;
      return h;
    },
    onMessage,
    onStatus,
  });
}

function press(ev) {
  // the finger's moment, not the moment this handler got to run
  const at = ev && Number.isFinite(ev.timeStamp) && ev.timeStamp > 0 ? ev.timeStamp : performance.now();
  if (!link || !me.team || me.state !== 'open' || pressed) return;
  ev.preventDefault();
  pressed = true;
  // a press the host never answered (lost with the connection) frees the button again
  setTimeout(() => { if (pressed && me.state === 'open') { pressed = false; draw(); } }, 2000);
  $('buzzer').classList.add('pressed');
  if (navigator.vibrate) navigator.vibrate(40);
  const sent = link.send({ t: 'press', p: Math.round(at * 1000) / 1000, o: link.clock.offset, d: link.clock.delay ?? 0 });
  if (!sent) { pressed = false; draw(); }
}

$('buzzer').addEventListener('pointerdown', press);
document.addEventListener('keydown', (ev) => {
  if ((ev.code === 'Space' || ev.code === 'Enter') && app.dataset.view === 'buzz' && !ev.repeat) press(ev);
});

for (const b of document.querySelectorAll('button.team')) {
  b.addEventListener('click', () => {
    const name = $('nameInput').value.trim().slice(0, 24);
    const nameChanged = name !== recall('zbl-buzzer-name');
    remember('zbl-buzzer-name', name);
    const pick = () => link.send({ t: 'team', team: b.dataset.team });
    if (!nameChanged) { pick(); return; }
    // the name travels in the hello: say it again, then pick
    join();
    const wait = setInterval(() => { if (link.connected && me.id) { clearInterval(wait); pick(); } }, 50);
    setTimeout(() => clearInterval(wait), 5000);
  });
}

$('codeForm').addEventListener('submit', (ev) => {
  ev.preventDefault();
  const typed = readCode($('codeInput').value);
  if (!typed) {
    $('errorText').textContent = 'Ese código no es válido';
    show('error');
    return;
  }
  code = typed;
  history.replaceState(null, '', '#' + code);
  me = { id: recall('zbl-buzzer-id:' + code), team: null, teams: {}, state: 'open' };
  join();
});
$('errorRetry').addEventListener('click', () => { $('codeInput').value = ''; show('code'); });

$('nameInput').value = recall('zbl-buzzer-name');

if (code) join(); else show('code');
