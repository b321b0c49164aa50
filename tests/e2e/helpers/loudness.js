'use strict';
// Loudness of rendered sound, in Node: integrated loudness after ITU-R
// BS.1770 (K-weighting, 400 ms blocks with 75 % overlap, an absolute gate at
// -70 LUFS and a relative one 10 LU under), the loudest momentary (400 ms)
// window, and short-window levels inside a frequency band. Channels are
// Float32Arrays (or anything indexable) at rate `sr`.

// A biquad run over a whole signal (direct form I, coefficients normalised).
function biquad(x, [b0, b1, b2], [a0, a1, a2]) {
  const y = new Float64Array(x.length);
  let x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (let i = 0; i < x.length; i++) {
    const v = (b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2) / a0;
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    y1 = v;
    y[i] = v;
  }
  return y;
}

// The two K-weighting stages for any rate: the head's high shelf (+4 dB
// above some 1.7 kHz) and the RLB high-pass near 38 Hz.
function kFilters(sr) {
  const shelf = (() => {
    const f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
    const K = Math.tan((Math.PI * f0) / sr);
    const Vh = Math.pow(10, G / 20);
    const Vb = Math.pow(Vh, 0.4996667741545416);
    const a0 = 1 + K / Q + K * K;
    return {
      b: [(Vh + (Vb * K) / Q + K * K) / a0, (2 * (K * K - Vh)) / a0, (Vh - (Vb * K) / Q + K * K) / a0],
      a: [1, (2 * (K * K - 1)) / a0, (1 - K / Q + K * K) / a0],
    };
  })();
  const hp = (() => {
    const f0 = 38.13547087602444, Q = 0.5003270373238773;
    const K = Math.tan((Math.PI * f0) / sr);
    const a0 = 1 + K / Q + K * K;
    return { b: [1, -2, 1], a: [1, (2 * (K * K - 1)) / a0, (1 - K / Q + K * K) / a0] };
  })();
  return [shelf, hp];
}

function kWeighted(ch, sr) {
  return kFilters(sr).reduce((x, f) => biquad(x, f.b, f.a), ch);
}

// Mean squares of the K-weighted channels, summed, per 400 ms block (step 100 ms).
function blockPowers(channels, sr) {
  const w = channels.map((c) => kWeighted(c, sr));
  const n = w[0].length;
  const block = Math.round(0.4 * sr);
  const step = Math.round(0.1 * sr);
  // running sums of squares make every block O(1)
  const acc = new Float64Array(n + 1);
  for (let i = 0; i < n; i++) {
    let s = 0;
    for (const c of w) s += c[i] * c[i];
    acc[i + 1] = acc[i] + s;
  }
  const out = [];
  for (let at = 0; at + block <= n; at += step) out.push((acc[at + block] - acc[at]) / block);
  if (!out.length && n) out.push(acc[n] / n); // shorter than one block: the whole of it
  return out;
}

const lufs = (power) => (power > 0 ? -0.691 + 10 * Math.log10(power) : -Infinity);

// { integrated, momentaryMax } in LUFS (-Infinity for silence).
function loudness(channels, sr) {
  const blocks = blockPowers(channels, sr);
  const mean = (list) => list.reduce((s, p) => s + p, 0) / list.length;
  const loud = blocks.filter((p) => lufs(p) > -70);
  let integrated = -Infinity;
  if (loud.length) {
    const gate = lufs(mean(loud)) - 10;
    const kept = loud.filter((p) => lufs(p) > gate);
    integrated = lufs(mean(kept));
  }
  return { integrated, momentaryMax: lufs(Math.max(0, ...blocks)) };
}

// A band-pass of two second-order sections (high-pass at lo, low-pass at hi,
// Butterworth Q) over the channels' sum.
function bandSum(channels, sr, lo, hi) {
  const mono = new Float64Array(channels[0].length);
  for (const c of channels) for (let i = 0; i < mono.length; i++) mono[i] += c[i];
  const sect = (f, high) => {
    const w = (2 * Math.PI * f) / sr;
    const alpha = Math.sin(w) / (2 * Math.SQRT1_2);
    const cw = Math.cos(w);
    const b = high ? [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2] : [(1 - cw) / 2, 1 - cw, (1 - cw) / 2];
    return { b, a: [1 + alpha, -2 * cw, 1 - alpha] };
  };
  let x = mono;
  for (const s of [sect(lo, true), sect(lo, true), sect(hi, false), sect(hi, false)]) x = biquad(x, s.b, s.a);
  return x;
}

// Levels (dB of RMS over `win` s windows) of the channels' sum inside [lo, hi] Hz.
function bandLevels(channels, sr, lo, hi, win = 0.01) {
  const x = bandSum(channels, sr, lo, hi);
  const w = Math.round(win * sr);
  const out = [];
  for (let i = 0; i + w <= x.length; i += w) {
    let s = 0;
    for (let j = i; j < i + w; j++) s += x[j] * x[j];
    out.push(10 * Math.log10(s / w + 1e-20));
  }
  return out;
}

function percentile(list, p) {
  const s = [...list].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.max(0, Math.ceil((p / 100) * s.length) - 1))] : NaN;
}

// Interleaved 16-bit PCM (a Buffer) as float channels.
function fromPcm(buf, channels = 2) {
  const n = Math.floor(buf.length / (2 * channels));
  const out = Array.from({ length: channels }, () => new Float32Array(n));
  for (let i = 0; i < n; i++) {
    for (let c = 0; c < channels; c++) out[c][i] = buf.readInt16LE((i * channels + c) * 2) / 32768;
  }
  return out;
}

module.exports = { loudness, bandLevels, percentile, fromPcm, kWeighted };
