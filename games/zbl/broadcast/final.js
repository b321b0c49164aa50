// The final screen either game ends on: a title, a team line and a score.
import { B, afterIn, int, restart, setText, text, toggle } from './stage.js';
import { writeNumber } from './counters.js';

// the final screen's fade in (the stylesheet's transition)
const FADE_MS = 1000;

// Which final is up: '' for none, else its kind, with '+' when it throws confetti.
B.lastFinal = '';

// fin: { title, team, line (CSS colour), score, titleSize?, confetti } or null;
// kind: which game's final it is ('game', 'fm').
export function showFinal(fin, kind, reset) {
  const el = B.el;
  const id = fin ? kind + (fin.confetti ? '+' : '') : '';
  if (fin) {
    setText(el.fTitle, text(fin.title));
    setText(el.fTeam, text(fin.team));
    el.fTeam.hidden = !fin.team;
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
