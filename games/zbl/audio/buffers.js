// The sample data the engine generates instead of loading: the limiter curve,
// reverb impulses, white noise, and the precomputed applause and sleigh-bell
// buffers. Plain arrays of samples; `rnd` is a uniform generator in [0, 1).
const TAU = 2 * Math.PI;

// Soft clipping: 2048 points of tanh(1.2 x) / tanh(1.2) over x in [-1, 1].
function limiterCurve() {
  const curve = new Float32Array(2048);
  const norm = Math.tanh(1.2);
  for (let c = 0; c < 2048; c++) curve[c] = Math.tanh(1.2 * ((2 * c) / 2047 - 1)) / norm;
  return curve;
}

// Stereo noise decaying as (1 - i / length)^3 over 2.2 s.
function impulse(sr, rnd) {
  const len = Math.floor(sr * 2.2);
  const out = [new Float32Array(len), new Float32Array(len)];
  for (const ch of out) {
    for (let i = 0; i < len; i++) {
      const d = 1 - i / len;
      ch[i] = (rnd() * 2 - 1) * d * d * d;
    }
  }
  return out;
}

function whiteNoise(sr, rnd, seconds) {
  const ch = new Float32Array(Math.floor(sr * seconds));
  for (let i = 0; i < ch.length; i++) ch[i] = rnd() * 2 - 1;
  return [ch];
}

// Equal-power stereo gains for a pan p in [-1, 1].
function panGains(amp, p) {
  return [amp * Math.sqrt((1 - p) / 2), amp * Math.sqrt((1 + p) / 2)];
}

// 8 s of a crowd: 480 band-passed noise claps over a low murmur.
function applause(sr, rnd) {
  const len = Math.floor(8 * sr);
  const L = new Float32Array(len);
  const R = new Float32Array(len);
  const span = len - 0.12 * sr;
  for (let c = 0; c < 480; c++) {
    const start = Math.floor(rnd() * span);
    const n = Math.floor(sr * (0.05 + rnd() * 0.05));
    const f = 900 + rnd() * 1900;
    const [gl, gr] = panGains(0.4 + rnd() * 0.6, rnd() * 1.6 - 0.8);
    const w = (TAU * f) / sr;
    const alpha = Math.sin(w) / 2.8;
    const b0 = alpha / (1 + alpha);
    const a1 = (-2 * Math.cos(w)) / (1 + alpha);
    const a2 = (1 - alpha) / (1 + alpha);
    let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // exp(-j / (0.11 n)) step by step
    const fall = Math.exp(-1 / (0.11 * n));
    let env = 1;
    for (let j = 0; j < n; j++) {
      const x = rnd() * 2 - 1;
      const y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1;
      x1 = x;
      y2 = y1;
      y1 = y;
      const s = y * (j < 40 ? (env * j) / 40 : env);
      L[start + j] += s * gl;
      R[start + j] += s * gr;
      env *= fall;
    }
  }
  const bed = new Float32Array(len);
  for (const ch of [L, R]) {
    let a = 0, b = 0, sum = 0;
    for (let i = 0; i < len; i++) {
      const x = rnd() * 2 - 1;
      a += 0.35 * (x - a);
      b += 0.04 * (x - b);
      bed[i] = a - b;
      sum += bed[i] * bed[i];
    }
    const scale = sum > 0 ? 0.06 / Math.sqrt(sum / len) : 0;
    for (let i = 0; i < len; i++) ch[i] += bed[i] * scale;
  }
  return [L, R];
}

// One sleigh-bell hit added into [L, R] from sample `at`.
function bellHit(L, R, at, sr, amp, pan, rnd) {
  const n = Math.min(Math.floor(0.13 * sr), L.length - at);
  const k = 0.97 + rnd() * 0.06;
  const w1 = (TAU * 2637 * k) / sr;
  const w2 = (TAU * 3951 * k) / sr;
  const [gl, gr] = panGains(amp, pan);
  const dh = Math.exp(-1 / (0.018 * sr));
  const d1 = Math.exp(-1 / (0.03 * sr));
  const d2 = Math.exp(-1 / (0.022 * sr));
  let eh = 1, e1 = 1, e2 = 1, prev = 0;
  for (let j = 0; j < n; j++) {
    const x = rnd() * 2 - 1;
    const h = (x - prev) * 0.5;
    prev = x;
    let y = h * eh + 0.35 * Math.sin(w1 * j) * e1 + 0.25 * Math.sin(w2 * j) * e2;
    if (j < 16) y *= j / 16;
    L[at + j] += y * gl;
    R[at + j] += y * gr;
    eh *= dh;
    e1 *= d1;
    e2 *= d2;
  }
}

function jingle(sr, rnd) {
  const len = Math.floor(0.14 * sr);
  const out = [new Float32Array(len), new Float32Array(len)];
  bellHit(out[0], out[1], 0, sr, 1, 0.35, rnd);
  return out;
}

// 3 s of shaken bells: a hit every 35 ms (with a little jitter) up to 2.85 s.
function sleigh(sr, rnd) {
  const len = Math.floor(3 * sr);
  const out = [new Float32Array(len), new Float32Array(len)];
  for (let i = 0; i * 0.035 < 2.85 - 1e-9; i++) {
    const at = Math.floor((i * 0.035 + rnd() * 0.012) * sr);
    bellHit(out[0], out[1], at, sr, 0.7 + rnd() * 0.3, 0.1 + rnd() * 0.5, rnd);
  }
  return out;
}

export const soundBuffers = Object.freeze({ limiterCurve, impulse, whiteNoise, applause, jingle, sleigh, bellHit });
