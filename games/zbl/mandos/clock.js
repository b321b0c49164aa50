// A phone's estimate of the host's clock from ping round trips. A round trip
// that waited in a queue says little, so the estimate is the median offset of
// the few fastest among the latest samples; the host corrects each press by
// it and so judges when it was pressed, not when it arrived.

export const CLOCK_KEEP = 16;
export const CLOCK_BEST = 4;

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  const mid = v.length >> 1;
  return v.length % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

export function createClock({ keep = CLOCK_KEEP, best = CLOCK_BEST } = {}) {
  let samples = [];
  return {
    // `sent`: the phone's time the ping left; `host`: the host's time in the
    // answer; `back`: the phone's time the answer came. False when the
    // sample cannot be one (a clock that ran backwards, not numbers).
    add(sent, host, back) {
      const trip = back - sent;
      if (![sent, host, back].every(Number.isFinite) || trip < 0) return false;
      samples.push({ trip, offset: host - (sent + back) / 2 });
      if (samples.length > keep) samples.shift();
      return true;
    },
    get ready() { return samples.length > 0; },
    // host time = phone time + offset
    get offset() {
      if (!samples.length) return 0;
      const fastest = [...samples].sort((a, b) => a.trip - b.trip).slice(0, best);
      return median(fastest.map((s) => s.offset));
    },
    // the shortest round trip seen: what the host allows for this phone's
    // presses to arrive
    get delay() {
      return samples.length ? Math.min(...samples.map((s) => s.trip)) : null;
    },
    get count() { return samples.length; },
    reset() { samples = []; },
  };
}

// Codes as the host makes them: letters and digits that cannot be mistaken
// for one another. What a player types is read leniently.
export const CODE_ALPHABET = 'ACDEFHJKMNPRTUVWXY3479';
export function readCode(text) {
  const code = String(text || '').replace(/^#/, '').trim().toUpperCase().replace(/[\s-]/g, '');
  return code.length >= 4 && code.length <= 32 && [...code].every((c) => CODE_ALPHABET.includes(c)) ? code : '';
}

// A team colour from the host, used only when it is a plain hex colour.
export function safeColor(text, fallback) {
  return /^#(?:[0-9a-f]{3}|[0-9a-f]{6})$/i.test(String(text)) ? String(text) : fallback;
}
