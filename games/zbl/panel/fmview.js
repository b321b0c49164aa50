// The Fast Money capture view (FmPanel): the "Dinero rápido" side card,
// and while the final runs the view that replaces the main-game one — the
// clock, the main button, one box with live suggestions, the answer buttons
// and both players' answers. Every change is a Fast Money action dispatched
// through the panel; the view keeps only the cursor, the suggestions, the
// warning and the clock's last second. Its buttons and keys are rows of the
// controls table, which call the operations below.
import { FM_PHASE_LABEL, fmLeft, fmMain, fmPending, fmPoints, fmRepeated, fmRunning, fmTotal } from '../rules/fastmoney.js';
import { MAX_ANSWERS } from '../banks/banks.js';
import { PANEL_CONTROLS } from './controls.js';
import { charCount, cutChars, textOf } from '../common.js';
import { fmStrong, fmSuggest } from '../rules/matching.js';
import { teamName } from '../rules/game.js';

const SAMPLE_MS = 100;
const WARN_MS = 4000;
const MAX_SUGG = 6;
const MAX_TEXT = 60;
const ROUND_PHASES = ['FACEOFF', 'PLAY', 'STEAL'];

const HINT = {
  running: 'Reloj corriendo: captura cada respuesta. Tab = "paso" (salta la pregunta y vuelve al final). F2 pausa · F3 si el jugador terminó antes.',
  runningP2: ' Si repite una respuesta del jugador 1 suena REPETIDA y no se guarda.',
  pending: 'Terminó el tiempo. Asigna las respuestas en amarillo: tócala en la tabla y elige a cuál de la encuesta corresponde, o NO ESTÁ.',
  ready: 'Listo: pulsa REVELAR RESPUESTAS (botón verde). Después, Enter muestra cada respuesta y luego sus puntos. F4 quita el reloj de la pantalla.',
  start: 'Jugador {n}: pulsa INICIAR RELOJ (F2) cuando el presentador empiece. Escribe lo que conteste (o toca la respuesta) y Enter: pasa sola a la siguiente pregunta.',
  next: 'Jugador 1 terminado ({tot} puntos). Pulsa PASAR AL JUGADOR 2: sus respuestas se tapan en pantalla.',
  r1: 'Revelando al jugador 1: Enter muestra el texto y luego los puntos de cada respuesta.',
  r2: 'Revelando al jugador 2 (las del jugador 1 ya se destaparon). Enter: texto y luego puntos.',
  won: '¡Llegaron a la meta con {tot} puntos! El resultado se muestra en pantalla.',
  lost: 'No llegaron a la meta ({tot} de {goal}). El mensaje se muestra en pantalla.',
};

let P = null;
let doc = null;
const el = {};
// presentation state: the cursor row, the suggestions for the box and the
// highlighted one, the second heard at the last clock sample, the turn
// (set name and player) last seen
let cur = 0;
let sugg = [];
let suggIdx = 0;
let lastSec = null;
let lastTurn = null;
let warnTimer = null;
let setSig = null;
let fmRows = [];

// ---- small readers ----

function fmOf() {
  const s = P.state();
  return s.mode === 'fm' && s.fm ? s.fm : null;
}
const isCapturing = (f) => !!f && (f.phase === 'P1' || f.phase === 'P2');
const cellAt = (f, p, i) => (f.cells[p] && f.cells[p][i]) || null;
const isEmpty = (v) => v === null || v === undefined;

function setText(node, text) {
  const t = String(text);
  if (node.textContent !== t) node.textContent = t;
}

function withKey(btn, label, key) {
  if (btn.dataset.label === label) return;
  btn.dataset.label = label;
  btn.textContent = label + ' ';
  const k = doc.createElement('kbd');
  k.textContent = key;
  btn.appendChild(k);
}

function make(tag, cls, text) {
  const e = doc.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// A dialog of the panel is up: the box must not take the focus from it.
function dialogOpen() {
  for (const v of doc.querySelectorAll('.veil')) if (!v.hidden) return true;
  return !!doc.querySelector('dialog[open]');
}

function playCue(cue) {
  const S = P.Sound;
  if (!S || typeof S.play !== 'function') return;
  try {
    S.play(cue);
  } catch (e) {
    // a sound that cannot play must not stop the clock
  }
}

// ---- cursor ----

// The first empty row after `from`, going round; else the first pending
// one (text, no assignment); else `from`.
function nextEmpty(f, from) {
  const n = f.qs.length;
  const order = [];
  for (let k = 1; k <= n; k++) order.push((from + k) % n);
  const p = f.player;
  const free = order.find((i) => !cellAt(f, p, i));
  if (free !== undefined) return free;
  const pending = order.find((i) => {
    const c = cellAt(f, p, i);
    return !!c.t && isEmpty(c.g);
  });
  return pending !== undefined ? pending : from;
}

function clearBoxText() {
  el.fmInput.value = '';
  refreshSuggestions();
}

function setCursor(i) {
  cur = i;
  clearBoxText();
  render();
  focusBox();
}

// Set while the operator has left the box with Escape: redraws do not take
// the keys back to it until a letter is typed, the box is clicked or the
// capture starts again.
let boxLeft = false;

function focusBox() {
  const box = el.fmInput;
  if (!boxLeft && !box.disabled && doc.activeElement !== box && !dialogOpen()) box.focus();
}

// ---- suggestions ----

function question() {
  const f = fmOf();
  return isCapturing(f) ? f.qs[cur] || null : null;
}

// A change of the box puts the highlight back on the first suggestion; a
// redraw keeps it where it is while the list still reaches it.
function refreshSuggestions(keep) {
  const q = question();
  if (!keep) suggIdx = 0;
  sugg = q && el.fmInput.value.trim() ? fmSuggest(q, el.fmInput.value, MAX_SUGG) : [];
  drawSuggestions();
}

function drawSuggestions() {
  const box = el.fmSugg;
  const q = question();
  if (suggIdx >= sugg.length) suggIdx = 0;
  const frag = doc.createDocumentFragment();
  if (q && el.fmInput.value.trim()) {
    if (!sugg.length) {
      const none = make('div', 'fm-sugg-none', 'Sin coincidencias · Enter la guarda ');
      none.appendChild(make('b', '', 'sin asignar'));
      none.appendChild(doc.createTextNode(' (la asignas después)'));
      frag.appendChild(none);
    } else {
      sugg.forEach((m, k) => {
        const a = q.a[m.g] || { t: '', p: 0 };
        const row = make('div', 'fm-sugg-row' + (k === suggIdx ? ' hi' : ''));
        row.appendChild(make('span', 'v', m.v));
        row.appendChild(make('span', 't', '→ ' + a.t));
        row.appendChild(make('span', 'p', String(a.p)));
        // on press, so that the box keeps the focus
        row.addEventListener('mousedown', (ev) => {
          ev.preventDefault();
          save(m.v, m.g);
        });
        frag.appendChild(row);
      });
      frag.appendChild(make('div', 'fm-sugg-help', 'Enter elige la marcada · ↑↓ cambia · Shift+Enter guarda tal cual lo escribiste'));
    }
  }
  box.replaceChildren(frag);
}

function onInput() {
  const box = el.fmInput;
  // the rules keep 60 characters; the box holds no more than they keep
  if (charCount(box.value) > MAX_TEXT) box.value = cutChars(box.value, MAX_TEXT);
  refreshSuggestions();
}

// ---- warning box ----

function warn(text, style) {
  const w = el.fmWarn;
  w.textContent = text;
  w.className = 'fm-warn ' + style;
  w.hidden = false;
  if (warnTimer) clearTimeout(warnTimer);
  warnTimer = setTimeout(() => {
    warnTimer = null;
    w.hidden = true;
  }, WARN_MS);
}

// ---- saving ----

function save(t, g) {
  const f = fmOf();
  if (!isCapturing(f)) return;
  const row = cur;
  const before = cellAt(f, f.player, row);
  const fx = P.act('fmSet', { row, t, g: isEmpty(g) ? null : g });
  const now = fmOf();
  if (fx && fx.type === 'fmDupe') {
    const first = cellAt(now, 0, row);
    warn('¡REPETIDA! El jugador 1 ya dijo «' + (first ? first.t : '') + '». Pide otra respuesta.', 'repeat');
    clearBoxText();
    return;
  }
  const cell = now && cellAt(now, now.player, row);
  // refused: the row is as it was
  if (!cell || cell === before) return;
  if (isEmpty(cell.g)) warn('Guardada sin asignar: «' + cell.t + '». Asígnala antes de revelar.', 'pending');
  else if (now.player === 1 && fmRepeated(now, row)) warn('Es la misma respuesta del jugador 1: vale 0 (repetida).', 'repeat');
  setCursor(nextEmpty(now, row));
}

// ---- drawing ----

function hintText(f) {
  const fill = (t) => t.replace('{n}', String(f.player + 1)).replace('{tot}', String(fmTotal(f))).replace('{goal}', String(f.goal));
  if (isCapturing(f)) {
    if (fmRunning(f)) return HINT.running + (f.phase === 'P2' ? HINT.runningP2 : '');
    if (fmPending(f, f.player) > 0) return HINT.pending;
    if (f.timer.left < f.timer.dur || f.timer.ended) return HINT.ready;
    return fill(HINT.start);
  }
  if (f.phase === 'R1') return fill(fmMain(P.state()).action === 'fmNext' ? HINT.next : HINT.r1);
  if (f.phase === 'R2') return HINT.r2;
  return fill(f.result === 'win' ? HINT.won : HINT.lost);
}

function drawClock(f, left) {
  const running = fmRunning(f);
  const sec = Math.ceil(left / 1000);
  setText(el.fmClock, sec);
  const box = el.fmClockBox;
  box.classList.toggle('run', running);
  box.classList.toggle('low', running && sec <= 5);
  box.classList.toggle('zero', isCapturing(f) && !running && left <= 0);
}

function cellView(f, p, i) {
  const c = cellAt(f, p, i);
  const out = make('div', 'fm-cell');
  if (!c) {
    out.classList.add('empty');
    out.appendChild(make('span', 'main', '—'));
    return out;
  }
  const main = make('span', 'main', c.t || '(sin respuesta)');
  if (!c.t) main.classList.add('blank');
  out.appendChild(main);
  let info;
  if (isEmpty(c.g)) {
    out.classList.add('pending');
    info = make('span', 'info', 'sin asignar');
  } else if (c.g === -1 || (p === 1 && fmRepeated(f, i))) {
    out.classList.add('miss');
    info = make('span', 'info', c.g === -1 ? 'no está · 0' : 'repetida · 0');
  } else {
    const a = f.qs[i].a[c.g] || { t: '', p: 0 };
    info = make('span', 'info', '→ ' + a.t + ' · ');
    info.appendChild(make('b', '', String(a.p)));
  }
  out.appendChild(info);
  if (c.shown === 2) {
    const m = make('span', 'mark pts', '✔');
    m.title = 'Puntos revelados';
    out.appendChild(m);
  } else if (c.shown === 1) {
    const m = make('span', 'mark txt', '👁');
    m.title = 'Texto revelado';
    out.appendChild(m);
  }
  return out;
}

function drawTable(f, capturing) {
  const frag = doc.createDocumentFragment();
  ['#', 'Pregunta', 'Jugador 1', 'Jugador 2'].forEach((h) => frag.appendChild(make('div', 'head', h)));
  const sums = [0, 0];
  f.qs.forEach((q, i) => {
    const num = make('div', 'num', String(i + 1));
    if (capturing && i === cur) num.classList.add('cur');
    frag.appendChild(num);
    frag.appendChild(make('div', 'q', q.q));
    [0, 1].forEach((p) => {
      const c = cellView(f, p, i);
      const cell = cellAt(f, p, i);
      if (cell && cell.shown === 2) sums[p] += fmPoints(f, p, i);
      if (capturing && p === f.player) {
        c.classList.add('mine');
        if (i === cur) c.classList.add('cur');
        c.addEventListener('click', () => setCursor(i));
      }
      frag.appendChild(c);
    });
  });
  frag.appendChild(make('div', 'sum', ''));
  frag.appendChild(make('div', 'sum label', 'Puntos'));
  sums.forEach((v) => frag.appendChild(make('div', 'sum pts', String(v))));
  el.fmTable.replaceChildren(frag);
}

function drawAnswerButtons(f, capturing) {
  const q = f.qs[cur];
  const mine = capturing ? cellAt(f, f.player, cur) : null;
  const theirs = capturing && f.player === 1 ? cellAt(f, 0, cur) : null;
  for (let g = 0; g < MAX_ANSWERS; g++) {
    const b = el['btnFmAns' + (g + 1)];
    const a = q && q.a[g];
    b.hidden = !a;
    if (!a) continue;
    const sig = JSON.stringify([a.t, a.p]);
    if (b.dataset.sig !== sig) {
      b.dataset.sig = sig;
      b.replaceChildren(make('kbd', '', String(g + 1)), make('span', 't', a.t), make('span', 'p', String(a.p)));
    }
    b.title = [a.t].concat(a.v).join(' / ');
    b.classList.toggle('on', !!mine && mine.g === g);
    const j1 = !!theirs && theirs.g === g;
    b.classList.toggle('j1', j1);
  }
  el.btnFmNotOn.classList.toggle('on', !!mine && mine.g === -1);
}

// The side card: set and team selectors; the start button pulses once
// the main game is over.
function drawCard(s, on) {
  const sets = (P.fmBank() || []).map((set) => textOf(set && set.name, '') + ' (' + (Array.isArray(set.qs) ? set.qs.length : 0) + ' preg.)');
  const sig = JSON.stringify(sets);
  if (sig !== setSig) {
    setSig = sig;
    const keep = el.fmSetSel.value;
    el.fmSetSel.replaceChildren(...sets.map((label, i) => {
      const o = make('option', '', label);
      o.value = String(i);
      return o;
    }));
    if (keep && Number(keep) < sets.length) el.fmSetSel.value = keep;
  }
  const names = [['', '— sin equipo —'], ['A', teamName(s, 'A')], ['B', teamName(s, 'B')]];
  const sel = el.fmTeamSel;
  if (sel.options.length !== 3) {
    sel.replaceChildren(...names.map(([v]) => {
      const o = make('option');
      o.value = v;
      return o;
    }));
  }
  names.forEach(([, label], i) => setText(sel.options[i], label));
  if (doc.activeElement !== sel) {
    if (on) sel.value = s.fm.team || '';
    else if (s.phase === 'GAME_OVER' && (s.winner === 'A' || s.winner === 'B')) sel.value = s.winner;
  }
  el.fmGo.classList.toggle('pulse', !on && s.phase === 'GAME_OVER');
}

function drawEnabling() {
  fmRows.forEach(({ btn, row }) => { btn.disabled = !row.enabled(P); });
}

function render() {
  if (!P) return;
  const s = P.state();
  const f = fmOf();
  drawCard(s, !!f);
  if (!f) {
    lastTurn = null;
    return;
  }
  if (cur >= f.qs.length) cur = 0;
  const turn = JSON.stringify([f.setName, f.player]);
  if (turn !== lastTurn) {
    lastTurn = turn;
    cur = cellAt(f, f.player, 0) ? nextEmpty(f, 0) : 0;
    el.fmInput.value = '';
    sugg = [];
  }
  const capturing = isCapturing(f);
  const running = fmRunning(f);

  // clock card
  drawClock(f, fmLeft(f));
  setText(el.fmClockLbl, String(FM_PHASE_LABEL[f.phase] || '').toUpperCase());
  withKey(el.fmTimerBtn, running ? '❚❚ PAUSAR RELOJ' : '▶ INICIAR RELOJ', 'F2');
  withKey(el.fmClockHide, f.hideClock ? 'MOSTRAR RELOJ' : 'OCULTAR RELOJ', 'F4');
  el.fmClockHide.classList.toggle('gold', !!f.hideClock);
  const total = fmTotal(f);
  setText(el.fmTotal, total);
  el.fmTotal.classList.toggle('goal', total >= f.goal);
  setText(el.fmGoal, f.goal);

  // actions card
  setText(el.fmMain, fmMain(s).label);
  setText(el.fmHideP1, f.hideP1 ? 'DESTAPAR JUGADOR 1' : 'TAPAR JUGADOR 1');
  el.fmHideP1.classList.toggle('gold', !!f.hideP1);
  setText(el.fmPrize, f.showPrize ? 'PREMIO: VISIBLE' : 'PREMIO: OCULTO');
  el.fmPrize.classList.toggle('gold', !!f.showPrize);
  const prize = String(f.prize == null ? '' : f.prize);
  el.fmPrize.title = 'Mensaje si ganan: ' + (prize.trim() ? prize : '(vacío)');
  setText(el.fmResult, f.showResult ? 'OCULTAR RESULTADO' : 'MOSTRAR RESULTADO');
  setText(el.fmWaiting, s.waiting ? 'QUITAR ESPERA' : 'PANTALLA DE ESPERA');
  el.fmWaiting.classList.toggle('gold', !!s.waiting);

  // capture card
  el.fmCapture.classList.toggle('off', !capturing);
  setText(el.fmQn, capturing ? cur + 1 : '—');
  setText(el.fmQCount, f.qs.length);
  setText(el.fmQText, capturing ? f.qs[cur].q : 'La captura está cerrada mientras se revela.');
  const here = capturing ? cellAt(f, f.player, cur) : null;
  setText(el.fmCapNote, here
    ? 'ya tiene: «' + (here.t || 'sin respuesta') + '» — escribe para reemplazarla o elige otra respuesta'
    : '');
  if (!capturing) {
    // the keys go back to the view: Enter reveals
    boxLeft = false;
    if (doc.activeElement === el.fmInput) el.fmInput.blur();
    el.fmInput.value = '';
  }
  el.fmInput.disabled = !capturing;
  drawAnswerButtons(f, capturing);
  refreshSuggestions(true);

  // answers card
  setText(el.fmTableNote, f.hideP1 ? 'jugador 1 tapado en pantalla' : '');
  drawTable(f, capturing);

  // the panel's hint line
  setText(el.hint, hintText(f));
  el.hint.className = 'hint' + (f.phase === 'END' ? ' over' : '');

  drawEnabling();
  // once the render is over; a dialog keeps its focus
  if (capturing) queueMicrotask(focusBox);
}

// ---- the clock, sampled every 100 ms ----

function sample() {
  const f = fmOf();
  if (!f) {
    lastSec = null;
    return;
  }
  const left = fmLeft(f);
  drawClock(f, left);
  if (!fmRunning(f)) {
    lastSec = null;
    return;
  }
  if (left <= 0) {
    lastSec = null;
    P.act('fmTimeUp');
    return;
  }
  const sec = Math.ceil(left / 1000);
  if (lastSec !== null && sec !== lastSec) playCue(sec <= 5 ? 'drTickHi' : 'drTick');
  lastSec = sec;
}

// ---- a new final: cursor, clock and turn forgotten, the box empty ----

function freshStart() {
  cur = 0;
  boxLeft = false;
  lastSec = null;
  lastTurn = null;
  el.fmInput.value = '';
  sugg = [];
}

// ---- the operations the controls table calls ----

const FmPanel = {
  wire(api) {
    P = api;
    doc = document;
    ['fmClockBox', 'fmClock', 'fmClockLbl', 'fmTotal', 'fmGoal', 'fmTimerBtn', 'fmClockHide', 'fmMain',
      'fmHideP1', 'fmPrize', 'fmResult', 'fmWaiting', 'fmCapture', 'fmQn', 'fmQCount', 'fmCapNote',
      'fmQText', 'fmInput', 'fmSugg', 'fmGroups', 'btnFmNotOn', 'fmWarn', 'fmTableNote', 'fmTable', 'fmSetSel',
      'fmTeamSel', 'fmGo', 'hint',
    ].forEach((id) => { el[id] = doc.getElementById(id); });
    for (let g = 1; g <= MAX_ANSWERS; g++) el['btnFmAns' + g] = doc.getElementById('btnFmAns' + g);
    // the Fast Money buttons whose enabling depends on the view too
    fmRows = [];
    PANEL_CONTROLS.forEach((row) => {
      const btn = row.id && row.enabled && row.mode === 'fm' ? doc.getElementById(row.id) : null;
      if (btn) fmRows.push({ btn, row });
    });

    el.fmInput.addEventListener('input', onInput);
    el.fmInput.addEventListener('focus', () => { boxLeft = false; });
    el.fmTeamSel.addEventListener('change', () => {
      const v = el.fmTeamSel.value;
      el.fmTeamSel.blur();
      if (fmOf()) P.act('fmTeam', v || null);
      render();
    });
    el.fmSetSel.addEventListener('change', () => {
      el.fmSetSel.blur();
      render();
    });

    api.onRender(render);
    api.onUndo(FmPanel.afterUndo);
    setInterval(sample, SAMPLE_MS);
    render();
  },

  render,

  afterUndo() {
    lastSec = null;
    const f = fmOf();
    if (isCapturing(f) && cur < f.qs.length && cellAt(f, f.player, cur)) cur = nextEmpty(f, cur);
  },

  // a key that no Fast Money row took, with no field focused: a printable
  // one starts the typing in the box (false lets it through to it)
  onKey(ev) {
    const printable = typeof ev.key === 'string' && Array.from(ev.key).length === 1;
    if (printable && isCapturing(fmOf()) && !el.fmInput.disabled) {
      el.fmInput.focus();
      return false;
    }
    return true;
  },

  boxFocused: () => !!doc && doc.activeElement === el.fmInput,
  boxEmpty: () => el.fmInput.value === '',
  capturing: () => !!P && isCapturing(fmOf()),
  cursor: () => cur,
  answerCount() {
    const q = question();
    return q ? q.a.length : 0;
  },
  suggestions: () => sugg,

  timerButton() {
    const f = fmOf();
    if (!isCapturing(f)) return;
    P.act('fmTimer', fmRunning(f) ? 'pause' : 'start');
    focusBox();
  },
  timerEnd() {
    if (!isCapturing(fmOf())) return;
    lastSec = null;
    P.act('fmTimer', 'end');
  },
  main() {
    const a = fmMain(P.state()).action;
    if (a) P.act(a);
  },

  enter(asTyped) {
    const q = question();
    const text = el.fmInput.value.trim();
    if (!q || !text) return;
    if (!asTyped && sugg.length) {
      const m = sugg[suggIdx] || sugg[0];
      save(m.v, m.g);
      return;
    }
    const strong = fmStrong(q, text);
    save(el.fmInput.value, strong ? strong.g : null);
  },
  highlight(step) {
    if (!sugg.length) return;
    suggIdx = (suggIdx + step + sugg.length) % sugg.length;
    drawSuggestions();
  },
  pick(g) {
    const f = fmOf();
    const q = question();
    if (!q || (g !== -1 && !(g >= 0 && g < q.a.length))) return;
    const typed = el.fmInput.value.trim();
    const cell = cellAt(f, f.player, cur);
    const text = typed || (cell && cell.t) || (g >= 0 ? q.a[g].t : '');
    save(text, g);
  },
  pass() {
    const f = fmOf();
    if (isCapturing(f)) setCursor(nextEmpty(f, cur));
  },
  clearBox: () => clearBoxText(),
  // the keys go back to the view (D, W, Enter…); a letter typed comes back
  leaveBox() {
    boxLeft = true;
    if (doc.activeElement === el.fmInput) el.fmInput.blur();
  },
  clearRow() {
    if (!isCapturing(fmOf())) return;
    P.act('fmSet', { row: cur, clear: true });
  },

  startArg() {
    const set = Number(el.fmSetSel.value);
    return { set: Number.isInteger(set) && set >= 0 ? set : 0, team: el.fmTeamSel.value || null };
  },
  start() {
    const arg = FmPanel.startArg();
    const ask = ROUND_PHASES.indexOf(P.state().phase) >= 0
      ? P.confirm('Hay una ronda en curso. ¿Ir a Dinero rápido de todos modos? (el juego queda como está y puedes volver)')
      : Promise.resolve(true);
    return ask.then((ok) => {
      if (!ok) return;
      freshStart();
      P.act('fmStart', arg);
      render();
    });
  },
  restart() {
    return P.confirm('¿Repetir el Dinero rápido desde el principio? Se borra lo capturado (puedes deshacer).').then((ok) => {
      if (!ok) return;
      freshStart();
      P.act('fmRestart');
      render();
    });
  },
  exit() {
    return P.confirm('¿Salir de Dinero rápido y volver al juego? (se pierde lo capturado; puedes deshacer)').then((ok) => {
      if (ok) P.act('fmExit');
    });
  },
};

export { FmPanel };
