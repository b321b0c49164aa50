// The instrument set: fixed recipes of oscillator and noise voices, or one
// voice on a precomputed buffer. Every instrument takes the output and a start
// time on the audio clock first and schedules everything at once.
const FLOOR = 0.0001;

// Pan of note i of n across a width w; a single note sits left of centre.
function spread(i, n, w) {
  return (n > 1 ? i / (n - 1) - 0.5 : -0.5) * w;
}

// `core` is the engine's side: { osc, noise, M, sample, duration, random }.
export function soundInstruments(core) {
  const { osc, noise, M, sample, duration, random } = core;

  // A buffer played from `offset` for `len` s, its level moving linearly.
  function bufferVoice(out, t, name, offset, len, from, to, rev) {
    sample(out, t, name, offset, t + len + 0.02, rev, (g) => {
      g.setValueAtTime(Math.max(FLOOR, from), t);
      g.linearRampToValueAtTime(Math.max(FLOOR, to), t + len);
    });
  }

  const I = {
    kick(out, t, v) {
      osc(out, t, 'sine', 160, 0.4, { vol: v, a: 0.002, to: 42, toTime: 0.11 });
      noise(out, t, 0.02, { type: 'highpass', f: 3500, vol: 0.2 * v });
    },
    snare(out, t, v) {
      noise(out, t, 0.18, { f: 2000, q: 0.7, vol: v, rev: 0.15 });
      osc(out, t, 'triangle', 220, 0.1, { vol: 0.5 * v, to: 160 });
    },
    clap(out, t, v) {
      for (const dt of [0, 0.011, 0.023]) noise(out, t + dt, 0.1, { f: 1300, q: 1.1, vol: v, rev: 0.25 });
    },
    hat(out, t, v, open) {
      noise(out, t, open ? 0.22 : 0.035, { type: 'highpass', f: 8000, vol: v, pan: 0.25 });
    },
    shaker(out, t, v) {
      noise(out, t, 0.06, { type: 'highpass', f: 6000, vol: v, a: 0.02, pan: -0.3 });
    },
    bass(out, t, f, dur, v) {
      osc(out, t, 'sawtooth', f, dur, { vol: 0.5 * v, a: 0.004, lp: 900, lpTo: 220, lpTime: Math.min(dur, 0.15), q: 3 });
      osc(out, t, 'sine', f, dur, { vol: v, a: 0.004 });
    },
    epiano(out, t, f, dur, v, pan) {
      osc(out, t, 'sine', f, dur, { vol: v, a: 0.004, rev: 0.35, pan });
      osc(out, t, 'sine', 2 * f, Math.min(dur, 0.5), { vol: 0.25 * v, a: 0.003, rev: 0.35, pan });
      osc(out, t, 'triangle', 4 * f, 0.12, { vol: 0.08 * v, a: 0.002, pan });
    },
    bell(out, t, f, v, pan, len = 1.6) {
      osc(out, t, 'sine', f, len, { vol: v, a: 0.002, rev: 0.5, pan });
      osc(out, t, 'sine', 2.76 * f, 0.45 * len, { vol: 0.35 * v, a: 0.002, rev: 0.5, pan });
      osc(out, t, 'sine', 5.4 * f, 0.2 * len, { vol: 0.15 * v, a: 0.002, rev: 0.5, pan });
    },
    pluck(out, t, f, v, pan) {
      osc(out, t, 'triangle', f, 0.35, { vol: v, a: 0.002, lp: 4000, lpTo: 900, rev: 0.3, pan });
    },
    brass(out, t, notes, dur, v) {
      notes.forEach((note, i) => {
        const p = { vol: v, a: 0.02, rel: Math.min(0.25, 0.4 * dur), lp: 700, lpTo: 3600, lpTime: 0.06, q: 1.2,
          rev: 0.35, pan: spread(i, notes.length, 0.5) };
        osc(out, t, 'sawtooth', M(note), dur, { ...p, det: -7 });
        osc(out, t, 'sawtooth', M(note), dur, { ...p, det: 7 });
      });
    },
    pad(out, t, notes, dur, v) {
      notes.forEach((note, i) => {
        const pan = spread(i, notes.length, 0.6);
        const p = { vol: v, a: 0.25 * dur, rel: 0.3 * dur, rev: 0.5 };
        osc(out, t, 'sawtooth', M(note), dur, { ...p, det: -8, lp: 1100, pan });
        osc(out, t, 'triangle', M(note), dur, { ...p, det: 8, pan: -pan });
      });
    },
    timp(out, t, f, v) {
      osc(out, t, 'sine', 1.06 * f, 1, { vol: v, a: 0.003, to: f, toTime: 0.1, rev: 0.3 });
      noise(out, t, 0.12, { type: 'lowpass', f: 320, vol: 0.5 * v });
    },
    roll(out, t, dur, f, from, to) {
      for (let i = 0; i * 0.055 < dur - 1e-9; i++) {
        const x = i * 0.055;
        I.timp(out, t + x, f, from + ((to - from) * x) / dur);
      }
    },
    snareRoll(out, t, dur, from, to) {
      for (let i = 0; i * 0.045 < dur - 1e-9; i++) {
        const x = i * 0.045;
        I.snare(out, t + x, from + ((to - from) * x) / dur);
      }
    },
    crash(out, t, v) {
      noise(out, t, 2.2, { type: 'highpass', f: 4500, vol: v, a: 0.002, rev: 0.4 });
      noise(out, t, 1, { f: 9000, q: 0.5, vol: 0.5 * v, a: 0.002 });
    },
    boom(out, t, v) {
      osc(out, t, 'sine', 95, 1.5, { vol: v, a: 0.003, to: 30, toTime: 1 });
      noise(out, t, 0.4, { type: 'lowpass', f: 220, vol: 0.6 * v, rev: 0.4 });
    },
    whoosh(out, t, dur, v, down) {
      noise(out, t, dur, { f: down ? 5000 : 400, fTo: down ? 300 : 5000, q: 1.5, vol: v,
        a: (down ? 0.1 : 0.8) * dur, rev: 0.3, pan: -0.3 });
    },
    riser(out, t, dur, v) {
      noise(out, t, dur, { f: 300, fTo: 6000, q: 2.5, vol: v, a: 0.95 * dur, rev: 0.3 });
    },
    buzzer(out, t, dur, v) {
      const p = { vol: v, a: 0.004, rel: 0.06, lp: 2600 };
      osc(out, t, 'square', 146, dur, p);
      osc(out, t, 'square', 155, dur, p);
      osc(out, t, 'sawtooth', 73, dur, { vol: 0.9 * v, a: 0.004, rel: 0.06, lp: 1200 });
    },
    applause(out, t, dur, v) {
      const len = Math.min(dur, 8);
      sample(out, t, 'applause', 0, t + len + 0.05, 0.4, (g) => {
        g.setValueAtTime(FLOOR, t);
        g.linearRampToValueAtTime(Math.max(FLOOR, v), t + 0.25);
        g.setValueAtTime(Math.max(FLOOR, v), t + 0.35 * len);
        g.exponentialRampToValueAtTime(FLOOR, t + len);
      });
    },
    jingle(out, t, v) {
      const len = duration('jingle');
      if (len > 0.01) bufferVoice(out, t, 'jingle', 0, len - 0.01, v, 0.5 * v, 0);
    },
    whistle(out, t, v) {
      const p = { vol: v, a: 0.02, rev: 0.3, pan: 0.4 };
      osc(out, t, 'sine', M(88), 0.5, { ...p, to: M(96), toTime: 0.18 });
      osc(out, t + 0.5, 'sine', M(96), 0.45, { ...p, to: M(86), toTime: 0.4 });
    },
    sleigh(out, t, dur, from, to) {
      const len = Math.min(dur, 2.8);
      bufferVoice(out, t, 'sleigh', random() * Math.max(0, 2.85 - len), len, from, to, 0.2);
    },
    celesta(out, t, f, v, pan, len = 1.1) {
      osc(out, t, 'sine', f, len, { vol: v, a: 0.0015, rev: 0.45, pan });
      osc(out, t, 'sine', 2 * f, 0.45 * len, { vol: 0.35 * v, a: 0.0015, rev: 0.45, pan });
      osc(out, t, 'sine', 3.01 * f, 0.16, { vol: 0.1 * v, a: 0.001, pan });
    },
    musicbox(out, t, f, v, pan) {
      osc(out, t, 'sine', f, 1.5, { vol: v, a: 0.001, rev: 0.5, pan });
      osc(out, t, 'sine', 2.01 * f, 0.6, { vol: 0.3 * v, a: 0.001, rev: 0.5, pan });
      osc(out, t, 'sine', 5.95 * f, 0.09, { vol: 0.12 * v, a: 0.001, pan });
    },
    chime(out, t, f, v, pan) {
      I.bell(out, t, f, v, pan, 3.2);
      osc(out, t, 'sine', 0.5 * f, 2.4, { vol: 0.3 * v, a: 0.004, rev: 0.6, pan });
    },
  };
  return Object.freeze(I);
}
