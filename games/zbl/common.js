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
export const intValue = (value) => {
  const m = /^\s*(-?\d+)/.exec(String(value));
  if (!m) return null;
  const n = Number(m[1]);
  return Math.max(-Number.MAX_SAFE_INTEGER, Math.min(Number.MAX_SAFE_INTEGER, n)) || 0;
};

export const charCount = (s) => Array.from(String(s)).length;

// The first `max` characters of a text.
export const cutChars = (s, max) => {
  const t = String(s);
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
