// Animated counters (pool, scores, the Fast Money total) and the round-prize
// hold.
import { B, int, render, setAttr, setText } from './stage.js';
import { charCount, isRecord } from '../common.js';

Object.assign(B, {
  shown: { pool: 0, A: 0, B: 0, fmTot: 0 },
  targets: { pool: 0, A: 0, B: 0, fmTot: 0 },
  tweens: {},
});

// Writes a number with its length (--len), by which the stylesheet fits
// the digits to their box.
export function writeNumber(e, t) {
  setText(e, t);
  const n = String(charCount(t));
  if (e.style.getPropertyValue('--len') !== n) e.style.setProperty('--len', n);
}

// The still layer of a counter's wide glow shows the number it counts to,
// so that a count repaints only the digits.
function halo(e, t) {
  setAttr(e, 'data-halo', t);
}

function stopTween(key) {
  if (B.tweens[key]) cancelAnimationFrame(B.tweens[key]);
  delete B.tweens[key];
}

// Counts the number in `e` towards `target` (eased; by default 700 ms up,
// 1100 ms down); a reset shows it at once. Returns 1 when a count up
// starts, -1 for a count down, 0 when nothing starts.
export function num(key, e, target, reset, dur) {
  const to = int(target);
  if (reset) {
    stopTween(key);
    B.shown[key] = to;
    B.targets[key] = to;
    writeNumber(e, String(to));
    halo(e, String(to));
    return 0;
  }
  if (to === B.targets[key]) return 0;
  const from = B.shown[key];
  const d = dur || (to > from ? 700 : 1100);
  B.targets[key] = to;
  stopTween(key);
  halo(e, String(to));
  const t0 = performance.now();
  const step = () => {
    const p = Math.min(1, Math.max(0, (performance.now() - t0) / d));
    const eased = 1 - Math.pow(1 - p, 3);
    B.shown[key] = Math.round(from + (to - from) * eased);
    writeNumber(e, String(B.shown[key]));
    if (p < 1) B.tweens[key] = requestAnimationFrame(step);
    else delete B.tweens[key];
  };
  B.tweens[key] = requestAnimationFrame(step);
  return Math.sign(to - from);
}

// ---- the round prize ----
// The points an automatic award moves to a team stay on the pool, and off
// the team's score, until the round-win moment releases them. They are
// taken once from each update's effect.

let takenFrom = null;
let held = null;

// { team, points } while held, else null.
export function heldPrize() {
  if (B.fx !== takenFrom) {
    takenFrom = B.fx;
    const a = takenFrom && isRecord(takenFrom.award) ? takenFrom.award : null;
    held = a && a.how !== 'manual' && (a.team === 'A' || a.team === 'B') ? { team: a.team, points: int(a.points) } : null;
  }
  return held;
}

// The pool drains and the score counts up.
export function releasePrize() {
  takenFrom = B.fx;
  held = null;
  render(false);
}
