// The default effect cues, written against the toolbox `kit`: one function
// per cue taking (output, start time, argument), every voice placed at an
// offset from the start. Nothing here keeps a timer.
// How far each cue lowers the music, and for how long (s) before it returns.
const duck = (level, hold) => Object.freeze({ level, hold });
export const SOUND_DUCK = Object.freeze({
  revelar: duck(0.5, 1), strike: duck(0.35, 1), cara: duck(0.4, 0.8), ronda: duck(0.25, 2.6),
  robo: duck(0.25, 2.4), ganaRonda: duck(0.3, 3.5), ganador: duck(0.25, 3.6), empate: duck(0.3, 2.5),
  tiempo: duck(0.4, 1.2), repetida: duck(0.5, 0.9), especificar: duck(0.5, 0.9), drEntra: duck(0.25, 2.6),
  drFin: duck(0.35, 1.2), drListo: duck(0.4, 1.2), drGana: duck(0.25, 3.8), drPierde: duck(0.3, 2.6),
  drJugador2: duck(0.4, 1.2), pulsador: duck(0.45, 0.8),
});

// Level trims (dB) of the default cues, so that each sits in the loudness
// band of its role; the recipes stay as they are.
export const SOUND_TRIM = Object.freeze({ revelar: 2, revelarTarde: -0.5, strike: -2.5, cara: -1.5, repetida: 8,
  especificar: 8, control: 2, robo: -6, ganador: 1, empate: -4.5, esperaOff: 1.5, drInicio: -0.5, drFin: -1,
  drTexto: 2, drPierde: 1.5, drJugador2: 3, drTick: 8, drTickHi: 3.5 });

// A cue that sounds as another one while it has no sound of its own.
export const SOUND_ALIAS = Object.freeze({ especificar: 'repetida' });

// Semitones a round fanfare rises: single 0, double +2, triple and above +4.
function lift(mult) {
  const m = typeof mult === 'number' && Number.isFinite(mult) ? mult : 1;
  return Math.max(0, Math.min(2, m - 1)) * 2;
}

export function soundEffects(kit) {
  const { I, M, osc, noise, phrase } = kit;
  const up = (notes, u) => notes.map((n) => n + u);
  // a brass melody, every note doubled an octave below
  const octaveLine = (v) => (o, t, note, dur) => I.brass(o, t, [note - 12, note], dur, v);
  const spreadBells = (o, t, notes, step, v, width, len) => notes.forEach((n, i) =>
    I.bell(o, t + step * i, M(n), v, (i - (notes.length - 1) / 2) * width, len));

  const SFX = {
    revelar(o, t, top) {
      I.whoosh(o, t, 0.16, 0.06, true);
      I.bell(o, t + 0.02, M(88), 0.2, 0, 1.8);
      I.bell(o, t + 0.02, M(76), 0.12, 0, 1.4);
      noise(o, t + 0.02, 0.25, { type: 'highpass', f: 7000, vol: 0.05, rev: 0.4 });
      if (top) {
        I.brass(o, t + 0.12, [64, 67, 72, 76], 0.55, 0.03);
        I.crash(o, t + 0.12, 0.1);
      }
    },
    puntos(o, t) {
      [72, 74, 76, 79, 81, 84, 86, 88].forEach((n, i) =>
        osc(o, t + 0.045 * i, 'triangle', M(n), 0.08, { vol: 0.05, a: 0.002, rev: 0.2 }));
    },
    revelarTarde(o, t) {
      I.bell(o, t, M(81), 0.1, 0, 1.2);
      I.bell(o, t, M(69), 0.06, 0, 1);
    },
    strike(o, t) {
      I.buzzer(o, t, 0.95, 0.11);
    },
    cara(o, t) {
      I.buzzer(o, t, 0.55, 0.1);
    },
    repetida(o, t) {
      osc(o, t, 'triangle', M(67), 0.2, { to: M(64), vol: 0.2, a: 0.01, lp: 2500 });
      osc(o, t + 0.24, 'triangle', M(62), 0.38, { to: M(55), vol: 0.2, a: 0.01, lp: 2000 });
      osc(o, t + 0.24, 'sine', M(50), 0.38, { to: M(43), vol: 0.12, a: 0.01 });
    },
    especificar(o, t, arg) {
      SFX.repetida(o, t, arg);
    },
    tiempo(o, t) {
      for (const dt of [0, 0.15, 0.3, 0.45]) osc(o, t + dt, 'square', M(93), 0.09, { vol: 0.05, a: 0.002, lp: 5000 });
      I.buzzer(o, t + 0.62, 0.45, 0.08);
    },
    ronda(o, t, mult) {
      const u = lift(mult);
      I.snareRoll(o, t, 0.6, 0.04, 0.18);
      I.kick(o, t + 0.62, 0.7);
      I.crash(o, t + 0.62, 0.14);
      I.brass(o, t + 0.62, up([60, 64, 67], u), 0.22, 0.03);
      I.brass(o, t + 0.9, up([62, 65, 69], u), 0.18, 0.03);
      I.brass(o, t + 1.12, up([64, 67, 72, 76], u), 1.1, 0.034);
      I.timp(o, t + 1.12, M(36 + u), 0.4);
      spreadBells(o, t + 1.12, up([76, 79, 84, 88], u), 0.08, 0.05, 0.3);
    },
    control(o, t) {
      I.whoosh(o, t, 0.3, 0.09, false);
      I.kick(o, t + 0.3, 0.6);
      I.brass(o, t + 0.3, [67, 71, 74], 0.4, 0.03);
      I.bell(o, t + 0.3, M(86), 0.07, 0.3);
    },
    robo(o, t) {
      I.roll(o, t + 0.9, 1.1, M(33), 0.05, 0.35);
      I.riser(o, t + 0.9, 1.1, 0.05);
      I.boom(o, t + 2, 0.5);
      I.brass(o, t + 2, [45, 52, 57, 60, 64], 1.1, 0.026);
      I.crash(o, t + 2, 0.12);
    },
    ganaRonda(o, t) {
      I.kick(o, t, 0.7);
      I.crash(o, t, 0.14);
      [60, 64, 67, 72].forEach((m, i) => I.brass(o, t + 0.11 * i, [m, m + 12], 0.16, 0.026));
      I.brass(o, t + 0.44, [60, 64, 67, 72, 76], 1.3, 0.03);
      I.timp(o, t + 0.44, M(36), 0.4);
      spreadBells(o, t + 0.44, [84, 88, 91, 96], 0.07, 0.04, 0.3);
      I.applause(o, t + 0.3, 3.4, 0.07);
    },
    ganador(o, t) {
      I.snareRoll(o, t, 0.8, 0.04, 0.2);
      I.kick(o, t + 0.8, 0.8);
      I.crash(o, t + 0.8, 0.16);
      // in tenths of a second: ends at 0.8 + 2.7 = 3.5
      phrase(o, t + 0.8, [[67, 2], [72, 2], [76, 2], [79, 5], [76, 2], [79, 14]], 0.1, octaveLine(0.03));
      I.brass(o, t + 2.1, [60, 64, 67, 72], 1.4, 0.02);
      I.timp(o, t + 2.1, M(36), 0.45);
      I.crash(o, t + 2.1, 0.14);
      I.applause(o, t + 0.8, 6, 0.08);
      I.whistle(o, t + 2.2, 0.03);
    },
    empate(o, t) {
      I.roll(o, t, 1.1, M(33), 0.05, 0.3);
      I.brass(o, t + 1.1, [53, 57, 60, 64], 0.5, 0.026);
      I.brass(o, t + 1.6, [55, 59, 62, 65], 1.2, 0.026);
      I.timp(o, t + 1.6, M(31), 0.4);
    },
    tablero(o, t, n) {
      const count = typeof n === 'number' && n >= 1 ? Math.min(8, Math.floor(n)) : 8;
      [72, 74, 76, 79, 81, 84, 86, 88].slice(0, count).forEach((m, i) =>
        I.pluck(o, t + 0.12 * i, M(m), 0.07, i % 2 ? 0.3 : -0.3));
    },
    esperaOn(o, t) {
      I.whoosh(o, t, 0.6, 0.08, true);
      I.bell(o, t + 0.1, M(72), 0.05);
    },
    esperaOff(o, t) {
      I.whoosh(o, t, 0.5, 0.08, false);
      I.kick(o, t + 0.5, 0.4);
    },
    // a buzzer pressed first: a bright two-tone chime over a short click,
    // unlike the strike's low buzzer
    pulsador(o, t) {
      noise(o, t, 0.03, { f: 3200, q: 2, vol: 0.12, a: 0.001 });
      osc(o, t, 'square', M(88), 0.09, { vol: 0.06, a: 0.002, lp: 6000 });
      osc(o, t + 0.09, 'square', M(95), 0.32, { vol: 0.06, a: 0.002, rel: 0.12, lp: 6500, rev: 0.25 });
      I.bell(o, t + 0.09, M(95), 0.12, 0, 0.9);
      I.bell(o, t + 0.09, M(83), 0.07, 0, 0.7);
    },
    nuevaPregunta(o, t) {
      I.pluck(o, t, M(79), 0.07);
      I.pluck(o, t + 0.08, M(84), 0.07);
    },

    drEntra(o, t) {
      I.riser(o, t, 0.9, 0.06);
      I.snareRoll(o, t + 0.2, 0.7, 0.03, 0.16);
      I.kick(o, t + 0.9, 0.8);
      I.crash(o, t + 0.9, 0.15);
      I.brass(o, t + 0.9, [62, 66, 69, 74], 0.18, 0.03);
      I.brass(o, t + 1.1, [62, 66, 69, 74], 0.18, 0.03);
      I.brass(o, t + 1.3, [64, 68, 71, 76, 80], 1.2, 0.034);
      I.timp(o, t + 1.3, M(40), 0.45);
      spreadBells(o, t + 1.3, [80, 83, 88, 92], 0.07, 0.045, 0.3);
    },
    drInicio(o, t) {
      osc(o, t, 'square', M(84), 0.14, { vol: 0.06, a: 0.002, lp: 5000 });
      osc(o, t + 0.16, 'square', M(96), 0.3, { vol: 0.07, a: 0.002, lp: 6000, rev: 0.2 });
    },
    drTick(o, t) {
      noise(o, t, 0.035, { f: 2200, q: 6, vol: 0.18, a: 0.001 });
      osc(o, t, 'sine', 1300, 0.04, { vol: 0.05, a: 0.001 });
    },
    drTickHi(o, t) {
      noise(o, t, 0.035, { f: 2600, q: 6, vol: 0.2, a: 0.001 });
      osc(o, t, 'square', M(93), 0.11, { vol: 0.05, a: 0.002, lp: 5000 });
    },
    drFin(o, t) {
      const p = { vol: 0.085, a: 0.004, rel: 0.1, lp: 2600 };
      osc(o, t, 'square', 233, 1.1, p);
      osc(o, t, 'square', 247, 1.1, p);
      osc(o, t, 'sawtooth', 117, 1.1, { vol: 0.08, a: 0.004, rel: 0.1, lp: 1200 });
    },
    drListo(o, t) {
      spreadBells(o, t, [84, 88, 91, 96], 0.07, 0.07, 0.3);
      I.kick(o, t + 0.28, 0.6);
      I.brass(o, t + 0.28, [60, 64, 67, 72], 0.7, 0.03);
      I.crash(o, t + 0.28, 0.08);
      noise(o, t + 0.28, 0.4, { type: 'highpass', f: 7000, vol: 0.05, rev: 0.4 });
    },
    drTexto(o, t) {
      I.whoosh(o, t, 0.14, 0.05, true);
      I.pluck(o, t + 0.03, M(79), 0.08, -0.2);
      I.pluck(o, t + 0.09, M(86), 0.06, 0.2);
    },
    drCero(o, t) {
      I.buzzer(o, t, 0.5, 0.09);
    },
    drGana(o, t) {
      I.snareRoll(o, t, 0.6, 0.05, 0.22);
      I.kick(o, t + 0.6, 0.9);
      I.boom(o, t + 0.6, 0.4);
      I.crash(o, t + 0.6, 0.18);
      // in units of 0.04 s: ends at 0.6 + 2.8 = 3.4
      phrase(o, t + 0.6, [[62, 4], [66, 4], [69, 4], [74, 10], [71, 4], [74, 4], [78, 40]], 0.04, octaveLine(0.032));
      I.brass(o, t + 1.8, [62, 66, 69, 74], 1.6, 0.022);
      I.timp(o, t + 1.8, M(38), 0.5);
      I.crash(o, t + 1.8, 0.15);
      spreadBells(o, t + 1.8, [86, 90, 93, 98, 102], 0.08, 0.04, 0.25);
      I.applause(o, t + 0.6, 7, 0.09);
      I.whistle(o, t + 2, 0.03);
      I.whistle(o, t + 3.4, 0.025);
    },
    drPierde(o, t) {
      [[58, 0, 0.42], [57, 0.45, 0.42], [56, 0.9, 0.42], [55, 1.35, 1.3]].forEach(([n, dt, len], i) => {
        const glide = i === 3 ? { to: M(54) } : {};
        osc(o, t + dt, 'sawtooth', M(n), len, { vol: 0.07, a: 0.03, rel: 0.12, lp: 900, q: 2, rev: 0.3, ...glide });
        osc(o, t + dt, 'sine', M(n - 12), len, { vol: 0.08, a: 0.03, rel: 0.12 });
      });
    },
    drJugador2(o, t) {
      I.whoosh(o, t, 0.4, 0.08, false);
      I.kick(o, t + 0.4, 0.6);
      I.brass(o, t + 0.4, [64, 68, 71], 0.5, 0.03);
      I.bell(o, t + 0.4, M(88), 0.07, 0.3);
    },
  };
  return Object.freeze(SFX);
}
