// Small readers every page script shares: records, whole numbers and texts
// cut by characters. Characters are code points, never UTF-16 units, so a cut
// never splits an emoji or an accented letter written as a pair.
export const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

// A finite number truncated to a whole one and kept within [lo, hi];
// anything else gives the default.
export const toInt = (v, d = 0, lo, hi) => {
  if (typeof v !== 'number' || !Number.isFinite(v)) return d;
  let n = Math.trunc(v);
  if (lo !== undefined && n < lo) n = lo;
  if (hi !== undefined && n > hi) n = hi;
  return n;
};

// The integer value of anything: the leading integer of its text form,
// after leading blanks, with an optional minus sign; null when there is
// none. Kept inside the safe integer range so that it stays exact.
// Only texts and numbers have one: a list or a record is never turned into
// text (that walks it once per level of nesting).
export const intValue = (value) => {
  if (typeof value !== 'string' && typeof value !== 'number') return null;
  const m = /^\s*(-?\d+)/.exec(String(value));
  if (!m) return null;
  const n = Number(m[1]);
  return Math.max(-Number.MAX_SAFE_INTEGER, Math.min(Number.MAX_SAFE_INTEGER, n)) || 0;
};

// A value as text: texts as they are, numbers and booleans in their text
// form, and anything else (a list, a record, nothing) `d`.
export const textOf = (v, d = '') => {
  if (typeof v === 'string') return v;
  return typeof v === 'number' || typeof v === 'boolean' ? String(v) : d;
};

// The text form of a plain value; a list or a record counts as empty.
const plain = (s) => (s !== null && (typeof s === 'object' || typeof s === 'function') ? '' : String(s));

export const charCount = (s) => Array.from(plain(s)).length;

// The first `max` characters of a text.
export const cutChars = (s, max) => {
  const t = plain(s);
  // every code point takes at least one unit, so a short text is already short
  if (t.length <= max) return t;
  return Array.from(t).slice(0, max).join('');
};

// A record and everything in it made read-only: shared constants stay as
// they were defined.
export function deepFreeze(value) {
  if (value && typeof value === 'object' && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const k of Object.keys(value)) deepFreeze(value[k]);
  }
  return value;
}

// How deep a stored or imported JSON text may nest lists and records. A
// deeper one counts as damaged: every reader of such a value (printing,
// copying, comparing) recurses once per level and runs out of stack.
export const MAX_DEPTH = 64;

// Whether a JSON text nests lists and records deeper than `limit`, read
// before parsing so that such a value is never built. Brackets inside
// strings do not count; an invalid text is left to the parser.
export function nestedDeeperThan(text, limit) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 92) i++; // a backslash: the next unit is escaped
      else if (c === 34) inString = false;
    } else if (c === 34) {
      inString = true;
    } else if (c === 91 || c === 123) {
      if (++depth > limit) return true;
    } else if (c === 93 || c === 125) {
      depth--;
    }
  }
  return false;
}

// The value of a stored JSON text, or undefined when there is none, it does
// not parse or it nests deeper than `limit`.
export function parseStored(text, limit = MAX_DEPTH) {
  if (typeof text !== 'string' || nestedDeeperThan(text, limit)) return undefined;
  try {
    return JSON.parse(text);
  } catch (e) {
    return undefined;
  }
}
