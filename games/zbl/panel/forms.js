// What the settings dialog and the question editor decide, apart from their
// drawing: reading the settings form, the bank lines and lists, where the
// editor opens, what its list marks and how a question becomes a form. Pure
// logic: no DOM, also run by the Node tests.
import { DEFAULT_CONFIG, MANDOS_PORT_MAX, MANDOS_PORT_MIN, keyCodeOf, padButtonOf } from '../banks/settings.js';
import { FM_QUESTIONS, MAX_ANSWERS } from '../banks/banks.js';
import { cutChars, isRecord, textOf } from '../common.js';
import { liveFm } from '../rules/fastmoney.js';
import { liveRound, refKey } from '../rules/game.js';

const MAX_MESSAGE = 60; // characters of the Fast Money messages

// A whole number typed in a field: digits, with an optional sign; null
// for anything else ("2.5", "2x", "").
function typedInt(value) {
  const t = String(value == null ? '' : value).trim();
  if (!/^[+-]?\d+$/.test(t)) return null;
  const n = Number(t);
  return Number.isSafeInteger(n) ? n : null;
}

const between = (n, lo, hi) => n !== null && n >= lo && n <= hi;
const PORT_ERROR = 'El puerto debe ser un número del ' + MANDOS_PORT_MIN + ' al ' + MANDOS_PORT_MAX;
const fail = (error) => ({ ok: false, error });

// The dialog's fields as typed ({ multipliers, faceoffMax, attract,
// fmGoal, fmTime1, fmTime2, fmPrize, fmShowPrize, fmFail, mandos,
// mandosPort, buzzKeyA, buzzKeyB, buzzPadA, buzzPadB }) checked in the
// dialog's order: { ok: true, values } with the values the settings take,
// or { ok: false, error } with the notice of the first failing check.
export function readSettingsForm(fields) {
  const f = isRecord(fields) ? fields : {};
  const pieces = String(f.multipliers == null ? '' : f.multipliers).split(/[\s,;]+/).filter((p) => p !== '');
  const multipliers = pieces.map(typedInt);
  if (!multipliers.length || !multipliers.every((m) => between(m, 1, 10))) {
    return fail('Los multiplicadores deben ser números del 1 al 10 separados por coma');
  }
  const faceoffMax = typedInt(f.faceoffMax);
  if (!between(faceoffMax, 1, MAX_ANSWERS)) return fail('Las respuestas del cara a cara deben ser de 1 a 8');
  const fmGoal = typedInt(f.fmGoal);
  if (fmGoal === null || fmGoal < 1) return fail('La meta de Dinero rápido debe ser un número mayor que 0');
  const fmTime1 = typedInt(f.fmTime1);
  const fmTime2 = typedInt(f.fmTime2);
  if (!between(fmTime1, 5, 300) || !between(fmTime2, 5, 300)) return fail('Los segundos de Dinero rápido deben ser de 5 a 300');
  const message = (v) => cutChars(String(v == null ? '' : v).trim(), MAX_MESSAGE);
  const mandosPort = typedInt(f.mandosPort);
  if (!between(mandosPort, MANDOS_PORT_MIN, MANDOS_PORT_MAX)) return fail(PORT_ERROR);
  const buzzKeyA = keyCodeOf(f.buzzKeyA);
  const buzzKeyB = keyCodeOf(f.buzzKeyB);
  if (buzzKeyA && buzzKeyA === buzzKeyB) return fail('Los pulsadores A y B no pueden usar la misma tecla');
  // captured buttons arrive as their number's text; anything else is none
  const pad = (v) => padButtonOf(typedInt(v));
  const buzzPadA = pad(f.buzzPadA);
  const buzzPadB = pad(f.buzzPadB);
  if (buzzPadA !== null && buzzPadA === buzzPadB) return fail('Los pulsadores A y B no pueden usar el mismo botón de mando');
  return {
    ok: true,
    values: {
      multipliers, faceoffMax, attract: f.attract === true, fmGoal, fmTime1, fmTime2,
      fmPrize: message(f.fmPrize), fmFail: message(f.fmFail), fmShowPrize: f.fmShowPrize === true,
      mandos: f.mandos === true, mandosPort, buzzKeyA, buzzKeyB, buzzPadA, buzzPadB,
    },
  };
}

// The settings as the dialog's fields show them.
export function settingsFields(cfg) {
  const c = isRecord(cfg) ? cfg : DEFAULT_CONFIG;
  // stored values: a list or a record in a field shows as nothing
  const text = (v) => textOf(v, '');
  return {
    multipliers: (Array.isArray(c.multipliers) ? c.multipliers : []).map(text).join(', '),
    faceoffMax: text(c.faceoffMax),
    attract: c.attract === true,
    fmGoal: text(c.fmGoal),
    fmTime1: text(c.fmTime1),
    fmTime2: text(c.fmTime2),
    fmPrize: text(c.fmPrize),
    fmShowPrize: c.fmShowPrize !== false,
    fmFail: text(c.fmFail),
    mandos: c.mandos === true,
    mandosPort: text(c.mandosPort),
    buzzKeyA: keyCodeOf(c.buzzKeyA),
    buzzKeyB: keyCodeOf(c.buzzKeyB),
    buzzPadA: padButtonOf(c.buzzPadA) === null ? '' : String(c.buzzPadA),
    buzzPadB: padButtonOf(c.buzzPadB) === null ? '' : String(c.buzzPadB),
  };
}

const listOf = (v) => (Array.isArray(v) ? v : []);
const questionsOf = (group, kind) => listOf(group && (kind === 'fm' ? group.qs : group.rounds));
const nameOf = (group) => textOf(group && group.name, '');

// The bank line: { title, text } for the bank shown, with `custom` its
// flag; `pending` adds the gold reminder.
export function bankLine(bank, custom, kind, pending) {
  const groups = listOf(bank);
  let text;
  if (kind === 'fm') {
    text = ': ' + groups.length + ' juego(s) de Dinero rápido.';
  } else {
    const questions = groups.reduce((n, g) => n + questionsOf(g, kind).length, 0);
    text = ': ' + groups.length + ' juego(s), ' + questions + ' pregunta(s).';
  }
  return {
    title: custom ? 'Preguntas importadas' : 'Preguntas originales',
    text,
    pending: pending ? ' Pulsa Guardar para usarlas.' : '',
  };
}

// The bank list: { head } for each game or set, then { line } for each of
// its questions; at most `max` entries, then { more: true }.
export function bankListLines(bank, kind, max) {
  const out = [];
  const limit = Number.isInteger(max) && max > 0 ? max : Infinity;
  for (const group of listOf(bank)) {
    if (out.length >= limit) break;
    out.push({ head: nameOf(group) });
    questionsOf(group, kind).forEach((q, i) => {
      if (out.length >= limit) return;
      const answers = listOf(q && q.a);
      const text = q && q.q != null ? String(q.q) : '';
      if (kind === 'fm') {
        const variants = answers.reduce((n, a) => n + listOf(a && a.v).length, 0);
        out.push({ line: (i + 1) + ' · ' + text + ' (' + answers.length + ' resp., ' + variants + ' variantes)' });
      } else {
        out.push({ line: 'R' + (i + 1) + ' · ' + text + ' (' + answers.length + ' resp.)' });
      }
    });
  }
  const total = listOf(bank).reduce((n, g) => n + 1 + questionsOf(g, kind).length, 0);
  if (total > out.length) out.push({ more: true });
  return out;
}

// --------------------------------------------------------------- editor

const inFm = (state) => !!state && state.mode === 'fm' && isRecord(state.fm);

// Where the editor opens on tab `tab` ('game' or 'fm'): { gi, qi } before
// clamping. `chosenSet` is the set picked in the Fast Money card.
export function editorStart(state, tab, chosenSet) {
  if (tab === 'fm') {
    if (inFm(state)) {
      const fm = state.fm;
      const cells = listOf(fm.cells && fm.cells[fm.player]);
      const open = listOf(fm.qs).findIndex((_, i) => cells[i] == null);
      return { gi: fm.set, qi: open >= 0 ? open : 0 };
    }
    return { gi: Number.isInteger(chosenSet) && chosenSet >= 0 ? chosenSet : 0, qi: 0 };
  }
  const inPlay = state && state.q && state.phase !== 'SETUP' ? state.q.ref : null;
  const ref = isRecord(inPlay) ? inPlay : state && state.nextRef;
  if (isRecord(ref) && Number.isInteger(ref.g) && Number.isInteger(ref.r)) return { gi: ref.g, qi: ref.r };
  return { gi: state && Number.isInteger(state.gameIndex) ? state.gameIndex : 0, qi: 0 };
}

// The set the editor switches to on its Fast Money tab.
export const editorTabSet = (state, tab) => (tab === 'fm' && inFm(state) ? state.fm.set : 0);

// { gi, qi } within the bank (0 for an empty range).
export function editorClamp(bank, tab, gi, qi) {
  const groups = listOf(bank);
  const clamp = (n, size) => (Number.isInteger(n) ? Math.max(0, Math.min(size - 1, n)) : 0);
  const g = clamp(gi, Math.max(1, groups.length));
  return { gi: g, qi: clamp(qi, Math.max(1, questionsOf(groups[g], tab).length)) };
}

// The LiveQuestionInfo of a question when it is in play, else null.
export function editorLive(state, tab, gi, qi, fmBank) {
  if (tab === 'fm') return inFm(state) ? liveFm(state, gi, qi, fmBank) : null;
  return liveRound(state, gi, qi);
}

// The marker of each question of game or set `gi`: 'live' (EN JUEGO),
// 'used' (✓, game tab), 'unused' (no se usa, Fast Money questions after
// the fifth) or ''.
export function editorMarks(state, bank, tab, gi) {
  const used = new Set(listOf(state && state.used));
  return questionsOf(listOf(bank)[gi], tab).map((_, qi) => {
    if (editorLive(state, tab, gi, qi, bank)) return 'live';
    if (tab === 'fm') return qi >= FM_QUESTIONS ? 'unused' : '';
    return used.has(refKey({ g: gi, r: qi })) ? 'used' : '';
  });
}

// A bank question as the form shows it: { q, a: [{ t, p, v }] }, points as
// text, variants joined by " / " (Fast Money only).
export function editorForm(bank, tab, gi, qi) {
  const q = questionsOf(listOf(bank)[gi], tab)[qi];
  const text = (v) => textOf(v, '');
  const a = listOf(q && q.a).map((ans) => {
    if (tab === 'fm') {
      const r = isRecord(ans) ? ans : {};
      return { t: text(r.t), p: text(r.p), v: listOf(r.v).map(text).join(' / ') };
    }
    const pair = listOf(ans);
    return { t: text(pair[0]), p: text(pair[1]) };
  });
  return { q: text(q && q.q), a };
}
