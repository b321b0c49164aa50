// Retro 80s: our own music in the sound of 1980s synthesizers: pumping bass,
// arpeggiator, gated snare, syndrum, synth brass. Its reveal is a glissando
// over every white key, as long as the board's typing of an answer (0.85 s).

export function retro(kit) {
  const { I, M, osc, noise, phrase } = kit;

  // --- instruments -----------------------------------------------------------
  const spread = (i, n, w) => (n > 1 ? i / (n - 1) - 0.5 : 0) * w;
  const WHITE = [0, 2, 4, 5, 7, 9, 11];

  const lead = (o, t, note, dur, v, pan = 0) => {
    const rel = Math.min(0.12, 0.4 * dur);
    osc(o, t, 'sawtooth', M(note), dur, { vol: v, a: 0.006, rel, lp: 2800, det: -9, rev: 0.35, pan });
    osc(o, t, 'square', M(note), dur, { vol: 0.6 * v, a: 0.006, rel, lp: 2400, det: 9, rev: 0.35, pan: -pan });
  };
  const synthBass = (o, t, note, dur, v) => {
    osc(o, t, 'sawtooth', M(note), dur, { vol: 0.6 * v, a: 0.003, lp: 1400, lpTo: 260, lpTime: Math.min(dur, 0.12), q: 7 });
    osc(o, t, 'square', M(note - 12), dur, { vol: 0.35 * v, a: 0.003, lp: 500 });
  };
  const arp = (o, t, note, v, pan = 0) =>
    osc(o, t, 'square', M(note), 0.11, { vol: v, a: 0.002, lp: 3200, lpTo: 900, lpTime: 0.11, rev: 0.3, pan });
  const gatedSnare = (o, t, v) => {
    noise(o, t, 0.24, { f: 1700, q: 0.6, vol: v, a: 0.001, rel: 0.05, rev: 0.7 });
    osc(o, t, 'triangle', 190, 0.1, { to: 140, vol: 0.5 * v });
  };
  const syndrum = (o, t, f, v) => {
    osc(o, t, 'sine', f, 0.45, { to: f / 3.5, toTime: 0.4, vol: v, a: 0.002, rev: 0.4 });
    osc(o, t, 'triangle', 2 * f, 0.2, { to: f / 2, toTime: 0.2, vol: 0.25 * v, a: 0.002 });
  };
  const stab = (o, t, notes, dur, v) => notes.forEach((n, i) => {
    const pan = spread(i, notes.length, 0.6);
    const p = { vol: v, a: 0.004, rel: Math.min(0.15, 0.5 * dur), rev: 0.4 };
    osc(o, t, 'sawtooth', M(n), dur, { ...p, lp: 600, lpTo: 3800, lpTime: 0.04, det: -10, pan });
    osc(o, t, 'sawtooth', M(n), dur, { ...p, lp: 3800, det: 10, pan: -pan });
  });
  const synthPad = (o, t, notes, dur, v) => notes.forEach((n, i) => {
    const pan = spread(i, notes.length, 0.7);
    const p = { vol: v, a: 0.3 * dur, rel: 0.35 * dur, lp: 1500, rev: 0.55 };
    osc(o, t, 'sawtooth', M(n), dur, { ...p, det: -12, pan });
    osc(o, t, 'sawtooth', M(n), dur, { ...p, det: 12, pan: -pan });
  });
  // every white key from lo to hi, the first at t and the last at t + dur
  const gliss = (o, t, lo, hi, dur, v) => {
    const keys = [];
    for (let k = lo; k <= hi; k++) if (WHITE.includes(k % 12)) keys.push(k);
    const n = keys.length;
    keys.forEach((k, i) => osc(o, t + (i * dur) / (n - 1), 'square', M(k), i === n - 1 ? 0.7 : 0.13,
      { vol: v * (0.75 + (0.25 * i) / n), a: 0.002, lp: 4200, rev: 0.3, pan: (i / n - 0.5) * 0.8 }));
    return t + dur;
  };

  // --- helpers ---------------------------------------------------------------
  const lift = (mult) => Math.max(0, Math.min(2, (typeof mult === 'number' && Number.isFinite(mult) ? mult : 1) - 1)) * 2;
  const up = (notes, u) => notes.map((n) => n + u);
  const answers = (n) => (typeof n === 'number' && n >= 1 ? Math.min(8, Math.floor(n)) : 8);
  const arps = (o, t, notes, dt, v) => notes.forEach((n, i) => arp(o, t + dt * i, n, v, (i - (notes.length - 1) / 2) * 0.3));
  const leads = (v) => (o, t, note, dur) => lead(o, t, note, dur, v);
  const bar = (notes) => Array.from({ length: 16 }, (_, s) => notes[s] || 0);

  // --- tracks ----------------------------------------------------------------
  const TEMA_CHORDS = [[33, [57, 60, 64]], [29, [57, 60, 65]], [36, [55, 60, 64]], [31, [55, 59, 62]]];
  const TEMA_MEL = [
    bar({ 0: 76, 3: 74, 6: 72, 8: 69, 12: 72, 14: 74 }),
    bar({ 0: 72, 6: 69, 8: 65, 10: 69, 12: 72 }),
    bar({ 0: 79, 3: 76, 6: 72, 8: 76, 11: 79, 13: 81 }),
    bar({ 0: 79, 4: 74, 8: 71, 10: 74, 12: 79 }),
  ];
  const ESPERA_CHORDS = [[41, [57, 60, 64, 69]], [40, [55, 59, 62, 67]], [38, [57, 60, 65, 69]], [36, [55, 59, 64, 67]]];
  const SUSP_CHORDS = [[28, [52, 55, 59]], [28, [52, 55, 60]], [26, [50, 55, 59]], [27, [51, 54, 59]]];
  const VICT_CHORDS = [[36, [60, 64, 67]], [31, [59, 62, 67]], [33, [57, 60, 64]], [29, [57, 60, 65]]];
  const pos = (i) => ({ s: i % 16, b: Math.floor(i / 16) % 4, cycle: Math.floor(i / 64) });

  const tracks = {
    // synth-pop in A minor
    tema: {
      bpm: 118,
      step(o, t, i, len) {
        const { s, b, cycle } = pos(i);
        const [root, chord] = TEMA_CHORDS[b];
        if (s === 0 || s === 8 || s === 10) I.kick(o, t, 0.5);
        if (s === 4 || s === 12) gatedSnare(o, t, 0.12);
        if (s % 2 === 0) {
          I.hat(o, t, s % 4 ? 0.035 : 0.018);
          synthBass(o, t, root + (s % 4 ? 12 : 0), 1.6 * len, 0.14);
        }
        const k = s % 6;
        arp(o, t, chord[k % 3] + (k < 3 ? 12 : 24), 0.011, s % 2 ? 0.35 : -0.35);
        if (s === 0) synthPad(o, t, chord, 16 * len, 0.004);
        const note = TEMA_MEL[b][s];
        if (note && cycle % 2) lead(o, t, note, 2.4 * len, 0.018, 0.1);
        if (i % 64 === 0) I.crash(o, t, 0.07);
      },
    },
    // dreamy chords with an echoed arpeggio
    espera: {
      bpm: 92,
      step(o, t, i, len) {
        const { s, b } = pos(i);
        const [root, chord] = ESPERA_CHORDS[b];
        if (s === 0) {
          synthPad(o, t, chord, 16 * len, 0.006);
          synthBass(o, t, root, 6 * len, 0.1);
        }
        if (s === 8) {
          synthBass(o, t, root + 7, 4 * len, 0.07);
          gatedSnare(o, t, 0.06);
        }
        if (s === 0 || s === 10) I.kick(o, t, 0.3);
        if (s % 2 === 0) {
          const note = chord[(s / 2) % 4] + 12;
          arp(o, t, note, 0.016, -0.3);
          arp(o, t + 3 * len, note, 0.007, 0.3);
        }
      },
    },
    // arpeggiator and pad only, on the chords of the main theme
    fondo: {
      bpm: 104,
      step(o, t, i, len) {
        const { s, b } = pos(i);
        const [root, chord] = TEMA_CHORDS[b];
        if (s === 0) synthPad(o, t, chord, 16 * len, 0.005);
        if (s % 4 === 0) synthBass(o, t, root, 2 * len, 0.07);
        if (s % 2 === 0) arp(o, t, chord[(s / 2) % 3] + 12, 0.01, s % 4 ? 0.3 : -0.3);
        if (s % 4 === 2) I.hat(o, t, 0.012);
      },
    },
    // a bass pulsing in sixteenths on one note, a two-note motif, tick-tock
    suspenso: {
      bpm: 100,
      step(o, t, i, len) {
        const { s, b } = pos(i);
        const [root, chord] = SUSP_CHORDS[b];
        osc(o, t, 'sawtooth', M(root + 12), 0.9 * len,
          { vol: s % 4 ? 0.02 : 0.035, a: 0.002, lp: 700, lpTo: 250, lpTime: len, q: 6 });
        if (s === 0) {
          I.kick(o, t, 0.4);
          synthPad(o, t, chord, 16 * len, 0.005);
        }
        if (s % 4 === 2) noise(o, t, 0.03, { f: 2600, q: 6, vol: 0.04, a: 0.001, pan: s % 8 === 2 ? -0.3 : 0.3 });
        if (s === 0) arp(o, t, 76, 0.02, 0.2);
        if (s === 8) arp(o, t, 77, 0.02, 0.2);
        if (b === 3 && s >= 8) gatedSnare(o, t, 0.01 + (s - 8) * 0.005);
        if (i % 64 === 0) syndrum(o, t, 400, 0.08);
      },
    },
    // happy synth-pop in C major
    victoria: {
      bpm: 128,
      step(o, t, i, len) {
        const { s, b } = pos(i);
        const [root, chord] = VICT_CHORDS[b];
        if (s % 4 === 0) I.kick(o, t, 0.55);
        if (s === 4 || s === 12) {
          gatedSnare(o, t, 0.14);
          I.clap(o, t, 0.1);
        }
        if (s % 2) I.hat(o, t, 0.03);
        if (s % 2 === 0) synthBass(o, t, root + (s % 4 ? 12 : 0), 1.6 * len, 0.15);
        if (s % 4 === 2) stab(o, t, chord, 1.2 * len, 0.012);
        arp(o, t, chord[s % 3] + 24, 0.009, s % 2 ? 0.35 : -0.35);
        if (i % 64 === 0) I.crash(o, t, 0.09);
      },
    },
  };

  // --- effects ---------------------------------------------------------------
  const sfx = {
    revelar(o, t, top) {
      const end = gliss(o, t, 36, 96, 0.85, 0.035);
      if (top) {
        stab(o, end, [60, 64, 67, 72, 76], 0.7, 0.025);
        syndrum(o, end, 700, 0.12);
        I.crash(o, end, 0.09);
      } else {
        arp(o, end, 96, 0.04, 0.3);
      }
    },
    // with the 380 ms delay of the cue these begin as the typed answer completes
    puntos(o, t) {
      for (let i = 0; i < 12; i++) arp(o, t + 0.47 + 0.04 * i, 72 + 2 * i, 0.025, i % 2 ? 0.25 : -0.25);
    },
    revelarTarde(o, t) {
      gliss(o, t, 48, 84, 0.85, 0.018);
    },
    repetida(o, t) {
      osc(o, t, 'square', M(67), 0.18, { to: M(62), vol: 0.07, a: 0.004, lp: 2200 });
      osc(o, t + 0.22, 'square', M(60), 0.4, { to: M(48), vol: 0.07, a: 0.004, lp: 1800 });
    },
    ronda(o, t, mult) {
      const u = lift(mult);
      for (let i = 0; i < 6; i++) syndrum(o, t + 0.1 * i, 900 - 90 * i, 0.05 + 0.012 * i);
      I.kick(o, t + 0.62, 0.75);
      gatedSnare(o, t + 0.62, 0.16);
      I.crash(o, t + 0.62, 0.1);
      stab(o, t + 0.62, up([57, 60, 64], u), 0.2, 0.024);
      stab(o, t + 0.86, up([55, 59, 62], u), 0.2, 0.024);
      stab(o, t + 1.1, up([57, 60, 64, 69], u), 1.1, 0.028);
      synthBass(o, t + 1.1, 33 + u, 0.9, 0.18);
      arps(o, t + 1.1, up([81, 84, 88, 93], u), 0.07, 0.035);
    },
    control(o, t) {
      syndrum(o, t, 800, 0.1);
      I.kick(o, t + 0.25, 0.6);
      stab(o, t + 0.25, [64, 67, 71], 0.4, 0.026);
      arp(o, t + 0.25, 88, 0.04, 0.3);
    },
    ganaRonda(o, t) {
      I.kick(o, t, 0.7);
      gatedSnare(o, t, 0.14);
      I.crash(o, t, 0.1);
      [60, 64, 67, 72, 76, 79, 84].forEach((n, i) => lead(o, t + 0.07 * i, n, 0.12, 0.022, (i - 3) * 0.1));
      stab(o, t + 0.5, [60, 64, 67, 72, 76], 1.3, 0.026);
      synthBass(o, t + 0.5, 36, 1.1, 0.18);
      syndrum(o, t + 0.5, 600, 0.1);
      I.applause(o, t + 0.3, 3.4, 0.07);
    },
    // no hold of its own: the panel's 3.3 s covers the melody (it ends at 3.07)
    ganador(o, t) {
      gliss(o, t, 48, 84, 0.6, 0.025);
      I.kick(o, t + 0.6, 0.85);
      gatedSnare(o, t + 0.6, 0.18);
      I.crash(o, t + 0.6, 0.14);
      phrase(o, t + 0.6, '67/18 72/18 76/18 79/45 76/18 79/130', 0.01, leads(0.03));
      stab(o, t + 1.77, [60, 64, 67, 72], 1.3, 0.024);
      synthBass(o, t + 1.77, 36, 1.2, 0.2);
      syndrum(o, t + 1.77, 650, 0.12);
      I.crash(o, t + 1.77, 0.12);
      I.applause(o, t + 0.6, 6, 0.08);
      I.whistle(o, t + 2.2, 0.03);
    },
    tablero(o, t, n) {
      [69, 72, 76, 79, 81, 84, 88, 91].slice(0, answers(n)).forEach((m, i) => arp(o, t + 0.11 * i, m, 0.05, i % 2 ? 0.3 : -0.3));
    },
    esperaOn(o, t) {
      I.whoosh(o, t, 0.6, 0.07, true);
      synthPad(o, t + 0.1, [57, 64, 69], 1.2, 0.01);
    },
    esperaOff(o, t) {
      I.whoosh(o, t, 0.5, 0.07, false);
      syndrum(o, t + 0.45, 700, 0.1);
      I.kick(o, t + 0.5, 0.45);
    },
    nuevaPregunta(o, t) {
      arp(o, t, 79, 0.05);
      arp(o, t + 0.08, 84, 0.05);
    },
    drEntra(o, t) {
      I.riser(o, t, 0.9, 0.05);
      gliss(o, t + 0.1, 36, 72, 0.8, 0.02);
      I.kick(o, t + 0.9, 0.8);
      gatedSnare(o, t + 0.9, 0.16);
      I.crash(o, t + 0.9, 0.13);
      stab(o, t + 0.9, [62, 66, 69, 74], 0.18, 0.026);
      stab(o, t + 1.1, [62, 66, 69, 74], 0.18, 0.026);
      stab(o, t + 1.3, [64, 68, 71, 76], 1.2, 0.03);
      synthBass(o, t + 1.3, 40, 1, 0.18);
      syndrum(o, t + 1.3, 700, 0.12);
    },
    drListo(o, t) {
      arps(o, t, [84, 88, 91, 96], 0.07, 0.05);
      I.kick(o, t + 0.28, 0.6);
      stab(o, t + 0.28, [60, 64, 67, 72], 0.7, 0.026);
      syndrum(o, t + 0.28, 650, 0.08);
    },
    drTexto(o, t) {
      gliss(o, t, 60, 84, 0.3, 0.025);
    },
    drGana(o, t) {
      gliss(o, t, 36, 96, 0.6, 0.03);
      I.kick(o, t + 0.6, 0.9);
      I.boom(o, t + 0.6, 0.35);
      gatedSnare(o, t + 0.6, 0.2);
      I.crash(o, t + 0.6, 0.16);
      phrase(o, t + 0.6, '62/16 66/16 69/16 74/40 71/16 74/16 78/150', 0.01, leads(0.032)); // ends at 3.3
      stab(o, t + 1.8, [62, 66, 69, 74], 1.5, 0.024);
      synthBass(o, t + 1.8, 38, 1.4, 0.2);
      syndrum(o, t + 1.8, 650, 0.12);
      I.crash(o, t + 1.8, 0.13);
      I.applause(o, t + 0.6, 7, 0.09);
      I.whistle(o, t + 2, 0.03);
      I.whistle(o, t + 3.4, 0.025);
    },
    // a video game's game-over tune, stepping down
    drPierde(o, t) {
      [67, 66, 65, 64].forEach((n, i) => osc(o, t + 0.32 * i, 'square', M(n), 0.28, { vol: 0.06, a: 0.004, lp: 2400 }));
      osc(o, t + 1.3, 'square', M(60), 1.1, { to: M(36), toTime: 1, vol: 0.06, a: 0.004, rel: 0.2, lp: 2000, rev: 0.3 });
      synthBass(o, t + 1.3, 36, 1.1, 0.12);
    },
    drJugador2(o, t) {
      I.whoosh(o, t, 0.4, 0.07, false);
      syndrum(o, t + 0.35, 750, 0.1);
      I.kick(o, t + 0.4, 0.6);
      stab(o, t + 0.4, [64, 68, 71], 0.5, 0.026);
    },
  };

  // Level trims (dB): each cue in its role's loudness band, each track as
  // loud as the classic one.
  const trim = {
    sfx: { revelar: 4, puntos: 2, revelarTarde: 3.5, repetida: 12, ronda: 3.5, control: 4, ganaRonda: 4, ganador: 1,
      esperaOn: 1, esperaOff: 3, nuevaPregunta: 3.5, drEntra: 1.5, drListo: 4.5, drGana: 0.5, drPierde: 5,
      drJugador2: 4 },
    tracks: { tema: 1, espera: 1.5, fondo: 8, suspenso: -2 },
  };

  return { sfx, tracks, trim };
}

