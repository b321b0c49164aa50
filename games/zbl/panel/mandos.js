// What the panel decides about the phones ("Mandos en red"), apart from the
// drawing: the teams the buzzers show, the record the remotes mirror, which
// controls-table row a remote's command runs, the texts of a judged buzz and
// whether a buzzer key is one of the panel's own. Pure logic: no DOM.
import { PANEL_CONTROLS, fmKeyMap, panelKeyMap } from './controls.js';
import { isRecord, textOf } from '../common.js';
import { mainAction, teamName } from '../rules/game.js';

// The teams' colours of each theme, as its stylesheet paints them on the
// broadcast (--team-a / --team-b); the first entry is the fallback.
export const TEAM_COLOURS = Object.freeze({
  clasico: Object.freeze({ A: '#ff4357', B: '#33a6ff' }),
  navidad: Object.freeze({ A: '#ff4357', B: '#22c46a' }),
  retro: Object.freeze({ A: '#ff3d7a', B: '#2fd8ff' }),
  babyshower: Object.freeze({ A: '#ff7eb6', B: '#5cc8ff' }),
  halloween: Object.freeze({ A: '#ff7a1a', B: '#8be33a' }),
  mexicana: Object.freeze({ A: '#00a651', B: '#e2231a' }),
});

export const teamColours = (themeId) =>
  (Object.prototype.hasOwnProperty.call(TEAM_COLOURS, themeId) ? TEAM_COLOURS[themeId] : TEAM_COLOURS.clasico);

const TEAMS = ['A', 'B'];
const isTeam = (t) => t === 'A' || t === 'B';

// The teams as the buzzers show them: { A: { name, color }, B: … }.
export function teamsOf(state) {
  const colours = teamColours(state && state.theme);
  return Object.fromEntries(TEAMS.map((t) => [t, { name: teamName(state, t), color: colours[t] }]));
}

// --- remote commands ------------------------------------------------------

const ROWS = Object.freeze({
  strike: 'btnStrike', undo: 'btnUndo', next: 'btnMain', waiting: 'btnWaiting', reset: 'btnBuzzReset',
});
const MAX_REVEAL = 8;

// The row a remote's command stands for, { id, arg }, or null for a
// command that is not one of ours (unknown action, answer or team).
export function commandRow(cmd) {
  if (!isRecord(cmd) || typeof cmd.action !== 'string') return null;
  const a = cmd.action;
  if (a === 'reveal') return Number.isInteger(cmd.n) && cmd.n >= 1 && cmd.n <= MAX_REVEAL ? { id: 'ans', arg: cmd.n } : null;
  if (a === 'control') return isTeam(cmd.team) ? { id: 'btnPlay' + cmd.team, arg: undefined } : null;
  return Object.prototype.hasOwnProperty.call(ROWS, a) ? { id: ROWS[a], arg: undefined } : null;
}

const rowById = (id) => PANEL_CONTROLS.find((r) => r.id === id) || null;

// Whether the row's button is enabled now, as the panel asks it.
export function rowEnabled(P, id, arg) {
  const row = rowById(id);
  if (!row || !row.run) return false;
  return !row.enabled || !!row.enabled(P, arg);
}

// Runs a remote's command as the panel's key for it would (the same row,
// the same enabled check): 'done', or why not: 'unknown', 'dialog' (a
// dialog or question is open on the panel), 'disabled'.
export function runCommand(P, cmd, busy) {
  const hit = commandRow(cmd);
  if (!hit) return 'unknown';
  if (busy) return 'dialog';
  if (!rowEnabled(P, hit.id, hit.arg)) return 'disabled';
  rowById(hit.id).run(P, hit.arg);
  return 'done';
}

// --- the remotes' mirror ----------------------------------------------------

function phaseOf(s) {
  if (s.mode === 'fm') return 'fm';
  if (s.phase === 'GAME_OVER') return 'over';
  if (s.waiting) return 'waiting';
  if (s.phase === 'SETUP') return 'idle';
  return 'board';
}

const count = (v) => (Number.isFinite(v) ? Math.trunc(v) : 0);

// The record the remotes draw: `P` answers which controls are enabled (the
// panel's operations), `buzz` is the last result's text.
export function mirrorOf(P, buzz) {
  const s = P.state();
  const game = s.mode !== 'fm' && s.phase !== 'SETUP' && isRecord(s.q) && Array.isArray(s.q.answers);
  const answers = game ? s.q.answers.slice(0, MAX_REVEAL) : [];
  const colours = teamColours(s.theme);
  const teams = Object.fromEntries(TEAMS.map((t) => [t, {
    name: teamName(s, t), color: colours[t], score: count(s.teams && s.teams[t] && s.teams[t].score),
  }]));
  const next = rowEnabled(P, 'btnMain');
  return {
    round: Math.max(0, count(s.round)),
    phase: phaseOf(s),
    question: game ? textOf(s.q.text, '') : '',
    answers: answers.map((a, i) => ({ n: i + 1, text: textOf(a.t, ''), points: count(a.p), revealed: !!a.shown })),
    teams,
    strikes: count(s.strikes),
    control: isTeam(s.control) ? s.control : null,
    waiting: !!s.waiting,
    main: next ? mainAction(s).label : '',
    enabled: {
      reveal: answers.map((_, i) => rowEnabled(P, 'ans', i + 1)),
      strike: rowEnabled(P, 'btnStrike'),
      controlA: rowEnabled(P, 'btnPlayA'),
      controlB: rowEnabled(P, 'btnPlayB'),
      undo: rowEnabled(P, 'btnUndo'),
      next,
      waiting: rowEnabled(P, 'btnWaiting'),
      reset: rowEnabled(P, 'btnBuzzReset'),
    },
    buzz: typeof buzz === 'string' ? buzz : '',
  };
}

// Sends at most one record every `gap` ms, the newest, and none that
// repeats the last one sent. env: now () → ms, later (fn, ms) → id, cancel (id).
export function createMirrorSender(send, env, gap = 100) {
  let lastAt = -Infinity;
  let lastJson = null;
  let pending = null;
  let timer = null;
  function flush() {
    timer = null;
    if (pending === null) return;
    const json = pending;
    pending = null;
    lastAt = env.now();
    if (json === lastJson) return;
    lastJson = json;
    send(JSON.parse(json));
  }
  return {
    push(data) {
      pending = JSON.stringify(data);
      if (timer !== null) return;
      const wait = lastAt + gap - env.now();
      if (wait <= 0) flush();
      else timer = env.later(flush, wait);
    },
    // a new listener: the next record goes out even when it repeats
    forget() {
      lastJson = null;
    },
    stop() {
      if (timer !== null) env.cancel(timer);
      timer = null;
      pending = null;
      lastJson = null;
    },
  };
}

// --- a judged buzz ------------------------------------------------------------

const gapMs = (v) => (Number.isFinite(v) && v >= 0 ? v : null);
// 183 → "0.183 s"
export const gapText = (ms) => (Math.round(Math.max(0, ms)) / 1000).toFixed(3) + ' s';

// The host's `judged` event as a checked record, or null when it is not one:
// { first, gap, order: [{ team, name, gap }] } (gap null when the other team
// did not press in the window).
export function judgedOf(ev) {
  if (!isRecord(ev) || !isTeam(ev.first)) return null;
  const order = (Array.isArray(ev.order) ? ev.order : [])
    .filter((p) => isRecord(p) && isTeam(p.team))
    .slice(0, 64)
    .map((p) => ({ team: p.team, name: textOf(p.name, '').slice(0, 24), gap: gapMs(p.gap) ?? 0 }));
  return { first: ev.first, gap: gapMs(ev.gap), order };
}

// "Leones primero por 0.183 s" (only "Leones primero" when the other team did not press).
export function resultText(state, judged) {
  if (!judged) return '';
  const head = teamName(state, judged.first) + ' primero';
  return judged.gap === null ? head : head + ' por ' + gapText(judged.gap);
}

// "LEONES PRIMERO · 0.183 s", for the broadcast's banner.
export function bannerText(state, judged) {
  if (!judged) return '';
  const head = teamName(state, judged.first).toUpperCase() + ' PRIMERO';
  return judged.gap === null ? head : head + ' · ' + gapText(judged.gap);
}

// The presses in order: { team, who (team and phone), gap ('' for the first, else "+0.183 s") }.
export function orderLines(state, judged) {
  if (!judged) return [];
  return judged.order.map((p, i) => ({
    team: p.team,
    who: teamName(state, p.team) + (p.name ? ' · ' + p.name : ''),
    gap: i === 0 ? '' : '+' + gapText(p.gap),
  }));
}

// --- buzzer keys ------------------------------------------------------------------

let panelKeys = null;
// Whether a key (KeyboardEvent.code) already does something on the panel:
// a game key, a Fast Money key, or one the panel and its dialogs read.
export function panelKeyUse(code) {
  if (!panelKeys) {
    const plain = panelKeyMap(PANEL_CONTROLS).plain;
    const fm = fmKeyMap(PANEL_CONTROLS).plain;
    panelKeys = new Set([...Object.keys(plain), ...Object.keys(fm), 'Escape', 'Tab', 'F11', 'Space']);
  }
  return panelKeys.has(String(code));
}
