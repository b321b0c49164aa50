// Fitting a text to its box by measuring it: the largest font size at which
// it fits the element's own box (its client size), with the fonts the
// window really has. Sizes estimated from character counts do not hold for
// every font (the monospace fallback of the list board is wider than the
// face it was made for).
//
// fitText(e, { max, min, wrap, wrapMin }):
//   wrap false    one line, from max down to min (at min it may still be cut);
//   wrap 'after'  one line while that fits at min or more, otherwise wrapped
//                 at the largest size from min down to wrapMin;
//   wrap true     the largest size from max down to min at which the text
//                 fits, on as many lines as the box holds.
// A wrapped text breaks between words while that fits, inside a word only
// below that. Returns the size set. A box not laid out yet (its window not
// shown) keeps max and is fitted again by refitAll, which runs whenever
// fonts finish loading.

const STEP = 0.5;
const boxes = new Map();

function fits(e) {
  return e.scrollWidth <= e.clientWidth + 1 && e.scrollHeight <= e.clientHeight + 1;
}

function lay(e, size, mode) {
  e.style.fontSize = size + 'px';
  e.style.whiteSpace = mode === 'one' ? 'nowrap' : 'normal';
  e.style.overflowWrap = mode === 'any' ? 'anywhere' : 'normal';
  e.style.wordBreak = 'normal';
}

// The largest size in [lo, hi] at which the text fits laid out as `mode`,
// or null when it does not fit even at lo.
function largest(e, lo, hi, mode) {
  lay(e, hi, mode);
  if (fits(e)) return hi;
  lay(e, lo, mode);
  if (!fits(e)) return null;
  let ok = lo;
  let bad = hi;
  while (bad - ok > STEP) {
    const mid = Math.round(((ok + bad) / 2) * 2) / 2;
    if (mid <= ok || mid >= bad) break;
    lay(e, mid, mode);
    if (fits(e)) ok = mid;
    else bad = mid;
  }
  return ok;
}

function wrapped(e, lo, hi) {
  const words = largest(e, lo, hi, 'words');
  if (words !== null) return [words, 'words'];
  return [largest(e, lo, hi, 'any') ?? lo, 'any'];
}

function apply(e, o) {
  const max = o.max;
  const min = Math.min(o.min ?? max, max);
  if (!e.isConnected || e.clientWidth === 0 || e.clientHeight === 0) {
    lay(e, max, o.wrap === true ? 'words' : 'one');
    return max;
  }
  let size;
  let mode;
  if (o.wrap === true) {
    [size, mode] = wrapped(e, min, max);
  } else {
    const one = largest(e, min, max, 'one');
    if (one !== null || o.wrap !== 'after') {
      size = one ?? min;
      mode = 'one';
    } else {
      [size, mode] = wrapped(e, Math.min(o.wrapMin ?? min, min), min);
    }
  }
  lay(e, size, mode);
  e.dataset.fit = mode === 'one' ? 'one' : 'wrap';
  return size;
}

export function fitText(e, opts) {
  if (!e) return 0;
  if (boxes.size > 400) boxes.forEach((_, k) => { if (!k.isConnected) boxes.delete(k); });
  boxes.set(e, opts);
  return apply(e, opts);
}

const after = [];

// fn runs after every refitAll (for copies of fitted texts).
export function onRefit(fn) {
  after.push(fn);
}

// Fits again every box fitted so far that is still on the page.
export function refitAll() {
  for (const [e, o] of boxes) {
    if (!e.isConnected) boxes.delete(e);
    else apply(e, o);
  }
  after.forEach((fn) => fn());
}

if (typeof document !== 'undefined' && document.fonts) {
  document.fonts.addEventListener('loadingdone', () => refitAll());
}
