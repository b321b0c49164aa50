// The final screen either game ends on: a title, a team line and a score.
import { B, afterIn, endOneShots, int, restart, setText, text, toggle } from './stage.js';
import { fitText } from './fit.js';
import { writeNumber } from './counters.js';
import { confetti } from './confetti.js';

// the final screen's fade in (the stylesheet's transition)
const FADE_MS = 1000;

// Which final is up: '' for none, else its kind, with '+' when it throws confetti.
B.lastFinal = '';

// The team line: one name, or for a tie both names, each on lines of its
// own with the dot between them; fitted to its box as measured.
const TEAM_FIT = { max: 110, min: 28, wrap: true };
function writeTeam(e, fin) {
  const tie = Array.isArray(fin.tie) ? fin.tie.map(text) : null;
  const key = JSON.stringify([text(fin.team), tie]);
  e.hidden = !fin.team;
  if (e.dataset.key === key) return;
  e.dataset.key = key;
  if (tie) {
    const span = (cls, t) => {
      const s = document.createElement('span');
      s.className = cls;
      s.textContent = t;
      return s;
    };
    e.replaceChildren(span('f-name', tie[0]), span('f-sep', '  ·  '), span('f-name', tie[1]));
  } else {
    e.textContent = text(fin.team);
  }
  e.classList.toggle('tie', !!tie);
  fitText(e, TEAM_FIT);
}

// In attract mode the final screen comes and goes in an 18 s loop whose time
// the at-post animation keeps (attract.css): fully up until 48 %, fading to
// 52 %, away until 94 %, back by 98 %. The fades are transitions (.fading)
// started here: a final whose opacity animates all along is drawn off-screen
// first at every frame of its confetti. While it is fully up, the stage under
// it stands still as one picture (.veiled), as under a final that stays; it
// moves again just before the final fades. While it is away it is not drawn
// and its confetti holds still: a full-screen canvas drawn every frame halves
// the native frame rate even unseen.
const VEIL_SHARE = 0.47;
const FADE_SHARE = 0.48;
const AWAY = [0.52, 0.94];
let loopTimers = [];
function endLoop() {
  loopTimers.forEach(clearTimeout);
  loopTimers = [];
  toggle(B.el.stage, 'veiled', false);
  toggle(B.el.final, 'fading', false);
  confetti.hold(false);
  B.el.final.style.removeProperty('--fade');
}
function watchVeil(e) {
  if (e.dataset.veil) return;
  e.dataset.veil = '1';
  const mine = (ev) => ev.target === e && ev.animationName === 'at-post';
  const up = (ev) => {
    if (!mine(ev)) return;
    endLoop();
    endOneShots();
    toggle(B.el.stage, 'veiled', true);
    const loop = parseFloat(getComputedStyle(e).animationDuration) * 1000 || 0;
    e.style.setProperty('--fade', Math.round(loop * (AWAY[0] - FADE_SHARE)) + 'ms');
    const at = (share, f) => loopTimers.push(setTimeout(f, loop * share));
    at(VEIL_SHARE, () => toggle(B.el.stage, 'veiled', false));
    at(FADE_SHARE, () => toggle(e, 'fading', true));
    at(AWAY[0], () => confetti.hold(true));
    at(AWAY[1], () => {
      confetti.hold(false);
      toggle(e, 'fading', false);
    });
  };
  e.addEventListener('animationstart', up);
  e.addEventListener('animationiteration', up);
  e.addEventListener('animationcancel', (ev) => { if (mine(ev)) endLoop(); });
}

// fin: { title, team, tie? ([name A, name B]), line (CSS colour), score,
// titleSize?, confetti } or null; kind: which game's final it is ('game', 'fm').
export function showFinal(fin, kind, reset) {
  const el = B.el;
  watchVeil(el.final);
  if (!fin) endLoop();
  const id = fin ? kind + (fin.confetti ? '+' : '') : '';
  if (fin) {
    setText(el.fTitle, text(fin.title));
    writeTeam(el.fTeam, fin);
    el.fTeam.style.setProperty('--line', fin.line || '#fff');
    el.fTeam.style.color = fin.line && fin.line !== '#fff' ? fin.line : '';
    writeNumber(el.fScore, String(int(fin.score)));
    if (fin.titleSize) el.fTitle.style.fontSize = fin.titleSize + 'px';
    else el.fTitle.style.removeProperty('font-size');
  }
  if (id === B.lastFinal) return;
  const wasOn = B.lastFinal !== '';
  B.lastFinal = id;
  toggle(el.final, 'on', !!fin);
  afterIn('frozen', !!fin, reset, FADE_MS);
  if (fin && !wasOn) {
    if (reset) el.final.classList.remove('pop');
    else restart(el.final, 'pop');
  }
}
