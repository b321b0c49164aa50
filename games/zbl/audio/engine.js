// The sound engine: options, mixer, the two voices, ducking and the cue entry
// points. It owns time: every voice, instrument and recipe is scheduled on
// the audio clock from an explicit start time, never by a timer.
//
// createSound({ context | contextFactory, storage, now, random, timer })
//   context         an AudioContext or OfflineAudioContext to play into
//   contextFactory  makes the context at the first unlock (default: the
//                   page's AudioContext; none at all means silence)
//   storage         where "zbl.audio" lives (default localStorage; null: nowhere)
//   now             wall clock in ms (default Date.now), for the music hold
//   random          uniform [0, 1) source of noise, impulses and offsets
//   timer           (fn, ms) => id, for the engine's own housekeeping and the
//                   music scheduler
//   hidden          () => boolean: the panel window is hidden (default: the
//                   page's document.hidden); the music looks further ahead
//   warn            where a failing theme kit is reported, once per cue
//   media           how recorded sounds load and play (soundMedia());
//                   none: no files and no uploads, every cue synthesized
//   uploads         the store of uploaded sounds (default soundUploadStore())
//   idle            (fn) => void, runs fn when the page is idle (default:
//                   requestIdleCallback, else a timer); without `context`
//                   the reverb impulses, the noise and the dense textures are
//                   made then, at the rate the engine asks its context for,
//                   so that the first unlock has only nodes to make
//   perf            main-thread clock in ms: a play makes at once the voices
//                   it can within a few ms, the rest a little later (default
//                   performance.now without `context`; with one, and no
//                   perf, every voice is made at once)
import { KEYS } from '../banks/settings.js';
import { SOUND_ALIAS, SOUND_DUCK, SOUND_TRIM, soundEffects } from './sfx.js';
import { SOUND_FILE_IDS, SOUND_MAX_UPLOAD } from './sources.js';
import { soundBuffers } from './buffers.js';
import { soundFiles } from './files.js';
import { soundInstruments } from './instruments.js';
import { soundTracks } from './tracks.js';
import { soundUploadStore } from './uploads.js';
import { SOUND_THEMES } from './audio-temas/kits.js';
import { theme as themeInfo } from '../banks/themes.js';

const MUSIC_LEVEL = 0.45;
const SFX_LEVEL = 0.9;
const WET = 0.45;
const FLOOR = 0.0001;
const TAIL = 0.05;
const DUCK_DOWN = 0.08; // s, the music's way down to a duck level
const DUCK_UP = 1.2; // s, and back up after the hold
const DEFAULTS = Object.freeze({ sfx: true, music: true, volume: 0.8 });
const TRACK_CUES = Object.freeze(['tema', 'espera', 'fondo', 'suspenso', 'victoria']);
const NOISE_TYPES = ['bandpass', 'highpass', 'lowpass'];
// the music sequencer
const FADE = 1.2; // s, every fade in and out of a track
const FIRST_STEP = 0.05; // s from the start to the first step
const PASS_MS = 25;
const AHEAD = 0.6; // s of look-ahead; wide, so that busy frames cannot break the music up
const AHEAD_HIDDEN = 1.5; // hidden windows get throttled timers
const TAILS = 3; // s a stopped track's last notes may still ring
const PREVIEW_MS = 12000;
// A pass makes at most this many voices of the steps already called, on
// top of those that start within MAKE_BY: making a voice costs the main
// thread 0.1-0.2 ms, so a heavy step spreads over a few passes.
const VOICES_PER_PASS = 2;
const MAKE_BY = 0.3; // s
// An effect makes its voices that start within SFX_SOON at once, and the
// others as long as it has spent less than SFX_BUDGET ms; the rest follow in
// passes, each making what starts within MAKE_BY and then some more for the
// same budget. A big fanfare cost one click 13-14 ms.
const SFX_SOON = 0.1; // s
const SFX_BUDGET = 2; // ms
// The rate the live context is asked for, and the prepared buffers' rate.
const LIVE_RATE = 48000;
// What is made at idle time before the first unlock, one per idle call.
const PREPARED = ['impulse0', 'impulse1', 'noise', 'applause', 'jingle', 'sleigh'];

const own = (o, k) => o !== null && typeof o === 'object' && Object.prototype.hasOwnProperty.call(o, k);
const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const num = (v, d) => (typeof v === 'number' && Number.isFinite(v) ? v : d);
const clamp01 = (v) => Math.min(1, Math.max(0, v));
const fromDb = (db) => Math.pow(10, db / 20);

const M = (m) => 440 * Math.pow(2, (m - 69) / 12);

// Melodies as text: note/length pairs, "r" for a rest, "|" between bars,
// e.g. "71/4 71/4 71/8 | r/2 74/6". A list of pairs passes unchanged.
function events(melody) {
  if (typeof melody !== 'string') return Array.isArray(melody) ? melody : [];
  return melody.split(/[\s|]+/).filter(Boolean).map((tok) => {
    const m = /^(r|\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)$/.exec(tok);
    if (!m) throw new SyntaxError('bad note "' + tok + '"');
    return [m[1] === 'r' ? null : Number(m[1]), Number(m[2])];
  });
}

// Positions (in sixteenths) at which notes start, mapped to their pair.
function score(melody) {
  const map = {};
  let pos = 0;
  for (const ev of events(melody)) {
    if (ev[0] !== null && ev[0] !== undefined) map[pos] = ev;
    pos += ev[1];
  }
  Object.defineProperty(map, 'total', { value: pos });
  return map;
}

// Plays a melody (a list of [note | null, length], or its text) once, q
// seconds per length unit; returns the end time.
function phrase(out, t, melody, q, play) {
  let at = t;
  for (const [note, len] of events(melody)) {
    if (note !== null && note !== undefined) play(out, at, note, len * q);
    at += len * q;
  }
  return at;
}

function loadOptions(storage) {
  const o = { ...DEFAULTS };
  let stored;
  try {
    const raw = storage ? storage.getItem(KEYS.audio) : null;
    stored = raw === null || raw === undefined ? null : JSON.parse(raw);
  } catch (e) {
    return o;
  }
  if (!isRecord(stored)) return o;
  if (typeof stored.sfx === 'boolean') o.sfx = stored.sfx;
  if (typeof stored.music === 'boolean') o.music = stored.music;
  if (typeof stored.volume === 'number' && Number.isFinite(stored.volume)) o.volume = clamp01(stored.volume);
  return o;
}

function defaultStorage() {
  try {
    return globalThis.localStorage || null;
  } catch (e) {
    return null; // a page whose storage is blocked
  }
}

// The page's context at the rate the buffers were prepared for; an engine
// that takes no rate gives its own (and the buffers are made at unlock).
function liveFactory() {
  const C = globalThis.AudioContext || globalThis.webkitAudioContext;
  if (typeof C !== 'function') return null;
  return () => {
    try {
      return new C({ sampleRate: LIVE_RATE });
    } catch (e) {
      return new C();
    }
  };
}

function pageIdle(timer) {
  const ric = globalThis.requestIdleCallback;
  return typeof ric === 'function' ? (fn) => ric(fn, { timeout: 2000 }) : (fn) => timer(fn, 50);
}

function pageClock() {
  const p = globalThis.performance;
  return p && typeof p.now === 'function' ? () => p.now() : () => Date.now();
}

// An offline context renders on demand, so it counts as running before
// its rendering starts.
const isOffline = (c) => typeof c.startRendering === 'function';

function pageHidden() {
  const d = globalThis.document;
  return !!d && d.hidden === true;
}

function consoleWarn(text, err) {
  if (globalThis.console && typeof console.warn === 'function') console.warn(text, err);
}

export function createSound(opts) {
  const o = isRecord(opts) ? opts : {};
  const storage = 'storage' in o ? o.storage : defaultStorage();
  const now = typeof o.now === 'function' ? o.now : () => Date.now();
  const random = typeof o.random === 'function' ? o.random : Math.random;
  const timer = typeof o.timer === 'function' ? o.timer
    : (fn, ms) => (typeof setTimeout === 'function' ? setTimeout(fn, ms) : undefined);
  const factory = o.context ? () => o.context : typeof o.contextFactory === 'function' ? o.contextFactory : liveFactory();
  const hidden = typeof o.hidden === 'function' ? o.hidden : pageHidden;
  const warn = typeof o.warn === 'function' ? o.warn : consoleWarn;
  const media = isRecord(o.media) ? o.media : null;
  const store = 'uploads' in o ? o.uploads : soundUploadStore();
  const idle = typeof o.idle === 'function' ? o.idle : pageIdle(timer);
  const live = !o.context; // the page's own engine, on the page's context
  const perf = typeof o.perf === 'function' ? o.perf : live ? pageClock() : null;

  const options = loadOptions(storage);
  let ctx = null;
  let g = null; // the mixer once unlocked
  const buffers = {};
  // sample data made before the first unlock, for a context at LIVE_RATE
  const prepared = { rate: LIVE_RATE };
  let duckLevel = 1;
  let duckEnd = 0;
  let duckCurve = null; // the newest duck's ramp: { t0, from, target, back }
  let theme = 'clasico';
  let jingleFlag = false;
  let wanted = 'off';
  let holdUntil = 0;
  let holdToken = 0; // only the newest hold timer re-applies
  let current = null; // the PlayingTrack sounding now
  let previewing = false;
  let previewToken = 0;
  const kits = {};
  const broken = new Set(); // "theme/cue" of kit parts that threw: the default plays

  function later(ms, fn) {
    try {
      timer(() => {
        try { fn(); } catch (e) { /* housekeeping never reports */ }
      }, ms);
    } catch (e) {
      // no timers: the lazy paths still build what is needed
    }
  }

  function saveOptions() {
    try {
      if (storage) storage.setItem(KEYS.audio, JSON.stringify(options));
    } catch (e) {
      // a full or blocked store: the options stay in memory
    }
  }

  function running() {
    return !!g && ctx.state !== 'closed' && (ctx.state === 'running' || isOffline(ctx));
  }

  // --- buffers made ahead ---------------------------------------------------
  let impulses = 0; // reverbs made: the first two take the prepared impulses
  const recipes = {
    impulse0: (sr) => soundBuffers.impulse(sr, random),
    impulse1: (sr) => soundBuffers.impulse(sr, random),
    noise: (sr) => soundBuffers.whiteNoise(sr, random, 3),
    applause: (sr) => soundBuffers.applause(sr, random),
    jingle: (sr) => soundBuffers.jingle(sr, random),
    sleigh: (sr) => soundBuffers.sleigh(sr, random),
  };

  // One buffer's data per idle call, until all are made or a context exists.
  function prepareNext() {
    if (ctx) return;
    const name = PREPARED.find((n) => !prepared[n]);
    if (!name) return;
    prepared[name] = recipes[name](prepared.rate);
    if (!PREPARED.some((n) => !prepared[n])) return;
    try {
      idle(prepareNext);
    } catch (e) {
      // no idle time: the rest is made when first needed
    }
  }

  // The prepared data of a buffer if it fits this context; handed over once.
  function take(name) {
    const data = ctx && ctx.sampleRate === prepared.rate ? prepared[name] : null;
    prepared[name] = null;
    return data || null;
  }

  // --- the mixer -----------------------------------------------------------
  function makeBuffer(channels) {
    const b = ctx.createBuffer(channels.length, channels[0].length, ctx.sampleRate);
    channels.forEach((data, i) => b.getChannelData(i).set(data));
    return b;
  }

  // `in` and `rev` feed the bus level; `rev` through its own reverb.
  function makeBus(level, dest, reverbAfter = 0) {
    const gain = ctx.createGain();
    gain.gain.value = level;
    gain.connect(dest);
    const input = ctx.createGain();
    input.connect(gain);
    const rev = ctx.createGain();
    const conv = ctx.createConvolver();
    const impulse = makeBuffer(take(impulses++ ? 'impulse1' : 'impulse0') || soundBuffers.impulse(ctx.sampleRate, random));
    // A reverb takes its impulse apart on the main thread (some 11 ms in
    // chromium): the page's engine hands it over in a task of its own, so
    // that neither the first click nor a cut waits for it.
    if (live) later(reverbAfter, () => { if (!conv.buffer) conv.buffer = impulse; });
    else conv.buffer = impulse;
    const wet = ctx.createGain();
    wet.gain.value = WET;
    rev.connect(conv);
    conv.connect(wet);
    wet.connect(gain);
    return { io: Object.freeze({ in: input, rev }), gain, conv, nodes: [input, rev, conv, wet, gain] };
  }

  function build(c) {
    ctx = c;
    const comp = c.createDynamicsCompressor();
    comp.threshold.value = -14;
    comp.knee.value = 6;
    comp.ratio.value = 6;
    comp.attack.value = 0.003;
    comp.release.value = 0.25;
    const limiter = c.createWaveShaper();
    limiter.curve = soundBuffers.limiterCurve();
    comp.connect(limiter);
    limiter.connect(c.destination);
    // what leaves the engine, for the panel's level meter
    const meter = typeof c.createAnalyser === 'function' ? c.createAnalyser() : null;
    if (meter) limiter.connect(meter);
    const master = c.createGain();
    master.gain.value = options.volume;
    master.connect(comp);
    const duck = c.createGain();
    duck.gain.value = 1;
    duck.connect(master);
    const mix = { comp, limiter, master, duck };
    g = mix;
    mix.meter = meter;
    mix.music = makeBus(MUSIC_LEVEL, duck, 60); // the effects' reverb first
    mix.sfx = makeBus(SFX_LEVEL, master);
    mix.noise = makeBuffer(take('noise') || soundBuffers.whiteNoise(c.sampleRate, random, 3));
    // dense textures are ready before the first cue that wants them
    later(300, () => bufferFor('applause'));
    later(500, () => bufferFor('jingle'));
  }

  function bufferFor(name) {
    if (!g) return null;
    if (!buffers[name]) {
      const B = soundBuffers;
      const sr = ctx.sampleRate;
      if (name === 'applause') buffers.applause = makeBuffer(take('applause') || B.applause(sr, random));
      else if (name === 'jingle' || name === 'sleigh') {
        buffers.jingle = makeBuffer(take('jingle') || B.jingle(sr, random));
        buffers.sleigh = makeBuffer(take('sleigh') || B.sleigh(sr, random));
      }
    }
    return buffers[name] || null;
  }

  // --- voices --------------------------------------------------------------
  function envelope(param, t, dur, p) {
    const vol = Math.max(FLOOR, num(p.vol, 0.2));
    const a = num(p.a, 0.005);
    // silent from now: a start that rounds to the sample before t must not
    // pass that one sample at the default gain of 1
    param.value = FLOOR;
    param.setValueAtTime(FLOOR, t);
    param.exponentialRampToValueAtTime(vol, t + a);
    if (typeof p.rel === 'number') param.setValueAtTime(vol, Math.max(t + a, t + dur - p.rel));
    param.exponentialRampToValueAtTime(FLOOR, t + dur);
  }

  function route(node, out, pan, rev) {
    let last = node;
    if (pan) {
      const pn = ctx.createStereoPanner();
      pn.pan.value = pan;
      last.connect(pn);
      last = pn;
    }
    last.connect(out.in);
    if (rev > 0) {
      const send = ctx.createGain();
      send.gain.value = rev;
      last.connect(send);
      send.connect(out.rev);
    }
  }

  // While a music step runs, its voices wait in its track's queue for the
  // scheduling passes to make them (see makeVoices).
  let waiting = null;

  function osc(out, t, type, f, dur, params) {
    if (!g) return;
    if (waiting) {
      waiting.push({ t, make: () => makeOsc(out, t, type, f, dur, params) });
      return;
    }
    makeOsc(out, t, type, f, dur, params);
  }

  function makeOsc(out, t, type, f, dur, params) {
    const p = params || {};
    const src = ctx.createOscillator();
    src.type = type;
    // the value first, as with the gains: the engines hold a parameter's
    // default until the next 128-sample block after a start, whatever the
    // automation says (a note began at 440 Hz)
    src.frequency.value = f;
    src.frequency.setValueAtTime(f, t);
    if (p.det) src.detune.value = p.det;
    if (p.to > 0) src.frequency.exponentialRampToValueAtTime(p.to, t + num(p.toTime, dur));
    let last = src;
    if (p.lp > 0) {
      const lp = ctx.createBiquadFilter();
      lp.type = 'lowpass';
      lp.Q.value = num(p.q, 0.7);
      lp.frequency.value = p.lp;
      lp.frequency.setValueAtTime(p.lp, t);
      if (p.lpTo > 0) lp.frequency.exponentialRampToValueAtTime(p.lpTo, t + num(p.lpTime, dur));
      last.connect(lp);
      last = lp;
    }
    const env = ctx.createGain();
    envelope(env.gain, t, dur, p);
    last.connect(env);
    route(env, out, p.pan, p.rev);
    src.start(t);
    src.stop(t + dur + TAIL);
  }

  function noise(out, t, dur, params) {
    if (!g) return;
    if (waiting) {
      waiting.push({ t, make: () => makeNoise(out, t, dur, params) });
      return;
    }
    makeNoise(out, t, dur, params);
  }

  function makeNoise(out, t, dur, params) {
    const p = params || {};
    const src = ctx.createBufferSource();
    src.buffer = g.noise;
    const filter = ctx.createBiquadFilter();
    filter.type = NOISE_TYPES.includes(p.type) ? p.type : 'bandpass';
    filter.Q.value = num(p.q, 0.8);
    const f = num(p.f, 1000);
    filter.frequency.value = f; // as for the oscillators
    filter.frequency.setValueAtTime(f, t);
    if (p.fTo > 0) filter.frequency.exponentialRampToValueAtTime(p.fTo, t + dur);
    const env = ctx.createGain();
    envelope(env.gain, t, dur, p);
    src.connect(filter);
    filter.connect(env);
    route(env, out, p.pan, p.rev);
    src.start(t, random() * Math.max(0, 2.9 - dur));
    src.stop(t + dur + TAIL);
  }

  // One buffer source; `shape` draws its gain. Used by the instruments.
  function sample(out, t, name, offset, stopAt, rev, shape) {
    if (waiting) {
      waiting.push({ t, make: () => makeSample(out, t, name, offset, stopAt, rev, shape) });
      return;
    }
    makeSample(out, t, name, offset, stopAt, rev, shape);
  }

  function makeSample(out, t, name, offset, stopAt, rev, shape) {
    const buf = bufferFor(name);
    if (!buf) return;
    const src = ctx.createBufferSource();
    src.buffer = buf;
    const env = ctx.createGain();
    env.gain.value = FLOOR; // as in envelope()
    shape(env.gain);
    src.connect(env);
    route(env, out, 0, rev);
    src.start(t, offset);
    src.stop(stopAt);
  }

  function duration(name) {
    const buf = bufferFor(name);
    return buf ? buf.duration : 0;
  }

  // --- ducking -------------------------------------------------------------
  // While a hold lasts, the deeper of its level and the new one wins; the
  // return to 1 is timed from the newest duck alone. Each duck starts from
  // the level the gain has at that moment, on its way down, held or back up:
  // starting from the held level (or 1) lifted the music in one sample when
  // a cue came while it was coming back.
  function duckAt(t) {
    const c = duckCurve;
    if (!c) return 1;
    if (t <= c.t0) return c.from;
    if (t < c.t0 + DUCK_DOWN) return c.from + ((c.target - c.from) * (t - c.t0)) / DUCK_DOWN;
    if (t <= c.back) return c.target;
    if (t < c.back + DUCK_UP) return c.target + ((1 - c.target) * (t - c.back)) / DUCK_UP;
    return 1;
  }

  function duck(level, hold) {
    if (!g) return;
    const lv = num(level, 1);
    const hd = Math.max(DUCK_DOWN, num(hold, 0));
    const t = ctx.currentTime;
    const from = duckAt(t);
    const target = Math.min(lv, t < duckEnd ? duckLevel : 1);
    const p = g.duck.gain;
    p.cancelScheduledValues(t);
    p.setValueAtTime(from, t);
    p.linearRampToValueAtTime(target, t + DUCK_DOWN);
    p.setValueAtTime(target, t + hd);
    p.linearRampToValueAtTime(1, t + hd + DUCK_UP);
    duckCurve = { t0: t, from, target, back: t + hd };
    duckLevel = target;
    duckEnd = Math.max(duckEnd, t + hd);
    if (files) files.duck(target, hd);
  }

  // --- recorded sounds (files.js) ------------------------------------------
  let files = null;
  // A replacement file or upload for a cue under the current theme.
  const fileFor = (cue) => (files ? files.fileFor(cue) : null);
  const playFile = (file) => files && files.playEffect(file);
  const stopFileEffects = () => files && files.stopEffects();
  // A music file for a cue: its PlayingTrack, which has no fade pair.
  const startFileTrack = (cue, key, file, preview) => (files ? files.startTrack(cue, key, file, preview) : null);
  const stopFileTrack = (track) => files && files.stopTrack(track);
  // Each theme's sound folder is looked at once.
  const probeTheme = (id) => files && files.probeTheme(id);

  function kitRecipe(cue) {
    const k = own(kits, theme) ? kits[theme] : null;
    const fn = k && own(k.sfx, cue) ? k.sfx[cue] : null;
    return typeof fn === 'function' && !broken.has(theme + '/' + cue) ? fn : null;
  }

  // A level trim in dB: a kit's for its own cues and tracks, the default
  // table's for the default cues.
  function trimOf(id, kind, cue) {
    const k = id && own(kits, id) ? kits[id] : null;
    const table = k ? (isRecord(k.trim) && isRecord(k.trim[kind]) ? k.trim[kind] : {}) : kind === 'sfx' ? SOUND_TRIM : {};
    return own(table, cue) ? num(table[cue], 0) : 0;
  }

  // The output a cue plays into: the effects bus, through a pair of gains
  // when the cue has a trim.
  function trimmed(io, db) {
    if (!db) return io;
    const pair = [ctx.createGain(), ctx.createGain()];
    pair.forEach((n, i) => {
      n.gain.value = fromDb(db);
      n.connect(i ? io.rev : io.in);
    });
    return Object.freeze({ in: pair[0], rev: pair[1] });
  }

  function kitTrack(cue) {
    const k = own(kits, theme) ? kits[theme] : null;
    const def = k && own(k.tracks, cue) ? k.tracks[cue] : null;
    return isRecord(def) ? def : null;
  }

  // A kit part that throws is reported once and replaced by the default.
  function failed(part, err) {
    if (broken.has(part)) return;
    broken.add(part);
    try {
      warn('sound: the theme kit\'s "' + part + '" failed; the normal sound plays instead', err);
    } catch (e) {
      // reporting must not stop anything either
    }
  }

  // --- the toolbox ---------------------------------------------------------
  function holdMusic(seconds) {
    const s = num(seconds, 0);
    if (s > 0) holdUntil = Math.max(holdUntil, now() + s * 1000);
  }

  const I = soundInstruments({ osc, noise, M, sample, duration, random });
  const kit = { I, M, score, phrase, hold: holdMusic, osc, noise };
  kit.TRACKS = soundTracks(kit);
  kit.SFX = soundEffects(kit);
  Object.freeze(kit);
  const SFX = kit.SFX;
  const ALIAS = SOUND_ALIAS;
  const DUCK = SOUND_DUCK;

  // --- music -----------------------------------------------------------------
  // Which version of a cue would play now under the current theme.
  function versionKey(cue) {
    const file = fileFor('musica-' + cue);
    if (file) return 'file:' + file.address;
    if (kitTrack(cue)) return 'tema:' + theme;
    return jingleFlag && cue !== 'suspenso' ? 'normal:cascabeles' : 'normal';
  }

  function stepLength(def) {
    const bpm = num(def.bpm, 0);
    return 15 / (bpm >= 20 && bpm <= 400 ? bpm : 120);
  }

  // A synthesized track: its rule plays into a fade pair in front of the
  // music bus, so the whole track, reverb included, fades in and out. The
  // rule works on a copy of its TrackDef, so a tempo it changes starts
  // afresh with every start.
  function startSynth(cue, key, preview) {
    const mine = kitTrack(cue);
    const part = theme + '/' + cue;
    const useKit = !!mine && !broken.has(part);
    const t = ctx.currentTime;
    const fade = [ctx.createGain(), ctx.createGain()];
    // the kit's level trim for this track rides on the fade
    const level = useKit ? fromDb(trimOf(theme, 'tracks', cue)) : 1;
    for (const f of fade) {
      f.gain.value = FLOOR;
      f.gain.setValueAtTime(FLOOR, t);
      f.gain.linearRampToValueAtTime(level, t + FADE);
    }
    fade[0].connect(g.music.io.in);
    fade[1].connect(g.music.io.rev);
    const track = {
      cue, key, preview, part: useKit ? part : null,
      def: { ...(useKit ? mine : kit.TRACKS[cue]) },
      bells: !mine && jingleFlag && cue !== 'suspenso',
      io: Object.freeze({ in: fade[0], rev: fade[1] }),
      fade, level, start: t, next: t + FIRST_STEP, index: 0, fadeLen: FADE, stopped: false, queue: [],
    };
    schedule(track);
    return track;
  }

  // A theme track that fails gives way to the default from here on.
  function useDefault(track, err) {
    if (!track.part) return false;
    failed(track.part, err);
    track.part = null;
    track.def = { ...kit.TRACKS[track.cue] };
    return true;
  }

  function playStep(track, len) {
    const { io, next: t, index: i } = track;
    waiting = track.queue;
    try {
      track.def.step(io, t, i, len);
    } catch (e) {
      // the default itself failing leaves this step silent
      if (useDefault(track, e)) {
        try { track.def.step(io, t, i, len); } catch (e2) { /* silent step */ }
      }
    }
    if (track.bells && i % (track.def.bpm < 100 ? 4 : 2) === 0) I.jingle(io, t, i % 4 === 0 ? 0.05 : 0.03);
    waiting = null;
  }

  // The queued voices that start soon, and a few more; all of them when
  // `all` is set (a hidden window's timers are too slow to spread them).
  function makeVoices(track, all) {
    const q = track.queue;
    const now = ctx.currentTime;
    const soon = now + MAKE_BY;
    let budget = VOICES_PER_PASS;
    let kept = 0;
    for (let k = 0; k < q.length; k++) {
      const v = q[k];
      if (v.t < now) continue; // too late to sound in time: dropped
      if (all || v.t < soon || budget-- > 0) {
        try {
          v.make();
        } catch (e) {
          useDefault(track, e);
        }
      } else {
        q[kept++] = v;
      }
    }
    q.length = kept;
  }

  // One scheduling pass: every step that falls due within the look-ahead
  // gets its voices now, on the audio clock; then the next pass is armed.
  function schedule(track) {
    if (track.stopped) return;
    if (running()) {
      const len = stepLength(track.def);
      const t = ctx.currentTime;
      if (track.next < t) {
        // the window slept past whole steps: they are dropped, not crammed in
        const missed = Math.ceil((t - track.next) / len);
        track.next += missed * len;
        track.index += missed;
      }
      const away = hidden();
      const until = t + (away ? AHEAD_HIDDEN : AHEAD);
      while (track.next < until && !track.stopped) {
        playStep(track, len);
        track.next += len;
        track.index += 1;
      }
      makeVoices(track, away);
    }
    later(PASS_MS, () => schedule(track));
  }

  // Fades out from wherever its fade-in had got to; the notes already
  // scheduled ring on through the falling gains.
  function stopTrack(track) {
    if (!track || track.stopped) return;
    track.stopped = true;
    if (!track.fade) {
      stopFileTrack(track);
      return;
    }
    makeVoices(track, true); // what was called still sounds, through the fade
    const t = ctx.currentTime;
    const level = Math.max(FLOOR, Math.min(1, (t - track.start) / track.fadeLen) * track.level);
    for (const f of track.fade) {
      f.gain.cancelScheduledValues(t);
      f.gain.setValueAtTime(level, t);
      f.gain.linearRampToValueAtTime(FLOOR, t + track.fadeLen);
    }
    later((track.fadeLen + TAILS) * 1000, () => track.fade.forEach((n) => n.disconnect()));
  }

  function startMusic(cue, key, preview) {
    const file = fileFor('musica-' + cue);
    return (file && startFileTrack(cue, key, file, preview)) || startSynth(cue, key, preview);
  }

  function applyMusic() {
    if (!running() || previewing) return;
    const cue = options.music && TRACK_CUES.includes(wanted) ? wanted : null;
    const key = cue ? versionKey(cue) : null;
    if (current && current.cue === cue && current.key === key) return;
    if (current) stopTrack(current);
    current = null;
    if (!cue) return;
    const wait = holdUntil - now();
    if (wait > 0) {
      // the old music has faded; the new one waits in silence for the fanfare
      const token = ++holdToken;
      later(wait, () => { if (token === holdToken) applyMusic(); });
      return;
    }
    current = startMusic(cue, key, false);
  }

  function endPreview() {
    previewToken += 1;
    previewing = false;
    if (current && current.preview) {
      stopTrack(current);
      current = null;
    }
    applyMusic();
  }

  // Listening from the personalization window: a music cue plays for 12 s
  // as it would sound now, whatever the switches, the mode and the hold; an
  // effect plays once, even with the effects off, without ducking.
  function preview(id) {
    if (!running() || typeof id !== 'string') return false;
    if (id.startsWith('musica-')) {
      const cue = id.slice('musica-'.length);
      if (!TRACK_CUES.includes(cue)) return false;
      const token = ++previewToken;
      if (current) stopTrack(current);
      current = startMusic(cue, versionKey(cue), true);
      previewing = true;
      later(PREVIEW_MS, () => { if (token === previewToken) endPreview(); });
      return true;
    }
    if (!own(SFX, id)) return false;
    const arg = id === 'tablero' ? 8 : id === 'ronda' ? 1 : undefined;
    sound(resolve(id), arg);
    return true;
  }

  function stopPreview() {
    if (previewing) endPreview();
  }

  // --- operations ----------------------------------------------------------
  function unlock() {
    if (!ctx) {
      if (!factory) return;
      let c;
      try {
        c = factory();
      } catch (e) {
        return; // no audio facility: silence
      }
      if (!c) return;
      try {
        build(c);
      } catch (e) {
        ctx = null;
        g = null;
        return;
      }
    }
    if (ctx.state === 'suspended' && !isOffline(ctx) && typeof ctx.resume === 'function') {
      try {
        Promise.resolve(ctx.resume()).then(applyMusic, () => {});
      } catch (e) {
        // a context that cannot resume stays silent
      }
    } else {
      applyMusic();
    }
  }

  // The alias stands in while the cue has no sound of its own.
  const resolve = (name) => (own(ALIAS, name) && !fileFor(name) && !kitRecipe(name) ? ALIAS[name] : name);

  // A cue's file, else its theme recipe, else its default recipe; a theme
  // recipe that throws gives way to the default, now and from then on.
  function sound(cue, arg) {
    const file = fileFor(cue);
    if (file) {
      playFile(file);
      return;
    }
    const t = ctx.currentTime + 0.01;
    const recipe = kitRecipe(cue);
    const calls = [];
    waiting = calls;
    try {
      if (recipe) {
        try {
          recipe(trimmed(g.sfx.io, trimOf(theme, 'sfx', cue)), t, arg);
          return;
        } catch (e) {
          failed(theme + '/' + cue, e);
        }
      }
      try {
        SFX[cue](trimmed(g.sfx.io, trimOf(null, 'sfx', cue)), t, arg);
      } catch (e) {
        // what cannot play stays silent
      }
    } finally {
      waiting = null;
      effectVoices(calls);
    }
  }

  // --- effect voices ---------------------------------------------------------
  // The voices of the effects played, waiting to be made, by start time.
  let pendingFx = [];
  let fxArmed = false;

  const makeVoice = (v) => {
    try {
      v.make();
    } catch (e) {
      // a voice that cannot be made stays silent
    }
  };

  // Makes what starts before `soon`, then more while the budget lasts; an
  // offline render or a hidden window (slow timers) makes everything.
  function makeFx(list, soon) {
    const all = !perf || isOffline(ctx) || hidden();
    const t0 = all ? 0 : perf();
    const now = ctx.currentTime;
    const left = [];
    for (const v of list) {
      if (v.t < now) continue; // too late to sound in time: dropped
      if (all || v.t < soon || perf() - t0 < SFX_BUDGET) makeVoice(v);
      else left.push(v);
    }
    return left;
  }

  function effectVoices(calls) {
    if (!calls.length) return;
    calls.sort((a, b) => a.t - b.t);
    const left = makeFx(calls, ctx.currentTime + SFX_SOON);
    if (!left.length) return;
    pendingFx = pendingFx.concat(left).sort((a, b) => a.t - b.t);
    armFx();
  }

  function armFx() {
    if (fxArmed) return;
    fxArmed = true;
    later(PASS_MS, fxPass);
  }

  function fxPass() {
    fxArmed = false;
    if (!g || !pendingFx.length) return;
    pendingFx = makeFx(pendingFx, ctx.currentTime + MAKE_BY);
    if (pendingFx.length) armFx();
  }

  function play(name, arg) {
    if (typeof name !== 'string' || !own(SFX, name) || !options.sfx || !running()) return;
    const cue = resolve(name);
    sound(cue, arg);
    if (own(DUCK, cue)) duck(DUCK[cue].level, DUCK[cue].hold);
  }

  // The old bus fades out and is dropped; a fresh one takes new cues at once.
  function stopEffects() {
    stopFileEffects();
    pendingFx = [];
    if (!g) return;
    const old = g.sfx;
    const t = ctx.currentTime;
    old.gain.gain.cancelScheduledValues(t);
    old.gain.gain.setTargetAtTime(FLOOR, t, 0.03);
    later(400, () => {
      old.nodes.forEach((n) => n.disconnect());
      // A reverb holds some 30 MiB of the web process until the collector
      // finds its node, which may be long after; a one-frame impulse hands
      // them back now (WebKit ignores a null one).
      try {
        old.conv.buffer = ctx.createBuffer(2, 1, ctx.sampleRate);
      } catch (e) {
        // an engine that keeps its first impulse frees it with the node
      }
    });
    g.sfx = makeBus(SFX_LEVEL, g.master);
  }

  function setVolume(v) {
    if (typeof v !== 'number' || !Number.isFinite(v)) return;
    options.volume = clamp01(v);
    saveOptions();
    if (g) g.master.gain.setTargetAtTime(options.volume, ctx.currentTime, 0.05);
    if (files) files.volumeChanged();
  }

  function setEnabled(which, on) {
    if (which !== 'sfx' && which !== 'music') return;
    options[which] = !!on;
    saveOptions();
    if (which === 'music') applyMusic();
  }

  function setTheme(id) {
    const info = themeInfo(id);
    const next = info && typeof info.id === 'string' ? info.id : 'clasico';
    const flag = !!(info && info.jingle);
    if (next === theme && flag === jingleFlag) return;
    theme = next;
    jingleFlag = flag;
    probeTheme(next);
    later(0, applyMusic);
  }

  function cue(name) {
    if (name === wanted) return;
    wanted = name;
    later(0, applyMusic);
  }

  function registerTheme(id, themeKit) {
    if (typeof id === 'string' && isRecord(themeKit)) kits[id] = themeKit;
  }

  function themeHas(id) {
    const k = own(kits, id) ? kits[id] : null;
    const defined = (map, names, ok) => (k && isRecord(map) ? names.filter((n) => own(map, n) && ok(map[n])) : []);
    return {
      sfx: defined(k && k.sfx, Object.keys(SFX), (v) => typeof v === 'function'),
      tracks: defined(k && k.tracks, TRACK_CUES, isRecord),
    };
  }

  // The page's own engine gets its buffers ready while nobody is asking.
  if (live && factory) {
    try {
      idle(prepareNext);
    } catch (e) {
      // made at unlock instead
    }
  }

  // Every theme's kit joins the engine; one that fails to build leaves its
  // theme on the default sounds.
  for (const id of Object.keys(SOUND_THEMES)) {
    try {
      registerTheme(id, SOUND_THEMES[id](kit));
    } catch (e) {
      failed(id, e);
    }
  }

  files = soundFiles({
    media, store, later, now, alias: ALIAS,
    theme: () => theme,
    kitHas: (id) => (id.startsWith('musica-') ? !!kitTrack(id.slice('musica-'.length)) : !!kitRecipe(id)),
    volume: () => options.volume,
    applyMusic,
  });
  const noFiles = () => Promise.reject(new Error('Este navegador no permite guardar archivos'));

  return Object.freeze({
    MUSIC_LEVEL, SFX_LEVEL, DUCK, ALIAS, kit,
    MAX_UPLOAD: SOUND_MAX_UPLOAD,
    ids: () => SOUND_FILE_IDS.slice(),
    sourceOf: (id) => (files ? files.sourceOf(id) : { kind: 'generado', scope: null, name: null, of: null }),
    replaced: () => (files ? files.replaced() : []),
    tooLarge: () => (files ? files.tooLarge() : []),
    uploadedCount: () => (files ? files.uploadedCount() : 0),
    uploadsList: () => (files ? files.uploadsList() : []),
    onUploadsChange: (fn) => { if (files) files.onUploadsChange(fn); },
    // promises: resolve true, or reject with an Error whose message is the
    // operator's notice
    upload: (id, scope, file) => (files ? files.upload(id, scope, file) : noFiles()),
    removeUpload: (id, scope) => (files ? files.removeUpload(id, scope) : noFiles()),
    unlock,
    unlocked: running,
    get: (key) => (own(options, key) ? options[key] : undefined),
    setEnabled, setVolume, play, stopEffects, duck,
    setTheme,
    theme: () => theme,
    cue, holdMusic, registerTheme, themeHas,
    preview, stopPreview,
    previewing: () => previewing,
    // the track sounding now: its cue and version key, or null
    playing: () => (current ? { cue: current.cue, key: current.key, preview: !!current.preview } : null),
    // the context in use once unlocked (tests and benchmarks render from it)
    context: () => ctx,
    // an analyser of the engine's output once unlocked, or null
    meter: () => (g && g.meter ? g.meter : null),
  });
}
