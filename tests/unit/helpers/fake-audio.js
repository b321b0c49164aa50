'use strict';
// A recording stand-in for the Web Audio graph: nodes remember their kind,
// their connections and every automation call, in creation order. Parameters
// refuse what the real graph refuses (non-finite values, negative times,
// exponential ramps to zero or below), so a bad schedule fails the test.
const { memoryStorage } = require('./load');

class FakeParam {
  constructor(value) {
    this.value = value;
    this.events = [];
  }
  check(v, t) {
    if (!Number.isFinite(v) || !Number.isFinite(t)) throw new TypeError(`non-finite automation ${v} @ ${t}`);
    if (t < 0) throw new RangeError(`negative time ${t}`);
  }
  setValueAtTime(v, t) { this.check(v, t); this.events.push({ op: 'set', v, t }); return this; }
  linearRampToValueAtTime(v, t) { this.check(v, t); this.events.push({ op: 'lin', v, t }); return this; }
  exponentialRampToValueAtTime(v, t) {
    this.check(v, t);
    if (!(v > 0)) throw new RangeError(`exponential ramp to ${v}`);
    this.events.push({ op: 'exp', v, t });
    return this;
  }
  setTargetAtTime(v, t, tc) {
    this.check(v, t);
    if (!(tc > 0)) throw new RangeError(`time constant ${tc}`);
    this.events.push({ op: 'target', v, t, tc });
    return this;
  }
  cancelScheduledValues(t) { this.check(0, t); this.events.push({ op: 'cancel', t }); return this; }
}

class FakeNode {
  constructor(ctx, kind, params = {}) {
    this.context = ctx;
    this.kind = kind;
    this.outs = [];
    this.ins = [];
    this.disconnected = false;
    for (const [k, v] of Object.entries(params)) this[k] = new FakeParam(v);
    ctx.nodes.push(this);
  }
  connect(dest) {
    if (!(dest instanceof FakeNode)) throw new TypeError('connect to a non-node');
    this.outs.push(dest);
    dest.ins.push(this);
    return dest;
  }
  disconnect() {
    for (const d of this.outs) d.ins = d.ins.filter((n) => n !== this);
    this.outs = [];
    this.disconnected = true;
  }
}

class FakeSource extends FakeNode {
  start(t = 0, offset = 0) {
    if (this.started !== undefined) throw new Error('started twice');
    if (!Number.isFinite(t) || !Number.isFinite(offset) || t < 0 || offset < 0) throw new RangeError('bad start');
    this.started = t;
    this.offset = offset;
  }
  stop(t = 0) {
    if (this.started === undefined) throw new Error('stopped before start');
    if (!Number.isFinite(t) || t < 0) throw new RangeError('bad stop');
    this.stopped = t;
  }
}

class FakeBuffer {
  constructor(channels, length, sampleRate) {
    if (!(channels > 0) || !(length > 0)) throw new RangeError('empty buffer');
    this.numberOfChannels = channels;
    this.length = length;
    this.sampleRate = sampleRate;
    this.duration = length / sampleRate;
    this.data = Array.from({ length: channels }, () => new Float32Array(length));
  }
  getChannelData(i) { return this.data[i]; }
}

class FakeAudioContext {
  constructor({ sampleRate = 48000, state = 'suspended' } = {}) {
    this.sampleRate = sampleRate;
    this.currentTime = 0;
    this.state = state;
    this.nodes = [];
    this.buffers = [];
    this.resumes = 0;
    this.destination = new FakeNode(this, 'destination');
  }
  resume() {
    this.resumes += 1;
    this.state = 'running';
    return Promise.resolve();
  }
  createGain() { return new FakeNode(this, 'gain', { gain: 1 }); }
  createOscillator() {
    const n = new FakeSource(this, 'oscillator', { frequency: 440, detune: 0 });
    n.type = 'sine';
    return n;
  }
  createBiquadFilter() {
    const n = new FakeNode(this, 'biquad', { frequency: 350, Q: 1, gain: 0 });
    n.type = 'lowpass';
    return n;
  }
  createBufferSource() {
    const n = new FakeSource(this, 'bufferSource', { playbackRate: 1 });
    n.buffer = null;
    return n;
  }
  createStereoPanner() { return new FakeNode(this, 'panner', { pan: 0 }); }
  createConvolver() {
    const n = new FakeNode(this, 'convolver');
    n.buffer = null;
    n.normalize = true;
    return n;
  }
  createDynamicsCompressor() {
    return new FakeNode(this, 'compressor', { threshold: -24, knee: 30, ratio: 12, attack: 0.003, release: 0.25 });
  }
  createWaveShaper() {
    const n = new FakeNode(this, 'waveshaper');
    n.curve = null;
    return n;
  }
  createBuffer(channels, length, sampleRate) {
    const b = new FakeBuffer(channels, length, sampleRate);
    this.buffers.push(b);
    return b;
  }
  // A BusInput pair of plain gains to play instruments into.
  bus() {
    const out = { in: this.createGain(), rev: this.createGain() };
    out.in.role = 'in';
    out.rev.role = 'rev';
    return out;
  }
}

// Timers that only run when told: run(ms) fires what is due by then.
function fakeTimers() {
  let clock = 0;
  const due = [];
  const t = {
    calls: [],
    timer(fn, ms) {
      t.calls.push(ms);
      due.push({ at: clock + ms, fn });
    },
    run(ms) {
      clock += ms;
      for (;;) {
        const i = due.findIndex((d) => d.at <= clock);
        if (i < 0) break;
        due.splice(i, 1)[0].fn();
      }
    },
    pending: () => due.length,
  };
  return t;
}

// The panel's own engine (audio/sound.js), made when its module first loads:
// it reads the page's localStorage then, so `localStorage` stands in for it
// during that load only. Modules load once per process, so the first call
// decides the storage; a later call with another storage fails rather than
// hand back an engine that never read it. Node has no AudioContext: it is
// the silent engine.
let pageEngine = null;
function pageSound({ localStorage = memoryStorage() } = {}) {
  if (pageEngine) {
    if (arguments.length && pageEngine.storage !== localStorage) {
      throw new Error('the page engine is made once per process, with its first storage');
    }
    return pageEngine.Sound;
  }
  const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
  globalThis.localStorage = localStorage;
  try {
    const { Sound } = require('../../../games/zbl/audio/sound.js');
    pageEngine = { Sound, storage: localStorage };
  } finally {
    if (saved) Object.defineProperty(globalThis, 'localStorage', saved);
    else delete globalThis.localStorage;
  }
  return pageEngine.Sound;
}

// The value of a parameter at time t as the audio thread computes it from
// its set, linear-ramp and cancel calls, made in time order: a cancel after t
// and what came after it were not yet made at t.
function paramAt(param, t) {
  let list = [];
  for (const e of param.events) {
    if (e.op === 'cancel' && e.t > t) break;
    if (e.op === 'cancel') list = list.filter((x) => x.t < e.t);
    else if (e.op === 'set' || e.op === 'lin') list.push(e);
    else throw new Error(`paramAt reads no ${e.op} events`);
  }
  list.sort((a, b) => a.t - b.t);
  let v = param.value;
  let at = 0;
  for (const e of list) {
    if (e.t > t) return e.op === 'lin' ? v + ((e.v - v) * (t - at)) / (e.t - at) : v;
    v = e.v;
    at = e.t;
  }
  return v;
}

// --- reading voices back out of the graph -----------------------------------

const round = (x) => (typeof x === 'number' ? Math.round(x * 1e6) / 1e6 : x);

// The envelope of a gain parameter drawn from a start time.
function readEnvelope(param, at) {
  const ev = param.events;
  const env = { shape: ev.map((e) => e.op).join(' ') };
  if (env.shape === 'set exp exp' || env.shape === 'set exp set exp') {
    env.vol = ev[1].v;
    env.a = ev[1].t - at;
    env.dur = ev[ev.length - 1].t - at;
    if (ev.length === 4) env.rel = env.dur - (ev[2].t - at);
    env.floor = [ev[0].v, ev[ev.length - 1].v];
  }
  return env;
}

// Every source node created from index `from` on, described the way the
// instrument table reads: waveform, pitch, filter, envelope, routing.
function voices(ctx, from = 0) {
  return ctx.nodes.slice(from).filter((n) => n.kind === 'oscillator' || n.kind === 'bufferSource').map((src) => {
    const at = src.started;
    const v = { at: round(at), stopAfter: round(src.stopped - at) };
    if (src.kind === 'oscillator') {
      const fe = src.frequency.events;
      Object.assign(v, { wave: src.type, f: round(fe[0].v), det: src.detune.value });
      if (fe[1]) Object.assign(v, { to: round(fe[1].v), toTime: round(fe[1].t - at) });
    } else {
      v.buffer = src.buffer;
      v.offset = src.offset;
    }
    let n = src.outs[0];
    if (n.kind === 'biquad') {
      const fe = n.frequency.events;
      v.filter = { type: n.type, f: round(fe[0].v), q: round(n.Q.value) };
      if (fe[1]) Object.assign(v.filter, { to: round(fe[1].v), time: round(fe[1].t - at) });
      n = n.outs[0];
    }
    v.gain = n.gain;
    const env = readEnvelope(n.gain, at);
    for (const k of ['vol', 'a', 'dur', 'rel']) if (env[k] !== undefined) v[k] = round(env[k]);
    v.shape = env.shape;
    v.floor = env.floor;
    let last = n;
    v.pan = 0;
    if (n.outs.length === 1 && n.outs[0].kind === 'panner') {
      last = n.outs[0];
      v.pan = round(last.pan.value);
    }
    v.dry = last.outs.filter((o) => o.role === 'in').length;
    const sends = last.outs.filter((o) => o.role !== 'in');
    v.rev = sends.length ? round(sends[0].gain.value) : 0;
    v.sendsTo = sends.map((s) => s.outs.map((o) => o.role).join(',')).join(';');
    return v;
  });
}

module.exports = { FakeAudioContext, FakeParam, FakeBuffer, fakeTimers, pageSound, voices, readEnvelope, memoryStorage, round, paramAt };
