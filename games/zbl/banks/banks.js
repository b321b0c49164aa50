// Question banks: limits, acceptance and storage of both banks, the answer
// normal form, variant lists and the validation of an edited question.
// Pure logic; localStorage is touched only inside the load/save/clear functions.
import { DEFAULT_BANK, DEFAULT_FM_BANK } from './builtin.js';
import { clone, KEYS, readStored } from './settings.js';
import { isRecord, textOf } from '../common.js';

export const MAX_ANSWERS = 8;     // answers per question, and positions on the board
export const FM_QUESTIONS = 5;    // questions played from a Fast Money set
export const FM_MIN_VARIANTS = 3; // fewer only gives a warning
export const FM_MAX_VARIANTS = 10;

const isList = (v) => Array.isArray(v) && v.length > 0;

const isQuestion = (q) => isRecord(q) && typeof q.q === 'string' && isList(q.a);
const isPair = (a) => Array.isArray(a) && typeof a[0] === 'string' && Number.isFinite(a[1]);

// A stored game bank is accepted when it is a non-empty list of games, each
// with a non-empty `rounds` list of questions with a text `q` and a
// non-empty list `a` of answers, each a pair of a text and a number: one
// damaged answer would otherwise reach the board and every redraw.
export function validBank(bank) {
  return isList(bank) && bank.every((g) => isRecord(g) && isList(g.rounds)
    && g.rounds.every((q) => isQuestion(q) && q.a.every(isPair)));
}

// A stored Fast Money bank is accepted when it is a non-empty list of sets,
// each with a non-empty `qs` list of questions with a text `q` and a
// non-empty list `a` of answers with a text `t`, a number `p` and a list `v`.
export function validFmBank(bank) {
  const isAnswer = (a) => isRecord(a) && typeof a.t === 'string' && Number.isFinite(a.p) && Array.isArray(a.v);
  return isList(bank) && bank.every((s) => isRecord(s) && isList(s.qs)
    && s.qs.every((q) => isQuestion(q) && q.a.every(isAnswer)));
}

function loadFrom(key, accept, builtin) {
  const stored = readStored(key);
  if (accept(stored)) return { bank: stored, custom: true };
  return { bank: clone(builtin), custom: false };
}

function saveTo(key, bank) {
  try {
    localStorage.setItem(key, JSON.stringify(bank));
    return true;
  } catch (e) {
    return false;
  }
}

function clear(key) {
  try {
    localStorage.removeItem(key);
  } catch (e) {
    // A blocked store keeps its key; nothing else can be done.
  }
}

export const loadBank = () => loadFrom(KEYS.bank, validBank, DEFAULT_BANK);
export const loadFmBank = () => loadFrom(KEYS.fmBank, validFmBank, DEFAULT_FM_BANK);
export const saveBank = (bank) => saveTo(KEYS.bank, bank);
export const saveFmBank = (bank) => saveTo(KEYS.fmBank, bank);
export const clearBank = () => clear(KEYS.bank);
export const clearFmBank = () => clear(KEYS.fmBank);

// Built-ins the hot paths below use, looked up once: a lookup on the global
// object costs more than the work itself in some hosts (a Node vm context).
const fromCode = String.fromCharCode;
const toText = (v) => textOf(v, '');
const isArray = Array.isArray;

const ARTICLES = new Set(['el', 'la', 'los', 'las', 'un', 'una', 'unos', 'unas', 'mi', 'mis', 'su', 'sus']);

// The normal form by the letter: lower case, accents dropped, runs of
// anything but a–z and 0–9 as one space, leading articles dropped, one
// final "s" off words longer than 3 characters.
function normSlow(s) {
  return normWords(s.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, ' ').trim().split(' '));
}

function normWords(words) {
  let k = 0;
  while (words.length - k > 1 && ARTICLES.has(words[k])) k++;
  let out = '';
  for (let i = k; i < words.length; i++) {
    const w = words[i];
    if (i > k) out += ' ';
    out += w.length > 3 && w.charCodeAt(w.length - 1) === 115 ? w.slice(0, -1) : w;
  }
  return out;
}

// What each of the first 256 code points becomes in the normal form, worked
// out once by the slow path itself: a letter or digit code, or 0 for a
// separator. Lower case and accent removal act character by character on
// this range, so a text made only of it reads through this table alike.
const LATIN1 = new Uint8Array(256);
for (let c = 0; c < 256; c++) {
  const m = fromCode(c).toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
  LATIN1[c] = m.length === 1 && /[a-z0-9]/.test(m) ? m.charCodeAt(0) : 0;
}

// Normal forms are written as codes into one shared buffer, so that
// comparing the forms of a variant list makes no strings at all. A word of
// 2 to 4 letters is looked up as a small integer made of its 7-bit codes.
let NB = new Uint8Array(1024);
const KEEP = 1 << 16; // a larger buffer is not kept after the call
const room = (size) => {
  if (size > NB.length) {
    const bigger = new Uint8Array(2 * size);
    bigger.set(NB);
    NB = bigger;
  }
};
const wordKey = (from, size) => {
  let k = size - 2;
  for (let j = from; j < from + size; j++) k = k * 128 + NB[j];
  return k;
};
const ARTICLE_KEYS = new Set();
ARTICLES.forEach((w) => {
  for (let j = 0; j < w.length; j++) NB[j] = w.charCodeAt(j);
  ARTICLE_KEYS.add(wordKey(0, w.length));
});

function writeCodes(text, at) {
  room(at + text.length + 1);
  for (let j = 0; j < text.length; j++) NB[at + j] = text.charCodeAt(j);
  return at + text.length;
}

// Writes the normal form of s into NB from `at`; returns where it ends.
// Texts in Latin-1 (all Spanish answers) go through the table in one pass;
// anything else takes the slow path.
function normWrite(s, at) {
  const n = s.length;
  room(at + n + 1);
  let len = at; // written so far: words, each followed by a space
  let start = -1; // where the word being read begins
  let article = 0; // size of the last leading article, left at `at`
  let lead = true; // every word so far was an article (dropped)
  for (let i = 0; i <= n; i++) {
    const c = i < n ? s.charCodeAt(i) : 32;
    if (c > 255) return writeCodes(normSlow(s), at);
    const m = LATIN1[c];
    if (m) {
      if (start < 0) start = len;
      NB[len++] = m;
      continue;
    }
    if (start < 0) continue;
    const size = len - start;
    start = -1;
    if (lead && size >= 2 && size <= 4 && ARTICLE_KEYS.has(wordKey(at, size))) {
      article = size; // dropped, but kept in place should no other word come
      len = at;
      continue;
    }
    lead = false;
    if (size > 3 && NB[len - 1] === 115) len--; // one final "s"
    NB[len++] = 32;
  }
  if (!lead) return len - 1;
  return article > 3 && NB[at + article - 1] === 115 ? at + article - 1 : at + article;
}

// The answer normal form as text.
export function fmNorm(text) {
  const end = normWrite(toText(text), 0);
  let out = '';
  for (let i = 0; i < end; i += 8192) out += fromCode.apply(null, NB.subarray(i, Math.min(end, i + 8192)));
  if (NB.length > KEEP) NB = new Uint8Array(1024);
  return out;
}

// A value as text: missing is empty, trimmed, runs of blanks as one space.
// Most texts are clean already and come back as they are, unscanned by a
// regular expression.
const isBlank = (c) => (c >= 9 && c <= 13) || c === 32 || (c >= 0xA0 && (c === 0xA0 || c === 0x1680
  || (c >= 0x2000 && c <= 0x200A) || c === 0x2028 || c === 0x2029 || c === 0x202F || c === 0x205F
  || c === 0x3000 || c === 0xFEFF));
// The cleaned text of s from `from` to `to`: the ends' blanks skipped by
// index, so a clean text is cut once and never scanned by a regular
// expression.
function cleanSlice(s, from, to) {
  while (from < to && isBlank(s.charCodeAt(from))) from++;
  while (to > from && isBlank(s.charCodeAt(to - 1))) to--;
  for (let i = from + 1; i < to - 1; i++) {
    const c = s.charCodeAt(i);
    if (isBlank(c) && (c !== 32 || isBlank(s.charCodeAt(i + 1)))) return s.slice(from, to).replace(/\s+/g, ' ');
  }
  return s.slice(from, to);
}
function cleanText(value) {
  const s = toText(value);
  return cleanSlice(s, 0, s.length);
}
export { cleanText };

// Whether the form at [top, end) of NB equals one of the forms before it.
function seenForm(ends, top, end) {
  const size = end - top;
  for (let k = 0; k < ends.length; k++) {
    const from = k ? ends[k - 1] : 0;
    if (ends[k] - from !== size) continue;
    let j = 0;
    while (j < size && NB[from + j] === NB[top + j]) j++;
    if (j === size) return true;
  }
  return false;
}

// The variant list of an answer from a text separated by "/" or "|" (a list
// is read as its entries). The answer itself and repeated normal forms drop out.
export function fmParseVariants(answer, text) {
  const source = isArray(text) ? text.join('/') : toText(text);
  // The forms seen lie one after the other in NB; form k ends at ends[k].
  const ends = [normWrite(toText(answer), 0)];
  let v = [];
  let from = 0;
  for (let i = 0; i <= source.length; i++) {
    const c = i < source.length ? source.charCodeAt(i) : 47;
    if (c !== 47 && c !== 124) continue; // "/" or "|"
    const item = cleanSlice(source, from, i);
    from = i + 1;
    if (!item) continue;
    const top = ends[ends.length - 1];
    const end = normWrite(item, top);
    if (seenForm(ends, top, end)) continue;
    ends.push(end);
    v.push(item);
  }
  if (NB.length > KEEP) NB = new Uint8Array(1024);
  const warnings = [];
  if (v.length < FM_MIN_VARIANTS) {
    warnings.push('tiene ' + v.length + ' variante(s); se recomiendan al menos ' + FM_MIN_VARIANTS + '.');
  } else if (v.length > FM_MAX_VARIANTS) {
    warnings.push('tiene ' + v.length + ' variantes; se usan las primeras ' + FM_MAX_VARIANTS + '.');
    v = v.slice(0, FM_MAX_VARIANTS);
  }
  return { v, warnings };
}

const fail = (error) => ({ ok: false, error });

// Shared validation of the editor's form content { q, a: [{ t, p, v }] }
// (a row may also be a list [t, p, v]); `live` is the LiveQuestionInfo of
// the question when it is in play. Gives { ok: false, error } or { q, rows } with
// cleaned texts and integer points, in the entered order.
function checkQuestion(data, live, lockedMessage) {
  const form = isRecord(data) ? data : {};
  const q = cleanText(form.q);
  const rows = (Array.isArray(form.a) ? form.a : []).map((row) => {
    const r = Array.isArray(row) ? { t: row[0], p: row[1], v: row[2] } : (isRecord(row) ? row : {});
    return { t: cleanText(r.t), p: textOf(r.p, '').trim(), v: r.v };
  });
  if (!q) return fail('Escribe la pregunta.');
  if (rows.length === 0) return fail('La pregunta necesita al menos una respuesta.');
  if (rows.length > MAX_ANSWERS) return fail('Máximo ' + MAX_ANSWERS + ' respuestas por pregunta.');
  if (live && rows.length !== live.count) {
    return fail('La pregunta está en juego: no se pueden agregar ni quitar respuestas ahora.');
  }
  const locked = live && Array.isArray(live.locked) ? live.locked : [];
  for (let i = 0; i < rows.length; i++) {
    const row = rows[i];
    const pos = i + 1;
    if (!row.t) return fail('Respuesta ' + pos + ': falta el texto.');
    if (!/^[0-9]+$/.test(row.p)) {
      return fail('Respuesta ' + pos + ': los puntos deben ser un número entero (0 o más).');
    }
    // Kept exact, as everywhere else points are read.
    row.p = Math.min(Number(row.p), Number.MAX_SAFE_INTEGER);
    if (live && locked[i] != null && row.p !== locked[i]) {
      return fail('Respuesta ' + pos + ' («' + row.t + '»): ' + lockedMessage + '; sus puntos no se pueden cambiar.');
    }
  }
  return { q, rows };
}

// Most points first; equal points keep the entered order.
const byPoints = (rows) => rows.slice().sort((x, y) => y.p - x.p);

// Validates an edited game question: { ok: true, q: { q, a: [[t, p]] } }
// (q is the bank record, as for Fast Money), or { ok: false, error }.
export function editRound(data, live) {
  const c = checkQuestion(data, live, 'ya salió en pantalla');
  if (c.error) return c;
  let rows = c.rows;
  if (live) {
    for (let i = 1; i < rows.length; i++) {
      if (rows[i].p > rows[i - 1].p) {
        return fail('La pregunta está en juego: el orden del tablero no puede cambiar (la respuesta ' + (i + 1)
          + ' no puede valer más que la ' + i + ').');
      }
    }
  } else {
    rows = byPoints(rows);
  }
  return { ok: true, q: { q: c.q, a: rows.map((r) => [r.t, r.p]) } };
}

// Validates an edited Fast Money question: { ok: true, q: { q, a: [{ t, p, v }] }, warnings },
// or { ok: false, error }.
export function editFmQuestion(data, live) {
  const c = checkQuestion(data, live, 'ya se capturó en este Dinero rápido');
  if (c.error) return c;
  const warnings = [];
  let rows = c.rows.map((r) => {
    const parsed = fmParseVariants(r.t, r.v);
    for (const w of parsed.warnings) warnings.push('«' + r.t + '»: ' + w);
    return { t: r.t, p: r.p, v: parsed.v };
  });
  if (!live) rows = byPoints(rows);
  return { ok: true, q: { q: c.q, a: rows }, warnings };
}
