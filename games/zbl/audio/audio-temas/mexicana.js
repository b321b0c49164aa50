// Fiesta Mexicana: a synthesized mariachi. Trumpets in thirds, violins,
// vihuela and guitar strums, guitarrón, maracas and güiro; the first phrase
// of "La Cucaracha" (traditional, public domain) for the victory and the
// fanfares, the other tracks our own in the style of a son and a bolero.

// The scales the second trumpet harmonizes in, as pitch classes from the tonic.
const SCALES = Object.freeze({ C: [0, 2, 4, 5, 7, 9, 11], G: [7, 9, 11, 0, 2, 4, 6], E: [4, 6, 8, 9, 11, 1, 3] });

// The diatonic third below m: two scale steps down; a major third below a
// note outside the scale.
function thirdBelow(m, scale) {
  const pc = ((m % 12) + 12) % 12;
  const i = scale.indexOf(pc);
  if (i < 0) return m - 4;
  return m - ((pc - scale[(i + 5) % 7] + 12) % 12);
}

export function mexicana(kit) {
  const { I, M, osc, noise, score, phrase, hold } = kit;

  // --- instruments -----------------------------------------------------------
  const trumpet = (o, t, note, dur, v, pan) => {
    const p = pan || 0.15;
    const rel = Math.min(0.1, 0.4 * dur);
    osc(o, t, 'sawtooth', M(note), dur, { vol: v, a: 0.014, rel, lp: 900, lpTo: 4300, lpTime: 0.05, det: -6, rev: 0.3, pan: p });
    osc(o, t, 'square', M(note), dur, { vol: 0.3 * v, a: 0.014, rel, lp: 3000, det: 6, pan: -p });
  };
  const twoTrumpets = (o, t, note, dur, v, scale = SCALES.C) => {
    trumpet(o, t, note, dur, v, 0.2);
    trumpet(o, t, thirdBelow(note, scale), dur, 0.8 * v, -0.2);
  };
  const violin = (o, t, note, dur, v, pan) => {
    const p = pan || -0.25;
    const q = { vol: v, a: Math.min(0.08, 0.3 * dur), rel: Math.min(0.2, 0.4 * dur), lp: 3200, rev: 0.45 };
    osc(o, t, 'sawtooth', M(note), dur, { ...q, det: -8, pan: p });
    osc(o, t, 'sawtooth', M(note), dur, { ...q, det: 8, pan: -p });
  };
  const plucked = (o, t, note, v, pan = 0) =>
    osc(o, t, 'triangle', M(note), 0.4, { vol: v, a: 0.002, lp: 3600, lpTo: 1100, lpTime: 0.4, rev: 0.25, pan });
  // low to high, or high to low (and softer) when the hand goes up
  const strum = (o, t, notes, v, upward) => {
    const n = notes.length;
    (upward ? [...notes].reverse() : notes).forEach((m, i) =>
      plucked(o, t + 0.013 * i, m, upward ? 0.75 * v : v, (i / (n - 1) - 0.5) * 0.4));
  };
  const guitarron = (o, t, note, dur, v) => {
    osc(o, t, 'sine', M(note), Math.min(dur, 0.6), { vol: v, a: 0.004 });
    osc(o, t, 'triangle', M(note + 12), Math.min(dur, 0.3), { vol: 0.3 * v, a: 0.003, lp: 1200 });
  };
  const maracas = (o, t, v) => noise(o, t, 0.05, { type: 'highpass', f: 5500, vol: v, a: 0.012, pan: 0.3 });
  const guiro = (o, t, v, count = 5) => {
    for (let k = 0; k < count; k++) noise(o, t + 0.022 * k, 0.016, { f: 3200, q: 3, vol: v, a: 0.002, pan: -0.3 });
  };

  const CH = {
    C: [36, [60, 64, 67, 72]], G7: [43, [59, 62, 65, 67]], G: [43, [59, 62, 67, 71]], D7: [38, [57, 60, 62, 66]],
  };
  const chords = (names) => names.split(' ').map((n) => CH[n]);
  const strumOf = (name) => CH[name][1];

  // the closing "ta-rán", dominant to tonic; it ends at x + 1.14
  const taran = (o, x, v) => {
    strum(o, x, strumOf('G7'), 0.05);
    twoTrumpets(o, x, 74, 0.14, v);
    guitarron(o, x, 31, 0.2, 0.2);
    strum(o, x + 0.24, strumOf('C'), 0.06);
    twoTrumpets(o, x + 0.24, 76, 0.9, v);
    trumpet(o, x + 0.24, 84, 0.9, 0.6 * v, 0.15);
    guitarron(o, x + 0.24, 36, 0.6, 0.25);
    I.timp(o, x + 0.24, M(36), 0.35);
    return x + 1.14;
  };
  const trumpetLine = (v) => (o, t, note, dur) => twoTrumpets(o, t, note, 0.85 * dur, v);

  // --- helpers ---------------------------------------------------------------
  const lift = (mult) => Math.max(0, Math.min(2, (typeof mult === 'number' && Number.isFinite(mult) ? mult : 1) - 1)) * 2;
  const answers = (n) => (typeof n === 'number' && n >= 1 ? Math.min(8, Math.floor(n)) : 8);
  // a row of two trumpets, each short but the last
  const trumpetRow = (o, t, notes, dt, dur, last, v) =>
    notes.forEach((n, i) => twoTrumpets(o, t + dt * i, n, i === notes.length - 1 ? last : dur, v));

  // --- melodies ------------------------------------------------------------------
  const MAIN = score('71/2 74/2 79/2 79/4 78/2 | 76/2 74/2 71/2 74/6 | 72/2 74/2 78/2 81/4 79/2 | 78/2 76/2 72/2 74/6 |' +
    ' 69/2 72/2 78/2 76/2 74/2 72/2 | 71/2 69/2 72/2 71/2 69/2 66/2 | 67/2 71/2 74/2 79/4 83/2 | 81/2 78/2 74/2 79/6');
  const MAIN_BARS = chords('G G D7 D7 D7 D7 G G');
  const CUCARACHA = '67/2 67/2 67/2 72/6 76/4';
  const YA_NO_PUEDE = '72/2 72/2 71/2 71/2 69/2 69/2 67/4';
  const VICTORY = score([CUCARACHA, CUCARACHA, YA_NO_PUEDE, 'r/16', '67/2 67/2 67/2 71/6 74/4', '67/2 67/2 67/2 71/6 74/4',
    '74/2 76/2 74/2 72/2 71/2 69/2 71/2 72/2', '72/8 r/8'].join(' | '));
  const VICTORY_BARS = chords('C C G7 G7 G7 G7 G7 C');
  const GOAL = [CUCARACHA, CUCARACHA, YA_NO_PUEDE].join(' | ');
  const ESPERA_BARS = [[36, [60, 64, 67, 72]], [33, [57, 60, 64, 69]], [38, [57, 62, 65, 69]], [43, [59, 62, 65, 67]]];
  const ESPERA_ARP = [1, 2, 3, 4, 3, 2, 3, 2];
  const FONDO_BARS = chords('G C D7 G');
  const SUSP_BARS = [[38, [69, 70]], [38, [69, 70]], [34, [70, 72]], [33, [68, 69]]];

  // --- tracks ----------------------------------------------------------------
  const tracks = {
    // a son in 6/8, 12 steps a bar
    tema: {
      bpm: 116,
      step(o, t, i, len) {
        const p = i % MAIN.total;
        const s = p % 12;
        const pass = Math.floor(i / MAIN.total) % 2;
        const [root, chord] = MAIN_BARS[Math.floor(p / 12)];
        if (s === 0) guitarron(o, t, root, 5 * len, 0.2);
        if (s === 6) guitarron(o, t, root + 7, 5 * len, 0.16);
        if (s === 2 || s === 4 || s === 8 || s === 10) strum(o, t, chord, s === 8 ? 0.03 : 0.022, s === 4 || s === 8);
        if (s % 2 === 0) maracas(o, t, s % 6 ? 0.016 : 0.03);
        if (p === 0) guiro(o, t, 0.03);
        if (pass && s === 0) violin(o, t, chord[3] + 12, 12 * len, 0.006, 0.3);
        const ev = MAIN[p];
        if (!ev) return;
        const dur = ev[1] * len;
        if (pass) twoTrumpets(o, t, ev[0], 0.85 * dur, 0.018, SCALES.G);
        else violin(o, t, ev[0] + 12, 0.95 * dur, 0.012, -0.25);
      },
    },
    // a quiet bolero with requinto arpeggios and long violins
    espera: {
      bpm: 84,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const [root, chord] = ESPERA_BARS[b];
        if (s === 0) guitarron(o, t, root, 6 * len, 0.16);
        if (s === 8) guitarron(o, t, root + 7, 6 * len, 0.12);
        if (s % 2 === 0) plucked(o, t, chord[ESPERA_ARP[s / 2] - 1] + 12, 0.035, s % 4 ? 0.25 : -0.25);
        if (s === 0) {
          violin(o, t, chord[2] + 12, 15 * len, 0.006, -0.3);
          if (b % 2) violin(o, t, chord[3] + 12, 15 * len, 0.005, 0.3);
        }
        if (s === 4 || s === 12) maracas(o, t, 0.012);
      },
    },
    // a quiet 6/8 strum with guitarrón
    fondo: {
      bpm: 104,
      step(o, t, i, len) {
        const s = i % 12;
        const [root, chord] = FONDO_BARS[Math.floor(i / 12) % 4];
        if (s === 0) guitarron(o, t, root, 5 * len, 0.11);
        if (s === 6) guitarron(o, t, root + 7, 5 * len, 0.08);
        if (s === 4 || s === 10) strum(o, t, chord, 0.014, s === 10);
        if (s === 2 || s === 6 || s === 10) maracas(o, t, 0.01);
      },
    },
    // D minor: pulsing guitarrón, tremolo violins, a tick-tock of maracas
    suspenso: {
      bpm: 100,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const [root, trem] = SUSP_BARS[b];
        if (s % 2 === 0) guitarron(o, t, root, 1.6 * len, s % 8 ? 0.11 : 0.2);
        violin(o, t, trem[s < 8 ? 0 : 1], 0.9 * len, b === 3 ? 0.006 + 0.0004 * s : 0.006, s % 2 ? 0.3 : -0.3);
        if (s % 4 === 2) maracas(o, t, 0.02);
        if (b === 3 && s >= 8 && s % 2 === 0) guiro(o, t, 0.012 + (s - 8) * 0.003, 3);
        if (i % 64 === 0) I.boom(o, t, 0.2);
      },
    },
    // "La Cucaracha" with trumpets in thirds, polka strum and guitarrón
    victoria: {
      bpm: 140,
      step(o, t, i, len) {
        const p = i % VICTORY.total;
        const s = p % 16;
        const pass = Math.floor(i / VICTORY.total) % 2;
        const [root, chord] = VICTORY_BARS[Math.floor(p / 16)];
        if (s === 0) guitarron(o, t, root, 3.5 * len, 0.2);
        if (s === 8) guitarron(o, t, root + 7, 3.5 * len, 0.17);
        if (s === 4 || s === 12) strum(o, t, chord, 0.03);
        if (s % 2 === 0) maracas(o, t, s % 4 ? 0.018 : 0.03);
        if (p === 48) guiro(o, t, 0.035); // fills the bar of rest
        if (p % 64 === 0) I.crash(o, t, 0.07);
        const ev = VICTORY[p];
        if (!ev) return;
        const dur = ev[1] * len;
        twoTrumpets(o, t, ev[0], 0.85 * dur, pass ? 0.022 : 0.018);
        if (pass) violin(o, t, ev[0] + 12, 0.9 * dur, 0.008);
      },
    },
  };

  // --- effects ---------------------------------------------------------------
  const sfx = {
    revelar(o, t, top) {
      strum(o, t, strumOf('C'), 0.06);
      maracas(o, t, 0.04);
      twoTrumpets(o, t + 0.02, 79, 0.32, 0.03);
      if (!top) return;
      trumpetRow(o, t + 0.14, [72, 76, 79, 84], 0.07, 0.12, 0.6, 0.026);
      I.crash(o, t + 0.35, 0.08);
      guitarron(o, t + 0.35, 36, 0.5, 0.2);
    },
    puntos(o, t) {
      [84, 86, 88, 89, 91, 93, 95, 96].forEach((n, i) => plucked(o, t + 0.045 * i, n, 0.04, i % 2 ? 0.25 : -0.25));
    },
    revelarTarde(o, t) {
      strum(o, t, strumOf('C'), 0.035);
      violin(o, t, 76, 0.6, 0.012);
    },
    // a trumpet's "ua-ua"
    repetida(o, t) {
      trumpet(o, t, 67, 0.2, 0.04, 0.15);
      osc(o, t + 0.24, 'sawtooth', M(64), 0.38, { to: M(60), vol: 0.035, a: 0.02, lp: 1500, rev: 0.2 });
    },
    ronda(o, t, mult) {
      const u = lift(mult);
      guiro(o, t, 0.05, 8);
      strum(o, t + 0.2, strumOf('G7'), 0.04);
      strum(o, t + 0.4, strumOf('G7'), 0.05, true);
      guitarron(o, t + 0.62, 31 + u, 0.3, 0.22);
      twoTrumpets(o, t + 0.62, 74 + u, 0.2, 0.03);
      twoTrumpets(o, t + 0.86, 77 + u, 0.2, 0.03);
      strum(o, t + 1.1, [60, 64, 67, 72].map((n) => n + u), 0.07);
      twoTrumpets(o, t + 1.1, 79 + u, 1, 0.034);
      guitarron(o, t + 1.1, 36 + u, 0.6, 0.25);
      I.timp(o, t + 1.1, M(36 + u), 0.35);
      I.crash(o, t + 1.1, 0.09);
    },
    control(o, t) {
      strum(o, t, strumOf('C'), 0.05);
      twoTrumpets(o, t + 0.12, 76, 0.16, 0.028);
      twoTrumpets(o, t + 0.3, 79, 0.4, 0.03);
      guitarron(o, t + 0.3, 36, 0.4, 0.2);
    },
    // "la cu-ca-ra-cha", the ta-rán and applause
    ganaRonda(o, t) {
      guiro(o, t, 0.04);
      strum(o, t, strumOf('C'), 0.05);
      const end = phrase(o, t, CUCARACHA, 0.06, trumpetLine(0.03)); // 0.96
      taran(o, end, 0.03);
      I.applause(o, t + 0.3, 3.4, 0.07);
    },
    ganador(o, t) {
      trumpetRow(o, t, [60, 64, 67, 72], 0.08, 0.1, 0.1, 0.026);
      guiro(o, t, 0.04, 8);
      const end = phrase(o, t + 0.4, [CUCARACHA, CUCARACHA].join(' | '), 0.055, trumpetLine(0.03)); // 2.16
      [0.4, 0.84, 1.28, 1.72].forEach((dt, k) => strum(o, t + dt, strumOf('C'), 0.04, k % 2 === 1));
      const close = taran(o, end, 0.034); // 3.3
      I.crash(o, t + 2.4, 0.12);
      I.applause(o, t + 0.6, 6, 0.08);
      I.whistle(o, t + 2.4, 0.03);
      hold(close - t + 0.4);
    },
    tablero(o, t, n) {
      [79, 81, 83, 84, 86, 88, 91, 96].slice(0, answers(n)).forEach((m, i) => plucked(o, t + 0.11 * i, m, 0.06, i % 2 ? 0.3 : -0.3));
      guiro(o, t, 0.025, 4);
    },
    esperaOn(o, t) {
      I.whoosh(o, t, 0.6, 0.06, true);
      strum(o, t + 0.1, strumOf('C'), 0.04, true);
      maracas(o, t + 0.1, 0.04);
    },
    esperaOff(o, t) {
      I.whoosh(o, t, 0.5, 0.06, false);
      guiro(o, t + 0.2, 0.04);
      strum(o, t + 0.5, strumOf('C'), 0.06);
      guitarron(o, t + 0.5, 36, 0.4, 0.2);
    },
    nuevaPregunta(o, t) {
      plucked(o, t, 79, 0.06);
      plucked(o, t + 0.08, 84, 0.06);
    },
    drEntra(o, t) {
      const D = [62, 66, 69, 74];
      I.riser(o, t, 0.9, 0.04);
      guiro(o, t + 0.2, 0.05, 10);
      [0.3, 0.5, 0.7].forEach((dt, k) => strum(o, t + dt, D, 0.04, k === 1));
      twoTrumpets(o, t + 0.9, 74, 0.18, 0.03, SCALES.G);
      twoTrumpets(o, t + 1.1, 74, 0.18, 0.03, SCALES.G);
      strum(o, t + 1.3, D, 0.07);
      twoTrumpets(o, t + 1.3, 78, 1.1, 0.034, SCALES.G);
      guitarron(o, t + 1.3, 38, 0.6, 0.25);
      I.timp(o, t + 1.3, M(38), 0.4);
      I.crash(o, t + 1.3, 0.1);
    },
    drListo(o, t) {
      trumpetRow(o, t, [72, 76, 79, 84], 0.07, 0.1, 0.5, 0.028);
      strum(o, t + 0.28, strumOf('C'), 0.06);
      guitarron(o, t + 0.28, 36, 0.4, 0.2);
    },
    drTexto(o, t) {
      maracas(o, t, 0.03);
      plucked(o, t + 0.03, 79, 0.06, -0.2);
      plucked(o, t + 0.09, 86, 0.05, 0.2);
    },
    drGana(o, t) {
      guiro(o, t, 0.05, 10);
      I.kick(o, t + 0.5, 0.6);
      I.crash(o, t + 0.5, 0.12);
      const end = phrase(o, t + 0.5, GOAL, 0.05, trumpetLine(0.032)); // 2.9
      for (let k = 0; k < 6; k++) strum(o, t + 0.5 + 0.4 * k, strumOf(k < 4 ? 'C' : 'G7'), 0.04, k % 2 === 1);
      const close = taran(o, end, 0.034); // 4.04
      I.crash(o, t + 3.14, 0.13);
      I.applause(o, t + 0.5, 7, 0.09);
      I.whistle(o, t + 2, 0.03);
      I.whistle(o, t + 3.4, 0.025);
      hold(close - t + 0.5);
    },
    // a sad trumpet that falls
    drPierde(o, t) {
      [[67, 0, 0.4], [66, 0.44, 0.4], [65, 0.88, 0.4], [64, 1.32, 1.3]].forEach(([n, dt, len], k) => {
        const glide = k === 3 ? { to: M(n - 3) } : {};
        osc(o, t + dt, 'sawtooth', M(n), len, { vol: 0.05, a: 0.03, rel: 0.12, lp: 1300, q: 2, rev: 0.3, ...glide });
        guitarron(o, t + dt, n - 24, 0.4, 0.14);
      });
    },
    drJugador2(o, t) {
      I.whoosh(o, t, 0.4, 0.06, false);
      guiro(o, t + 0.1, 0.04);
      strum(o, t + 0.4, [64, 68, 71, 76], 0.06);
      twoTrumpets(o, t + 0.4, 80, 0.45, 0.03, SCALES.E);
      guitarron(o, t + 0.4, 40, 0.4, 0.2);
    },
  };

  // Level trims (dB): each cue in its role's loudness band, each track as
  // loud as the classic one.
  const trim = {
    sfx: { revelar: 4.5, revelarTarde: 3.5, repetida: 20.5, ronda: 5, control: 8.5, ganaRonda: 6.5, ganador: 6.5,
      esperaOn: 2, esperaOff: 9.5, drEntra: 5.5, drListo: 8.5, drTexto: 2.5, drGana: 4, drPierde: 7,
      drJugador2: 8.5 },
    tracks: { tema: 8, espera: 10, fondo: -1.5, suspenso: 5.5, victoria: 11 },
  };

  return { sfx, tracks, trim };
}

mexicana.thirdBelow = thirdBelow;
mexicana.SCALES = SCALES;
