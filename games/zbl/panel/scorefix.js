// "Corregir puntos": the operator sets a team's score by hand. The rules
// check the number (readScore) and make the change, after a yes/no
// question, as one step of the undo history. Every text from outside goes
// in as text.
import { readScore, teamName } from '../rules/game.js';

const TEAMS = ['A', 'B'];

// P: on, state, act, confirm, toast.
export function createScoreFix(doc, P) {
  const $ = (id) => doc.getElementById(id);
  const veil = $('scoreDlg');
  const team = $('scoreTeam');
  const value = $('scoreValue');
  const note = $('scoreNote');

  const isOpen = () => !veil.hidden;
  const scoreOf = (t) => P.state().teams[t].score;

  function say(text, bad) {
    note.textContent = text;
    note.classList.toggle('red', !!bad);
  }

  function showTeam() {
    value.value = String(scoreOf(team.value));
    say('Ahora tiene ' + scoreOf(team.value) + ' puntos.');
    value.focus();
    value.select();
  }

  function open(t) {
    if (isOpen() || P.state().mode !== 'game') return;
    team.textContent = '';
    TEAMS.forEach((x) => {
      const o = doc.createElement('option');
      o.value = x;
      o.textContent = teamName(P.state(), x);
      team.appendChild(o);
    });
    team.value = TEAMS.includes(t) ? t : 'A';
    veil.hidden = false;
    showTeam();
  }

  function close() {
    veil.hidden = true;
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
  }

  // Resolves true once the score is changed.
  function apply() {
    const t = team.value;
    const name = teamName(P.state(), t);
    const r = readScore(value.value);
    if (!r.ok) {
      say(r.error, true);
      value.focus();
      return Promise.resolve(false);
    }
    const from = scoreOf(t);
    if (r.value === from) {
      say(name + ' ya tiene ' + from + ' puntos.', true);
      value.focus();
      return Promise.resolve(false);
    }
    close();
    return P.confirm('¿Cambiar los puntos de ' + name + ' de ' + from + ' a ' + r.value + '? Puedes deshacer.').then((ok) => {
      if (!ok) return false;
      P.act('setScore', { team: t, score: r.value });
      P.toast('Puntos corregidos: ' + name + ' tiene ' + scoreOf(t));
      return true;
    });
  }

  team.addEventListener('change', showTeam);
  value.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter') {
      ev.preventDefault();
      if (!ev.repeat) apply();
    } else if (ev.key === 'Escape') {
      ev.preventDefault();
      close();
    }
  });
  P.on($('scoreApply'), () => apply());
  P.on($('scoreCancel'), close);

  return { open, close, isOpen, apply };
}
