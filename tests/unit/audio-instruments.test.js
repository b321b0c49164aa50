'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers, voices, round } = require('./helpers/fake-audio');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');
const { soundBuffers } = require('../../games/zbl/audio/buffers.js');
const M = (m) => 440 * 2 ** ((m - 69) / 12);

function rig(seed = 1) {
  const ctx = new FakeAudioContext();
  const timers = fakeTimers();
  const S = createSound({ context: ctx, storage: null, timer: timers.timer, random: prng(seed).next });
  S.unlock();
  return { ctx, S, I: S.kit.I, timers };
}

// Expected voices, with the voice defaults filled in: level 0.2, attack
// 0.005 s, no detune, pan or reverb; an oscillator filter has Q 0.7, a noise
// filter is band-pass at 1000 Hz with Q 0.8; glides and sweeps last the voice.
function O(wave, f, dur, p = {}) {
  const v = { at: p.at || 0, wave, f, det: p.det || 0, dur, vol: p.vol ?? 0.2, a: p.a ?? 0.005, pan: p.pan || 0, rev: p.rev || 0 };
  if (p.to) Object.assign(v, { to: p.to, toTime: p.toTime ?? dur });
  if (p.lp) {
    v.filter = { type: 'lowpass', f: p.lp, q: p.q ?? 0.7 };
    if (p.lpTo) Object.assign(v.filter, { to: p.lpTo, time: p.lpTime ?? dur });
  }
  if (p.rel !== undefined) v.rel = p.rel;
  return v;
}
function N(dur, p = {}) {
  const v = { at: p.at || 0, wave: 'noise', dur, vol: p.vol ?? 0.2, a: p.a ?? 0.005, pan: p.pan || 0, rev: p.rev || 0 };
  v.filter = { type: p.type || 'bandpass', f: p.f ?? 1000, q: p.q ?? 0.8 };
  if (p.fTo) Object.assign(v.filter, { to: p.fTo, time: dur });
  if (p.rel !== undefined) v.rel = p.rel;
  return v;
}

const T0 = 1.5;
const comparable = (v) => {
  const out = { at: round(v.at - T0), wave: v.wave || 'noise', dur: v.dur, vol: v.vol, a: v.a, pan: v.pan, rev: v.rev };
  if (v.wave) Object.assign(out, { f: v.f, det: v.det });
  if (v.to !== undefined) Object.assign(out, { to: v.to, toTime: v.toTime });
  if (v.filter) out.filter = v.filter;
  if (v.rel !== undefined) out.rel = v.rel;
  return out;
};
const roundAll = (v) => JSON.parse(JSON.stringify(v, (k, x) => round(x)));
const key = (v) => JSON.stringify([v.at, v.wave, v.f, v.det, v.dur, v.vol, v.pan]);
const sorted = (list) => list.map(roundAll).sort((a, b) => (key(a) < key(b) ? -1 : 1));

const brassNote = (note, dur, v, pan) => [-7, 7].map((det) =>
  O('sawtooth', M(note), dur, { det, vol: v, a: 0.02, rel: Math.min(0.25, 0.4 * dur), lp: 700, lpTo: 3600, lpTime: 0.06, q: 1.2, rev: 0.35, pan }));
const bellVoices = (f, v, pan, len, at = 0) => [
  O('sine', f, len, { at, vol: v, a: 0.002, rev: 0.5, pan }),
  O('sine', 2.76 * f, 0.45 * len, { at, vol: 0.35 * v, a: 0.002, rev: 0.5, pan }),
  O('sine', 5.4 * f, 0.2 * len, { at, vol: 0.15 * v, a: 0.002, rev: 0.5, pan }),
];

// One row per instrument (and per argument that changes its voices).
const ROWS = [
  ['kick', [0.5], [O('sine', 160, 0.4, { vol: 0.5, a: 0.002, to: 42, toTime: 0.11 }), N(0.02, { type: 'highpass', f: 3500, vol: 0.1 })]],
  ['snare', [0.4], [N(0.18, { f: 2000, q: 0.7, vol: 0.4, rev: 0.15 }), O('triangle', 220, 0.1, { to: 160, vol: 0.2 })]],
  ['clap', [0.3], [0, 0.011, 0.023].map((at) => N(0.1, { at, f: 1300, q: 1.1, vol: 0.3, rev: 0.25 }))],
  ['hat', [0.1, false], [N(0.035, { type: 'highpass', f: 8000, vol: 0.1, pan: 0.25 })]],
  ['hat', [0.1, true], [N(0.22, { type: 'highpass', f: 8000, vol: 0.1, pan: 0.25 })]],
  ['shaker', [0.2], [N(0.06, { type: 'highpass', f: 6000, vol: 0.2, a: 0.02, pan: -0.3 })]],
  ['bass', [110, 0.3, 0.2], [O('sawtooth', 110, 0.3, { vol: 0.1, a: 0.004, lp: 900, lpTo: 220, lpTime: 0.15, q: 3 }), O('sine', 110, 0.3, { vol: 0.2, a: 0.004 })]],
  ['bass', [110, 0.1, 0.2], [O('sawtooth', 110, 0.1, { vol: 0.1, a: 0.004, lp: 900, lpTo: 220, lpTime: 0.1, q: 3 }), O('sine', 110, 0.1, { vol: 0.2, a: 0.004 })]],
  ['epiano', [220, 0.8, 0.1, 0.3], [O('sine', 220, 0.8, { vol: 0.1, a: 0.004, rev: 0.35, pan: 0.3 }), O('sine', 440, 0.5, { vol: 0.025, a: 0.003, rev: 0.35, pan: 0.3 }),
    O('triangle', 880, 0.12, { vol: 0.008, a: 0.002, pan: 0.3 })]],
  ['bell', [440, 0.2, -0.2], bellVoices(440, 0.2, -0.2, 1.6)],
  ['bell', [440, 0.2, 0, 1], bellVoices(440, 0.2, 0, 1)],
  ['pluck', [330, 0.07, 0.3], [O('triangle', 330, 0.35, { vol: 0.07, a: 0.002, lp: 4000, lpTo: 900, rev: 0.3, pan: 0.3 })]],
  ['brass', [[60, 64, 67], 0.5, 0.03], [...brassNote(60, 0.5, 0.03, -0.25), ...brassNote(64, 0.5, 0.03, 0), ...brassNote(67, 0.5, 0.03, 0.25)]],
  ['brass', [[69], 1, 0.03], brassNote(69, 1, 0.03, -0.25)],
  ['pad', [[60, 67], 2, 0.01], [[60, -0.3], [67, 0.3]].flatMap(([n, p]) => [
    O('sawtooth', M(n), 2, { det: -8, lp: 1100, pan: p, vol: 0.01, a: 0.5, rel: 0.6, rev: 0.5 }),
    O('triangle', M(n), 2, { det: 8, pan: -p, vol: 0.01, a: 0.5, rel: 0.6, rev: 0.5 })])],
  ['timp', [100, 0.4], [O('sine', 106, 1, { vol: 0.4, a: 0.003, to: 100, toTime: 0.1, rev: 0.3 }), N(0.12, { type: 'lowpass', f: 320, vol: 0.2 })]],
  ['crash', [0.1], [N(2.2, { type: 'highpass', f: 4500, vol: 0.1, a: 0.002, rev: 0.4 }), N(1, { f: 9000, q: 0.5, vol: 0.05, a: 0.002 })]],
  ['boom', [0.5], [O('sine', 95, 1.5, { vol: 0.5, a: 0.003, to: 30, toTime: 1 }), N(0.4, { type: 'lowpass', f: 220, vol: 0.3, rev: 0.4 })]],
  ['whoosh', [0.3, 0.09, false], [N(0.3, { f: 400, fTo: 5000, q: 1.5, vol: 0.09, a: 0.24, rev: 0.3, pan: -0.3 })]],
  ['whoosh', [0.16, 0.06, true], [N(0.16, { f: 5000, fTo: 300, q: 1.5, vol: 0.06, a: 0.016, rev: 0.3, pan: -0.3 })]],
  ['riser', [1.1, 0.05], [N(1.1, { f: 300, fTo: 6000, q: 2.5, vol: 0.05, a: 1.045, rev: 0.3 })]],
  ['buzzer', [0.95, 0.11], [O('square', 146, 0.95, { vol: 0.11, a: 0.004, rel: 0.06, lp: 2600 }), O('square', 155, 0.95, { vol: 0.11, a: 0.004, rel: 0.06, lp: 2600 }),
    O('sawtooth', 73, 0.95, { vol: 0.099, a: 0.004, rel: 0.06, lp: 1200 })]],
  ['whistle', [0.03], [O('sine', M(88), 0.5, { to: M(96), toTime: 0.18, vol: 0.03, a: 0.02, rev: 0.3, pan: 0.4 }),
    O('sine', M(96), 0.45, { at: 0.5, to: M(86), toTime: 0.4, vol: 0.03, a: 0.02, rev: 0.3, pan: 0.4 })]],
  ['celesta', [440, 0.1, 0.2], [O('sine', 440, 1.1, { vol: 0.1, a: 0.0015, rev: 0.45, pan: 0.2 }), O('sine', 880, 0.495, { vol: 0.035, a: 0.0015, rev: 0.45, pan: 0.2 }),
    O('sine', 1324.4, 0.16, { vol: 0.01, a: 0.001, pan: 0.2 })]],
  ['celesta', [440, 0.1, 0, 0.6], [O('sine', 440, 0.6, { vol: 0.1, a: 0.0015, rev: 0.45 }), O('sine', 880, 0.27, { vol: 0.035, a: 0.0015, rev: 0.45 }),
    O('sine', 1324.4, 0.16, { vol: 0.01, a: 0.001 })]],
  ['musicbox', [440, 0.1, -0.1], [O('sine', 440, 1.5, { vol: 0.1, a: 0.001, rev: 0.5, pan: -0.1 }), O('sine', 884.4, 0.6, { vol: 0.03, a: 0.001, rev: 0.5, pan: -0.1 }),
    O('sine', 2618, 0.09, { vol: 0.012, a: 0.001, pan: -0.1 })]],
  ['chime', [220, 0.1, 0.2], [...bellVoices(220, 0.1, 0.2, 3.2), O('sine', 110, 2.4, { vol: 0.03, a: 0.004, rev: 0.6, pan: 0.2 })]],
];

test('every instrument plays the voices of its row', () => {
  const missing = Object.keys(rig().I).filter((name) => !ROWS.some((r) => r[0] === name));
  assert.deepEqual(missing.sort(), ['applause', 'jingle', 'roll', 'sleigh', 'snareRoll'], 'instruments without a row');
  for (const [name, args, expected] of ROWS) {
    const { ctx, I } = rig();
    const from = ctx.nodes.length;
    const out = ctx.bus();
    I[name](out, T0, ...args);
    const got = voices(ctx, from);
    assert.deepEqual(sorted(got.map(comparable)), sorted(expected), `${name}(${JSON.stringify(args)})`);
    for (const v of got) {
      const label = `${name}: ${v.wave} ${v.f}`;
      assert.equal(v.stopAfter, round(v.dur + 0.05), `${label} stops 0.05 s after its envelope`);
      assert.deepEqual(v.floor, [0.0001, 0.0001], `${label} rises from and falls to 0.0001`);
      assert.equal(v.dry, 1, `${label} reaches the bus input once`);
      assert.equal(v.sendsTo, v.rev > 0 ? 'rev' : '', `${label} sends to the reverb only when asked`);
      if (v.wave === undefined) {
        assert.ok(v.offset >= 0 && v.offset < Math.max(1e-9, 2.9 - v.dur), `${label} noise offset ${v.offset}`);
      }
    }
  }
});

test('rolls repeat their drum at a fixed spacing with a level ramp', () => {
  const cases = [
    // instrument, args, spacing, expected hits, first and last level
    ['roll', [1.1, 55, 0.05, 0.35], 0.055, 20, 0.05, 0.05 + 0.3 * (1.045 / 1.1)],
    ['roll', [0.3, 55, 0.2, 0.2], 0.055, 6, 0.2, 0.2],
    ['snareRoll', [0.6, 0.04, 0.18], 0.045, 14, 0.04, 0.04 + 0.14 * (0.585 / 0.6)],
    ['snareRoll', [0.8, 0.04, 0.2], 0.045, 18, 0.04, 0.04 + 0.16 * (0.765 / 0.8)],
  ];
  for (const [name, args, step, hits, first, last] of cases) {
    const { ctx, I } = rig();
    const from = ctx.nodes.length;
    I[name](ctx.bus(), T0, ...args);
    // the timpani's sine, the snare's noise: one per hit
    const heads = voices(ctx, from).filter((v) => (name === 'roll' ? v.wave === 'sine' : v.wave === undefined));
    assert.equal(heads.length, hits, `${name} ${args}`);
    heads.forEach((v, i) => assert.equal(round(v.at - T0), round(i * step), `${name} hit ${i}`));
    assert.equal(heads[0].vol, round(first));
    assert.equal(heads[hits - 1].vol, round(last));
  }
});

test('buffer instruments play one voice on their precomputed buffer', () => {
  const cases = [
    // name, args, buffer seconds, voice length, gain events (relative), reverb
    ['applause', [3.4, 0.07], 8, 3.4, [['set', 0.0001, 0], ['lin', 0.07, 0.25], ['set', 0.07, 0.35 * 3.4], ['exp', 0.0001, 3.4]], 0.4, 0.05],
    ['applause', [12, 0.1], 8, 8, [['set', 0.0001, 0], ['lin', 0.1, 0.25], ['set', 0.1, 2.8], ['exp', 0.0001, 8]], 0.4, 0.05],
    ['jingle', [0.05], 0.14, 0.13, [['set', 0.05, 0], ['lin', 0.025, 0.13]], 0, 0.02],
    ['sleigh', [1, 0.02, 0.05], 3, 1, [['set', 0.02, 0], ['lin', 0.05, 1]], 0.2, 0.02],
    ['sleigh', [4, 0, 0.05], 3, 2.8, [['set', 0.0001, 0], ['lin', 0.05, 2.8]], 0.2, 0.02],
  ];
  for (const [name, args, bufLen, len, events, rev, tail] of cases) {
    const { ctx, I } = rig();
    const from = ctx.nodes.length;
    I[name](ctx.bus(), T0, ...args);
    const got = voices(ctx, from);
    assert.equal(got.length, 1, name);
    const [v] = got;
    const label = `${name}(${args})`;
    assert.equal(v.buffer.numberOfChannels, 2, label);
    assert.equal(round(v.buffer.duration), round(Math.floor(bufLen * ctx.sampleRate) / ctx.sampleRate), label);
    assert.deepEqual(v.gain.events.map((e) => [e.op, round(e.v), round(e.t - T0)]), events.map(([op, val, t]) => [op, round(val), round(t)]), label);
    assert.equal(v.stopAfter, round(len + tail), label);
    assert.equal(v.rev, rev, label);
    assert.equal(v.pan, 0, label);
    if (name === 'sleigh') assert.ok(v.offset >= 0 && v.offset < 2.85 - len, `${label} offset ${v.offset}`);
    else assert.equal(v.offset, 0, label);
  }
});

test('applause and bells are built 300 and 500 ms after unlocking, or at first use', () => {
  const bufferCount = (ctx) => ctx.buffers.filter((b) => b.numberOfChannels === 2 && [8, 0.14, 3].some((s) => b.length === Math.floor(s * ctx.sampleRate))).length;
  const { ctx, timers } = rig();
  assert.deepEqual(timers.calls, [300, 500]);
  assert.equal(bufferCount(ctx), 0);
  timers.run(300);
  assert.equal(bufferCount(ctx), 1, 'applause at 300 ms');
  timers.run(200);
  assert.equal(bufferCount(ctx), 3, 'jingle and sleigh at 500 ms');

  const early = rig();
  early.I.sleigh(early.ctx.bus(), 0, 1, 0.1, 0.1);
  assert.equal(bufferCount(early.ctx), 2, 'the first sleigh builds both bell buffers');
  early.I.jingle(early.ctx.bus(), 0, 0.1);
  early.timers.run(500);
  assert.equal(bufferCount(early.ctx), 3, 'each buffer is built once');
});

test('the precomputed buffers follow their recipes', () => {
  const sr = 8000;
  const B = soundBuffers;
  const rms = (a) => Math.sqrt(a.reduce((s, x) => s + x * x, 0) / a.length);

  const [aL, aR] = B.applause(sr, prng(3).next);
  assert.equal(aL.length, 8 * sr);
  assert.equal(aR.length, 8 * sr);
  assert.ok(aL.every(Number.isFinite) && aR.every(Number.isFinite));
  // a murmur bed of RMS 0.06 under 480 claps spread over the whole 8 s
  const total = rms(aL);
  assert.ok(total > 0.065 && total < 0.1, `applause RMS ${total}`);
  for (let s = 0; s + 0.25 <= 7.75; s += 0.25) {
    const part = aL.subarray(s * sr, (s + 0.25) * sr);
    assert.ok(part.reduce((m, x) => Math.max(m, Math.abs(x)), 0) > 0.2, `claps near ${s} s`);
  }

  // With a generator stuck at 0 every hit is the same, so the sleigh buffer
  // must equal 82 single hits laid on the 35 ms grid.
  const zero = () => 0;
  const [sL, sR] = B.sleigh(sr, zero);
  const eL = new Float32Array(3 * sr);
  const eR = new Float32Array(3 * sr);
  for (let i = 0; i < 82; i++) B.bellHit(eL, eR, Math.floor(i * 0.035 * sr), sr, 0.7, 0.1, zero);
  const diff = sL.reduce((m, x, i) => Math.max(m, Math.abs(x - eL[i]), Math.abs(sR[i] - eR[i])), 0);
  assert.ok(diff < 1e-6, `sleigh = 82 hits on the grid (max diff ${diff})`);

  // one hit: 0.13 s long, panned by equal power
  const J = B.jingle(4 * sr, prng(6).next);
  assert.equal(J[0].length, Math.floor(0.14 * 4 * sr));
  assert.ok(J[0].subarray(Math.floor(0.13 * 4 * sr)).every((x) => x === 0), 'nothing after 0.13 s');
  const ratio = rms(J[1]) / rms(J[0]);
  assert.ok(Math.abs(ratio - Math.sqrt(1.35 / 0.65)) < 1e-3, `pan 0.35 gives R/L ${ratio}`);
  // a hit near the end of a buffer is cut to it
  const L = new Float32Array(100);
  B.bellHit(L, L, 90, sr, 1, 0, prng(7).next);
  assert.ok(L.every(Number.isFinite));
});
