// The operator's controls on a phone: every button sends the command of a
// panel key; the panel runs it exactly as the key (same rules, same undo) and
// sends back what it now shows, which is all this page draws.
import { connect } from './link.js';
import { safeColor } from './clock.js';

const $ = (id) => document.getElementById(id);
const app = $('app');
const secret = String(location.hash || '').replace(/^#/, '').trim();
const FALLBACK = { A: '#e0413a', B: '#2f7fe0' };
let mirror = null;
let link = null;

const show = (view) => { app.dataset.view = view; };
const text = (v) => (typeof v === 'string' ? v : '');
const count = (v) => (Number.isFinite(v) ? String(Math.trunc(v)) : '0');

function teamOf(t) {
  const info = mirror && mirror.teams && mirror.teams[t];
  return {
    name: text(info && info.name) || 'Equipo ' + t,
    color: safeColor(info && info.color, FALLBACK[t]),
    score: info ? info.score : 0,
  };
}

function answerButton(a, i, enabled) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'cmd answer' + (a && a.revealed ? ' revealed' : '');
  b.dataset.action = 'reveal';
  b.dataset.n = String(i + 1);
  const num = document.createElement('span');
  num.className = 'a-num';
  num.textContent = String(i + 1);
  const label = document.createElement('span');
  label.className = 'a-text';
  label.textContent = text(a && a.text);
  const pts = document.createElement('span');
  pts.className = 'a-pts';
  pts.textContent = a ? count(a.points) : '';
  b.append(num, label, pts);
  b.disabled = !enabled;
  return b;
}

function draw() {
  if (!mirror) return;
  const m = mirror;
  const round = Number.isFinite(m.round) && m.round > 0 ? 'Ronda ' + Math.trunc(m.round) : 'Sin empezar';
  $('roundText').textContent = m.phase === 'fm' ? 'Dinero rápido' : m.phase === 'over' ? 'Fin del juego' : round;
  for (const el of document.querySelectorAll('.score')) {
    const t = teamOf(el.dataset.team);
    el.style.setProperty('--team', t.color);
    el.classList.toggle('has-control', m.control === el.dataset.team);
    el.querySelector('.s-name').textContent = t.name;
    el.querySelector('.s-points').textContent = count(t.score);
  }
  $('question').textContent = text(m.question);
  $('buzzText').textContent = text(m.buzz);
  const enabled = m.enabled && typeof m.enabled === 'object' ? m.enabled : {};
  const reveal = Array.isArray(enabled.reveal) ? enabled.reveal : [];
  const answers = Array.isArray(m.answers) ? m.answers.slice(0, 8) : [];
  $('answers').replaceChildren(...answers.map((a, i) => answerButton(a, i, !!reveal[i])));
  for (const b of document.querySelectorAll('button.cmd[data-key]')) b.disabled = !enabled[b.dataset.key];
  for (const b of document.querySelectorAll('button.team-cmd')) {
    const t = teamOf(b.dataset.team);
    b.textContent = 'Control ' + t.name;
    b.style.setProperty('--team', t.color);
  }
  $('mainBtn').textContent = text(m.main) || 'Siguiente';
  $('waitingBtn').textContent = m.waiting ? 'Quitar pantalla de espera' : 'Pantalla de espera';
}

function command(b) {
  const msg = { t: 'command', action: b.dataset.action };
  if (b.dataset.n) msg.n = Number(b.dataset.n);
  if (b.dataset.team) msg.team = b.dataset.team;
  if (!link || !link.send(msg)) return;
  if (navigator.vibrate) navigator.vibrate(20);
  b.classList.add('sent');
  setTimeout(() => b.classList.remove('sent'), 250);
}

// one listener for every button, those drawn later too
$('vRemote').addEventListener('click', (ev) => {
  const b = ev.target.closest('button.cmd');
  if (b && !b.disabled) command(b);
});

if (!secret) {
  $('errorText').textContent = 'Falta la clave del mando';
  show('error');
} else {
  link = connect({
    hello: () => ({ t: 'hello', role: 'remote', secret }),
    onMessage(msg) {
      if (msg.t === 'welcome') show(mirror ? 'remote' : 'connecting');
      if (msg.t === 'mirror' && msg.data && typeof msg.data === 'object') {
        mirror = msg.data;
        draw();
        show('remote');
      }
      if (msg.t === 'error') {
        $('errorText').textContent = text(msg.text) || 'No se pudo entrar';
        show('error');
      }
    },
    onStatus(status) {
      $('linkText').textContent = status === 'offline' ? 'Sin conexión: reconectando…' : '';
      app.classList.toggle('offline', status === 'offline');
    },
  });
}
window.zblPhone = { get link() { return link; }, get mirror() { return mirror; } };
