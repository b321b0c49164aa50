import { fmNorm } from '../banks/banks.js';

// Read once: inside the hot loops a global lookup costs more than the work.
const abs = Math.abs;
const isArray = Array.isArray;

// Two rows of the table, kept between calls and grown when a text is longer.
let rowA = new Int32Array(64);
let rowB = new Int32Array(64);

// Levenshtein distance keeping only two rows of the table. With `max`, the
// answer is exact up to `max` and max + 1 for anything farther: only the
// band of cells within `max` of the diagonal is filled, and the work stops
// as soon as a whole row lies beyond `max`.
function editDistance(a, b, max) {
  if (a === b) return 0;
  let la = a.length;
  let lb = b.length;
  const bound = typeof max === 'number' ? max : la + lb;
  const over = bound + 1;
  if (abs(la - lb) > bound) return over;
  // a common start and end cost nothing: only the middle goes in the table
  let start = 0;
  while (start < la && start < lb && a.charCodeAt(start) === b.charCodeAt(start)) start++;
  while (la > start && lb > start && a.charCodeAt(la - 1) === b.charCodeAt(lb - 1)) {
    la--;
    lb--;
  }
  la -= start;
  lb -= start;
  if (!la) return lb;
  if (!lb) return la;
  if (rowA.length < lb + 2) {
    rowA = new Int32Array(lb + 2);
    rowB = new Int32Array(lb + 2);
  }
  let prev = rowA;
  let cur = rowB;
  for (let j = 0; j <= lb; j++) prev[j] = j;
  prev[lb + 1] = over;
  for (let i = 1; i <= la; i++) {
    const lo = i - bound > 1 ? i - bound : 1;
    const hi = i + bound < lb ? i + bound : lb;
    // the cells just outside the band count as too far
    cur[lo - 1] = lo === 1 ? i : over;
    let rowMin = cur[lo - 1];
    const ca = a.charCodeAt(start + i - 1);
    for (let j = lo; j <= hi; j++) {
      const del = prev[j] + 1;
      const ins = cur[j - 1] + 1;
      const sub = prev[j - 1] + (ca === b.charCodeAt(start + j - 1) ? 0 : 1);
      let d = del < ins ? (del < sub ? del : sub) : (ins < sub ? ins : sub);
      if (d > over) d = over;
      cur[j] = d;
      if (d < rowMin) rowMin = d;
    }
    cur[hi + 1] = over;
    if (rowMin > bound) return over;
    const t = prev; prev = cur; cur = t;
  }
  return prev[lb];
}

// Scores are sums of tenths, hundredths and thousandths; rounding gives the
// plain decimal value (2.031, not 2.0309999…) so equal scores compare equal.
function round6(x) {
  return Math.round(x * 1e6) / 1e6;
}

function allowanceFor(n) {
  if (n >= 8) return 2;
  if (n >= 4) return 1;
  return 0;
}

const formText = (x) => (x == null ? '' : String(x));

// The normal forms of a question, worked out once and kept with it until a
// text of it changes: the raw values are compared (an unchanged text is the
// same string, so this is a pointer test), the normal forms are not redone.
const formsCache = new WeakMap();

function buildForms(question) {
  const raw = [];
  const forms = [];
  question.a.forEach((answer, g) => {
    if (!answer || typeof answer !== 'object') {
      raw.push(null);
      return;
    }
    const list = [answer.t];
    if (isArray(answer.v)) for (const x of answer.v) list.push(x);
    raw.push(list);
    list.forEach((x, k) => {
      const v = formText(x);
      forms.push({ g, k, v, nv: fmNorm(v) });
    });
  });
  return { raw, forms };
}

function stillValid(entry, question) {
  const answers = question.a;
  if (entry.raw.length !== answers.length) return false;
  for (let g = 0; g < answers.length; g++) {
    const answer = answers[g];
    const list = entry.raw[g];
    if (!answer || typeof answer !== 'object') {
      if (list !== null) return false;
      continue;
    }
    if (list === null || list[0] !== answer.t) return false;
    const v = isArray(answer.v) ? answer.v : null;
    if ((v ? v.length : 0) !== list.length - 1) return false;
    for (let k = 1; k < list.length; k++) if (list[k] !== v[k - 1]) return false;
  }
  return true;
}

function formsOf(question) {
  let entry = formsCache.get(question);
  if (!entry || !stillValid(entry, question)) {
    entry = buildForms(question);
    formsCache.set(question, entry);
  }
  return entry.forms;
}

export function fmSuggest(question, typed, max) {
  let limit = Math.floor(Number(max));
  if (!(limit > 0)) limit = 6;
  if (!question || !Array.isArray(question.a)) return [];
  const nt = fmNorm(typed);
  if (!nt) return [];
  const n = nt.length;
  const allowance = allowanceFor(n);
  const later = ' ' + nt;

  // Tested in their order of quality; the first test that holds decides.
  const found = [];
  for (const f of formsOf(question)) {
    const nv = f.nv;
    let kind = null;
    let score = 0;
    if (nv === nt) {
      kind = 'exact';
    } else {
      const d = allowance > 0 ? editDistance(nt, nv, allowance) : 1;
      if (d <= allowance) {
        kind = 'fuzzy';
        score = 1 + 0.1 * d;
      } else if (n >= 2 && nv.startsWith(nt)) {
        kind = 'prefix';
        score = 2 + (nv.length - n) / 100;
      } else if (n >= 3 && nv.includes(later)) {
        kind = 'prefix';
        score = 2.5;
      }
    }
    if (kind) found.push({ g: f.g, v: f.v, kind, score: round6(score + (f.k >= 1 ? 0.001 : 0)), order: found.length });
  }

  found.sort((x, y) => (x.score - y.score) || (x.g - y.g) || (x.order - y.order));

  const out = [];
  const perAnswer = {};
  for (const m of found) {
    if (out.length >= limit) break;
    const kept = perAnswer[m.g] || 0;
    if (kept >= 2) continue;
    perAnswer[m.g] = kept + 1;
    out.push({ g: m.g, v: m.v, kind: m.kind, score: m.score });
  }
  return out;
}

export function fmStrong(question, typed) {
  const best = fmSuggest(question, typed, 1)[0];
  return best && (best.kind === 'exact' || best.kind === 'fuzzy') ? best : null;
}

// Exposed for the tests and the benchmark.
export { editDistance };
