'use strict';
// Offline renders of the music and the theme cues in the control panel page,
// shared by the browser tests, `make audio-preview` and the benchmark.
// Install with page.addInitScript(musicProbe); then
//   page.evaluate((o) => window.__music.render(o), options)
// options: { seconds, sr, seed, theme, cue, hidden, steps, pcm, onsets }
//   steps: [{ at, cue } | { at, theme } | { at, play: [cue, arg] } | { at, hold }]
// window.__music.compare(a, b) renders two option sets and returns how far
// apart the two mixes are: the energy of their difference over the energy of
// both (0: the same sound; about 1: unrelated sounds).
// The engine's timers run on the render's own clock: every pending timer that
// is due fires at each suspension, about every 50 ms of audio, so the
// sequencer schedules exactly as it would with a window that is that busy.

function musicProbe() {
  const db = (x) => (x > 0 ? 20 * Math.log10(x) : -300);

  function seeded(seed) {
    let a = seed >>> 0;
    return () => {
      a = (a + 0x6d2b79f5) >>> 0;
      let t = a;
      t = Math.imul(t ^ (t >>> 15), t | 1);
      t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
      return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
  }

  // Note onsets: rises of the frame energy (5.3 ms hops) of the first
  // difference of the mix, which favours attacks over pads and reverb.
  function onsets(L, R, sr) {
    const hop = 256;
    const frames = Math.floor(L.length / hop);
    const e = new Float64Array(frames);
    let prev = 0;
    for (let f = 0; f < frames; f++) {
      let s = 0;
      for (let j = f * hop; j < (f + 1) * hop; j++) {
        const x = L[j] + R[j];
        const d = x - prev;
        prev = x;
        s += d * d;
      }
      e[f] = 10 * Math.log10(s / hop + 1e-14);
    }
    const flux = new Float64Array(frames);
    for (let f = 3; f < frames; f++) flux[f] = Math.max(0, e[f] - Math.max(e[f - 1], e[f - 2], e[f - 3]));
    const found = [];
    for (let f = 3; f < frames - 3; f++) {
      if (flux[f] < 2 || e[f] < -75) continue;
      let peak = true;
      for (let k = -3; k <= 3; k++) if (k && flux[f + k] > flux[f]) peak = false;
      if (peak) found.push({ t: (f * hop) / sr, w: flux[f] });
    }
    return found;
  }

  async function render(opts) {
    const { seconds = 20, sr = 48000, seed, theme = 'clasico', cue, hidden = false, steps = [], pcm = false, win = 0.01 } = opts;
    const { createSound } = await import('/games/zbl/audio/engine.js');
    const ctx = new OfflineAudioContext(2, Math.round(seconds * sr), sr);
    const due = [];
    const clock = () => ctx.currentTime * 1000;
    const S = createSound({
      context: ctx, storage: null, now: clock, hidden: () => hidden,
      random: seed === undefined ? Math.random : seeded(seed),
      timer: (fn, ms) => due.push({ at: clock() + ms, fn }),
    });
    const fire = () => {
      for (let guard = 0; guard < 1000; guard++) {
        const i = due.findIndex((d) => d.at <= clock() + 1e-6);
        if (i < 0) return;
        due.splice(i, 1)[0].fn();
      }
    };
    const run = (s) => {
      if (s.theme !== undefined) S.setTheme(s.theme);
      if (s.hold !== undefined) S.holdMusic(s.hold);
      if (s.play) S.play(...s.play);
      if (s.cue !== undefined) S.cue(s.cue);
    };
    S.unlock();
    S.setTheme(theme);
    if (cue) S.cue(cue);
    const quantum = 128 / sr;
    const every = Math.round(0.05 / quantum) * quantum;
    const marks = new Map();
    for (let k = 1; k * every < seconds - quantum; k++) marks.set(Math.round(k * every / quantum), []);
    for (const s of steps) {
      const q = Math.round((s.at || 0) / quantum);
      if (q === 0) run(s);
      else (marks.get(q) || marks.set(q, []).get(q)).push(s);
    }
    fire();
    for (const [q, list] of marks) {
      ctx.suspend(q * quantum).then(() => {
        list.forEach(run);
        fire();
        ctx.resume();
      });
    }
    const t0 = performance.now();
    const buf = await ctx.startRendering();
    const renderMs = performance.now() - t0;
    if (opts.raw) return buf;
    const L = buf.getChannelData(0);
    const R = buf.getChannelData(1);
    const w = Math.round(win * sr);
    const rms = [];
    let peak = 0, nan = 0, sum = 0;
    for (let i = 0; i < L.length; i += w) {
      let s = 0;
      for (let j = i; j < Math.min(L.length, i + w); j++) {
        if (Number.isNaN(L[j]) || Number.isNaN(R[j])) nan++;
        s += L[j] * L[j] + R[j] * R[j];
        peak = Math.max(peak, Math.abs(L[j]), Math.abs(R[j]));
      }
      sum += s;
      rms.push(Math.round(db(Math.sqrt(s / (2 * w))) * 10) / 10);
    }
    const out = { peak, nan, rms, total: db(Math.sqrt(sum / (2 * L.length))), renderMs, seconds };
    if (opts.onsets !== false) out.onsets = onsets(L, R, sr);
    if (pcm) {
      const ints = new Int16Array(L.length * 2);
      for (let i = 0; i < L.length; i++) {
        ints[2 * i] = Math.round(Math.max(-1, Math.min(1, L[i])) * 32767);
        ints[2 * i + 1] = Math.round(Math.max(-1, Math.min(1, R[i])) * 32767);
      }
      const bytes = new Uint8Array(ints.buffer);
      let bin = '';
      for (let i = 0; i < bytes.length; i += 0x8000) bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      out.pcm = btoa(bin);
    }
    return out;
  }

  async function compare(a, b) {
    const [x, y] = [await render({ ...a, raw: true }), await render({ ...b, raw: true })];
    let diff = 0, both = 0;
    for (let c = 0; c < 2; c++) {
      const p = x.getChannelData(c);
      const q = y.getChannelData(c);
      for (let i = 0; i < p.length; i++) {
        diff += (p[i] - q[i]) ** 2;
        both += p[i] * p[i] + q[i] * q[i];
      }
    }
    return both ? diff / both : 0;
  }

  window.__music = { render, compare };
}

// The step length (s) that best fits a list of onsets between `from` and
// `to`: the onsets' weighted phase coherence on a grid of candidate lengths
// within ±8 % of `expected`; 1 means every onset lies on that grid.
function stepFit(onsets, expected, from = 0, to = Infinity) {
  const list = onsets.filter((o) => o.t >= from && o.t < to);
  const coherence = (len) => {
    let c = 0, s = 0, w = 0;
    for (const o of list) {
      const a = (2 * Math.PI * o.t) / len;
      c += o.w * Math.cos(a);
      s += o.w * Math.sin(a);
      w += o.w;
    }
    return w ? Math.hypot(c, s) / w : 0;
  };
  let best = expected, score = -1;
  for (let f = 0.92; f <= 1.08; f += 0.0002) {
    const r = coherence(expected * f);
    if (r > score) [best, score] = [expected * f, r];
  }
  return { len: best, coherence: score, count: list.length };
}

// The longest stretch (s) of windows below `floor` dBFS, from `from` s on.
function longestQuiet(rms, win, floor, from = 0) {
  let run = 0, longest = 0;
  for (let i = Math.floor(from / win); i < rms.length; i++) {
    run = rms[i] < floor ? run + 1 : 0;
    longest = Math.max(longest, run);
  }
  return longest * win;
}

// A 16-bit PCM WAV file around interleaved little-endian samples.
function wav(data, channels, sr) {
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(channels, 22);
  head.writeUInt32LE(sr, 24);
  head.writeUInt32LE(sr * channels * 2, 28);
  head.writeUInt16LE(channels * 2, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  return Buffer.concat([head, data]);
}

// A mono 440 Hz tone of the given length, rate and peak, as a WAV file.
function toneWav(seconds, sr, peak) {
  const n = Math.round(seconds * sr);
  const data = Buffer.alloc(n * 2);
  for (let i = 0; i < n; i++) data.writeInt16LE(Math.round(peak * Math.sin((2 * Math.PI * 440 * i) / sr)), i * 2);
  return wav(data, 1, sr);
}

const THEMES = ['clasico', 'navidad', 'retro', 'babyshower', 'halloween', 'mexicana'];
const TRACKS = ['tema', 'espera', 'fondo', 'suspenso', 'victoria'];
// bpm of every track under every theme; the Halloween suspense speeds up lap by lap
const BPM = {
  clasico: { tema: 118, espera: 92, fondo: 104, suspenso: 96, victoria: 126 },
  navidad: { tema: 132, espera: 74, fondo: 100, suspenso: 118, victoria: 150 },
  retro: { tema: 118, espera: 92, fondo: 104, suspenso: 100, victoria: 128 },
  babyshower: { tema: 120, espera: 76, fondo: 100, suspenso: 112, victoria: 132 },
  halloween: { tema: 126, espera: 84, fondo: 80, suspenso: 104, victoria: 132 },
  mexicana: { tema: 116, espera: 84, fondo: 104, suspenso: 100, victoria: 140 },
};
const KIT_CUES = ['revelar', 'puntos', 'revelarTarde', 'repetida', 'ronda', 'control', 'ganaRonda', 'ganador', 'tablero',
  'esperaOn', 'esperaOff', 'nuevaPregunta', 'drEntra', 'drListo', 'drTexto', 'drGana', 'drPierde', 'drJugador2'];

// Every effect cue's role, and each role's band of integrated loudness
// (LUFS, the cue alone through the whole mixer at the default volume); the
// clock ticks are held to their margin over the music instead.
const ROLE = {
  fanfare: ['ronda', 'robo', 'ganaRonda', 'ganador', 'empate', 'drEntra', 'drGana', 'drPierde'],
  stinger: ['revelar', 'strike', 'cara', 'repetida', 'especificar', 'tiempo', 'control', 'esperaOff', 'drListo', 'drFin',
    'drCero', 'drJugador2', 'pulsador'],
  effect: ['puntos', 'revelarTarde', 'tablero', 'esperaOn', 'nuevaPregunta', 'drInicio', 'drTexto'],
  clock: ['drTick', 'drTickHi'],
};
const BAND = { fanfare: [-17, -13], stinger: [-18, -11], effect: [-34, -26] };
const roleOf = (cue) => Object.keys(ROLE).find((r) => ROLE[r].includes(cue));
// how far (LU) a theme's version of a track may be from the classic's
const TRACK_SPREAD = 2;

module.exports = { musicProbe, stepFit, longestQuiet, wav, toneWav, THEMES, TRACKS, BPM, KIT_CUES, ROLE, BAND, roleOf, TRACK_SPREAD };
