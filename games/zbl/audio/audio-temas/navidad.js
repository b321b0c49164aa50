// Navidad: celesta, sleigh bells, music box, chimes and brass, on
// public-domain carols ("Jingle Bells", "Noche de paz", "We Wish You a Merry
// Christmas", the motif of "Shchedryk"); the soft background is our own.

export function navidad(kit) {
  const { I, M, osc, noise, score, phrase, hold } = kit;

  // --- melodies ------------------------------------------------------------
  const JB_A = '71/4 71/4 71/8 | 71/4 71/4 71/8 | 71/4 74/4 67/6 69/2 | 71/16';
  const JB_B = '72/4 72/4 72/6 72/2 | 72/4 71/4 71/4 71/2 71/2 | 71/4 69/4 69/4 71/4 | 69/8 74/8';
  const JB_C = '72/4 72/4 72/6 72/2 | 72/4 71/4 71/4 71/2 71/2 | 74/4 74/4 72/4 69/4 | 67/16';
  const CHORUS = score([JB_A, JB_B, JB_A, JB_C].join(' | '));
  const NOCHE = score('67/3 69/1 67/2 64/6 | 67/3 69/1 67/2 64/6 | 74/4 74/2 71/6 | 72/4 72/2 67/6 |' +
    ' 69/4 69/2 72/3 71/1 69/2 | 67/3 69/1 67/2 64/6 | 69/4 69/2 72/3 71/1 69/2 | 67/3 69/1 67/2 64/6 |' +
    ' 74/4 74/2 77/3 74/1 71/2 | 72/6 76/6 | 72/3 67/1 64/2 67/3 65/1 62/2 | 60/12');
  // the pickup moved to the end, so that the loop runs on
  const WISH = score('67/4 67/2 69/2 67/2 66/2 | 64/4 64/4 64/4 | 69/4 69/2 71/2 69/2 67/2 | 66/4 62/4 62/4 |' +
    ' 71/4 71/2 72/2 71/2 69/2 | 67/4 64/4 62/2 62/2 | 64/4 69/4 66/4 | 67/8 62/4');
  const HAPPY_NEW_YEAR = '62/2 62/2 64/4 69/4 66/4 67/12';
  const JINGLE_ALL_THE_WAY = '71/4 74/4 67/6 69/2 71/12';

  const CH = {
    G: [43, [59, 62, 67]], C: [36, [60, 64, 67]], A7: [45, [61, 64, 67]], D7: [38, [60, 62, 66]],
    F: [41, [60, 65, 69]], G7: [43, [59, 62, 65]], D: [38, [62, 66, 69]], B7: [47, [63, 66, 69]], Em: [40, [59, 64, 67]],
  };
  const chords = (names) => names.split(' ').map((n) => CH[n]);
  const CHORUS_BARS = chords('G G G G C G A7 D7 G G G G C G D7 G');
  const NOCHE_HALVES = chords('C C C C G7 G7 C C F F C C F F C C G7 G7 C C C G7 C C');
  const WISH_BARS = chords('G C A7 D B7 Em D7 G');
  const PANS3 = [-0.3, 0, 0.3];

  // --- helpers ---------------------------------------------------------------
  const lift = (mult) => Math.max(0, Math.min(2, (typeof mult === 'number' && Number.isFinite(mult) ? mult : 1) - 1)) * 2;
  const up = (notes, u) => notes.map((n) => n + u);
  const answers = (n) => (typeof n === 'number' && n >= 1 ? Math.min(8, Math.floor(n)) : 8);
  // notes one after the other, each with its place from the middle of the row
  const fan = (o, t, notes, dt, play) => notes.forEach((n, i) => play(o, t + dt * i, n, i - (notes.length - 1) / 2, i));
  const celestas = (o, t, notes, dt, v, width, len) => fan(o, t, notes, dt, (oo, at, n, c) => I.celesta(oo, at, M(n), v, c * width, len));
  const epianoChord = (o, t, notes, dur, v) => notes.forEach((n, k) => I.epiano(o, t, M(n), dur, v, PANS3[k]));
  // fanfare lines
  const brassLine = (o, t, note, dur) => I.brass(o, t, [note - 12, note], 0.92 * dur, 0.03);
  const bellLine = (o, t, note, dur) => I.celesta(o, t, M(note + 12), 0.06, 0.2, Math.max(0.5, 1.5 * dur));
  const bothLines = (o, t, note, dur) => {
    brassLine(o, t, note, dur);
    bellLine(o, t, note, dur);
  };

  // --- tracks ----------------------------------------------------------------
  const JB_BASS = { 0: 0, 4: 7, 8: 12, 12: 7, 15: 4 };
  const FONDO_CHORDS = [[36, [60, 64, 67, 72]], [33, [57, 60, 64, 69]], [29, [57, 60, 65, 69]], [31, [59, 62, 67, 71]]];
  const FONDO_ARP = [1, 2, 3, 4, 3, 2, 1, 2];
  const SUSP_CHORDS = [[43, [55, 58, 62]], [41, [55, 58, 62]], [39, [55, 58, 63]], [38, [54, 57, 62]]];
  const MOTIF = { 0: 70, 4: 69, 6: 70, 8: 67 };

  const tracks = {
    // the whole "Jingle Bells" chorus as a polka-swing
    tema: {
      bpm: 132,
      step(o, t, i, len) {
        const s = i % 16;
        const p = i % CHORUS.total;
        const pass = Math.floor(i / CHORUS.total) % 2;
        const [root, chord] = CHORUS_BARS[Math.floor(p / 16)];
        if (s % 4 === 0) I.kick(o, t, 0.45);
        if (s === 4 || s === 12) I.clap(o, t, 0.1);
        if (s % 2 === 0) I.jingle(o, t, s % 4 === 0 ? 0.05 : 0.03);
        if (s in JB_BASS) I.bass(o, t, M(root + JB_BASS[s]), (s === 15 ? 1 : 3) * len, 0.15);
        if (s % 4 === 2) epianoChord(o, t, chord, 1.4 * len, 0.02);
        if (s === 0) I.pad(o, t, chord, 16 * len, 0.005);
        if (p % 64 === 0) I.crash(o, t, 0.07);
        const ev = CHORUS[p];
        if (!ev) return;
        const [note, steps] = ev;
        const dur = steps * len;
        I.celesta(o, t, M(note + 12), pass ? 0.025 : 0.05, 0.25, Math.max(0.5, 1.2 * dur));
        if (pass) I.brass(o, t, [note - 12, note], 0.85 * dur, 0.02);
      },
    },
    // "Noche de paz" in a music box, 6 steps per half bar
    espera: {
      bpm: 74,
      step(o, t, i, len) {
        const p = i % NOCHE.total;
        const pass = Math.floor(i / NOCHE.total) % 2;
        const h = p % 6;
        const [root, chord] = NOCHE_HALVES[Math.floor(p / 6)];
        if (h === 0) I.epiano(o, t, M(root), 6 * len, 0.05);
        if (h === 2) I.epiano(o, t, M(chord[1]), 2 * len, 0.014, -0.3);
        if (h === 4) I.epiano(o, t, M(chord[2]), 2 * len, 0.014, 0.3);
        if (pass && h === 0) I.pad(o, t, chord, 6 * len, 0.005);
        if (p === 0) I.chime(o, t, M(60), 0.04);
        const ev = NOCHE[p];
        if (!ev) return;
        I.musicbox(o, t, M(ev[0] + 12), 0.06, 0.1);
        if (pass && ev[1] >= 6) I.celesta(o, t, M(ev[0] + 24), 0.015, -0.3, 1.4);
      },
    },
    // celesta arpeggios with quiet bells
    fondo: {
      bpm: 100,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const [root, chord] = FONDO_CHORDS[b];
        if (s === 0) I.pad(o, t, chord.slice(0, 3), 16 * len, 0.007);
        if (s === 0 || s === 8) I.bass(o, t, M(root), 4 * len, 0.07);
        if (s % 2 === 0) {
          const k = FONDO_ARP[s / 2];
          I.celesta(o, t, M(chord[k - 1] + 12), 0.02, (k - 2.5) * 0.25, 0.7);
        }
        if (s % 4 === 0) I.jingle(o, t, 0.015);
        if (b === 3 && s === 12) I.celesta(o, t, M(chord[3] + 24), 0.02, 0.3, 1.2);
      },
    },
    // the four-note motif of "Shchedryk" over a descending bass, 12 steps a bar
    suspenso: {
      bpm: 118,
      step(o, t, i, len) {
        const s = i % 12;
        const b = Math.floor(i / 12) % 4;
        const pass = Math.floor(i / 48) % 2;
        const [root, chord] = SUSP_CHORDS[b];
        if (s in MOTIF) {
          I.celesta(o, t, M(MOTIF[s] + 12), 0.035, 0.15, 0.6);
          if (pass) I.pluck(o, t, M(MOTIF[s] - 12), 0.05, -0.2);
        }
        if (s === 0) I.kick(o, t, 0.4);
        if (s === 2) I.kick(o, t, 0.22);
        if (s % 4 === 0) {
          osc(o, t, 'sawtooth', M(root), 3.5 * len, { vol: 0.03, a: 0.004, lp: 400, q: 2 });
          osc(o, t, 'sine', M(root), 3.5 * len, { vol: 0.07, a: 0.004 });
          noise(o, t, 0.03, { f: 2400, q: 6, vol: 0.04, a: 0.001, pan: s === 4 ? -0.3 : 0.3 });
        }
        if (s === 0) I.pad(o, t, chord, 12 * len, 0.006);
        if (b === 3 && (s === 6 || s === 8 || s === 10)) I.snare(o, t, 0.015 + (s - 6) * 0.006);
        if (i % 48 === 0) I.boom(o, t, 0.2);
      },
    },
    // "We Wish You a Merry Christmas" as a festive waltz
    victoria: {
      bpm: 150,
      step(o, t, i, len) {
        const p = i % WISH.total;
        const s = p % 12;
        const pass = Math.floor(i / WISH.total) % 2;
        const [root, chord] = WISH_BARS[Math.floor(p / 12)];
        if (s === 0) {
          I.kick(o, t, 0.55);
          I.bass(o, t, M(root), 3.5 * len, 0.17);
        }
        if (s === 4 || s === 8) {
          I.clap(o, t, 0.1);
          epianoChord(o, t, chord, 2 * len, 0.022);
        }
        if (s % 2 === 0) I.jingle(o, t, s === 0 ? 0.055 : 0.035);
        if (i % 48 === 0) I.crash(o, t, 0.09);
        const ev = WISH[p];
        if (!ev) return;
        const [note, steps] = ev;
        I.brass(o, t, [note - 12, note], 0.85 * steps * len, pass ? 0.022 : 0.018);
        I.celesta(o, t, M(note + (pass ? 24 : 12)), 0.035, 0.25, 0.6);
      },
    },
  };

  // --- effects ---------------------------------------------------------------
  const sfx = {
    revelar(o, t, top) {
      I.sleigh(o, t, 0.18, 0.05, 0.02);
      I.celesta(o, t + 0.02, M(88), 0.16, 0, 1.6);
      I.celesta(o, t + 0.02, M(76), 0.1, 0, 1.3);
      noise(o, t + 0.02, 0.25, { type: 'highpass', f: 7000, vol: 0.04, rev: 0.4 });
      if (!top) return;
      I.brass(o, t + 0.12, [64, 67, 72, 76], 0.55, 0.03);
      I.crash(o, t + 0.12, 0.08);
      celestas(o, t + 0.12, [91, 96, 100, 103], 0.06, 0.04, 0.3, 0.8);
    },
    puntos(o, t) {
      [79, 81, 83, 86, 88, 91, 93, 95].forEach((n, i) => I.celesta(o, t + 0.045 * i, M(n), 0.035, i % 2 ? 0.25 : -0.25, 0.4));
    },
    revelarTarde(o, t) {
      I.celesta(o, t, M(81), 0.08, 0, 1.2);
      I.celesta(o, t, M(69), 0.05, 0, 1);
    },
    repetida(o, t) {
      I.musicbox(o, t, M(79), 0.12);
      I.musicbox(o, t + 0.24, M(74), 0.12);
      osc(o, t + 0.24, 'triangle', M(62), 0.38, { to: M(55), vol: 0.12, a: 0.01, lp: 1800 });
    },
    ronda(o, t, mult) {
      const u = lift(mult);
      I.sleigh(o, t, 0.6, 0.01, 0.07);
      I.snareRoll(o, t + 0.2, 0.4, 0.03, 0.12);
      I.kick(o, t + 0.62, 0.7);
      I.crash(o, t + 0.62, 0.12);
      I.brass(o, t + 0.62, up([62, 67, 71], u), 0.22, 0.03);
      I.brass(o, t + 0.9, up([64, 67, 72], u), 0.18, 0.03);
      I.brass(o, t + 1.12, up([62, 67, 71, 74], u), 1.1, 0.034);
      I.timp(o, t + 1.12, M(43 + u), 0.4);
      I.chime(o, t + 1.12, M(67 + u), 0.05);
      celestas(o, t + 1.12, up([79, 83, 86, 91], u), 0.08, 0.05, 0.3, 1);
      I.sleigh(o, t + 1.12, 0.5, 0.05, 0.01);
    },
    control(o, t) {
      I.whoosh(o, t, 0.3, 0.07, false);
      I.sleigh(o, t + 0.1, 0.2, 0.02, 0.05);
      I.kick(o, t + 0.3, 0.6);
      I.brass(o, t + 0.3, [67, 71, 74], 0.4, 0.03);
      I.celesta(o, t + 0.3, M(86), 0.07, 0.3);
    },
    ganaRonda(o, t) {
      I.kick(o, t, 0.7);
      I.crash(o, t, 0.12);
      phrase(o, t, JINGLE_ALL_THE_WAY, 0.06, bothLines); // ends at 1.68
      I.brass(o, t + 0.96, [55, 59, 62, 67, 71], 1.2, 0.024);
      I.timp(o, t + 0.96, M(43), 0.4);
      I.sleigh(o, t, 1.4, 0.05, 0.02);
      I.applause(o, t + 0.3, 3.4, 0.07);
    },
    ganador(o, t) {
      I.sleigh(o, t, 0.8, 0.01, 0.07);
      I.snareRoll(o, t, 0.8, 0.04, 0.2);
      I.kick(o, t + 0.8, 0.8);
      I.crash(o, t + 0.8, 0.15);
      const end = phrase(o, t + 0.8, HAPPY_NEW_YEAR, 0.075, bothLines); // 2.9
      I.brass(o, t + 2, [55, 59, 62, 67], 1.4, 0.022);
      I.timp(o, t + 2, M(43), 0.45);
      I.crash(o, t + 2, 0.13);
      I.chime(o, t + 2, M(67), 0.06);
      celestas(o, t + 2, [91, 95, 98, 103], 0.08, 0.04, 0.3, 1);
      I.applause(o, t + 0.8, 6, 0.08);
      I.whistle(o, t + 2.4, 0.03);
      hold(end - t + 0.4);
    },
    tablero(o, t, n) {
      const count = answers(n);
      [79, 81, 83, 86, 88, 91, 93, 95].slice(0, count).forEach((m, i) =>
        I.celesta(o, t + 0.12 * i, M(m), 0.06, i % 2 ? 0.3 : -0.3, 0.7));
      I.sleigh(o, t, Math.max(0.3, 0.12 * count), 0.02, 0.035);
    },
    esperaOn(o, t) {
      I.whoosh(o, t, 0.6, 0.07, true);
      I.sleigh(o, t, 0.4, 0.03, 0.01);
      I.chime(o, t + 0.1, M(72), 0.05);
    },
    esperaOff(o, t) {
      I.whoosh(o, t, 0.5, 0.07, false);
      I.sleigh(o, t, 0.5, 0.01, 0.05);
      I.kick(o, t + 0.5, 0.4);
    },
    nuevaPregunta(o, t) {
      I.celesta(o, t, M(79), 0.06);
      I.celesta(o, t + 0.08, M(84), 0.06);
    },
    drEntra(o, t) {
      I.riser(o, t, 0.9, 0.05);
      I.sleigh(o, t + 0.1, 0.8, 0.01, 0.07);
      I.kick(o, t + 0.9, 0.8);
      I.crash(o, t + 0.9, 0.14);
      I.brass(o, t + 0.9, [62, 66, 69, 74], 0.18, 0.03);
      I.brass(o, t + 1.1, [62, 66, 69, 74], 0.18, 0.03);
      I.brass(o, t + 1.3, [64, 68, 71, 76, 80], 1.2, 0.034);
      I.timp(o, t + 1.3, M(40), 0.45);
      I.chime(o, t + 1.3, M(64), 0.05);
      celestas(o, t + 1.3, [80, 83, 88, 92], 0.07, 0.05, 0.3, 1);
    },
    drListo(o, t) {
      celestas(o, t, [84, 88, 91, 96], 0.07, 0.07, 0.3, 0.9);
      I.sleigh(o, t, 0.4, 0.02, 0.05);
      I.kick(o, t + 0.28, 0.6);
      I.brass(o, t + 0.28, [60, 64, 67, 72], 0.7, 0.03);
      I.crash(o, t + 0.28, 0.07);
    },
    drTexto(o, t) {
      I.whoosh(o, t, 0.14, 0.04, true);
      I.celesta(o, t + 0.03, M(91), 0.06, -0.2, 0.6);
      I.celesta(o, t + 0.09, M(98), 0.045, 0.2, 0.6);
    },
    drGana(o, t) {
      I.sleigh(o, t, 0.6, 0.01, 0.08);
      I.snareRoll(o, t, 0.6, 0.05, 0.2);
      I.kick(o, t + 0.6, 0.9);
      I.boom(o, t + 0.6, 0.35);
      I.crash(o, t + 0.6, 0.16);
      const end = phrase(o, t + 0.6, JB_A, 0.055, bothLines); // 4.12
      I.brass(o, t + 3.24, [55, 59, 62, 67, 71], 1.6, 0.024);
      I.timp(o, t + 3.24, M(43), 0.5);
      I.crash(o, t + 3.24, 0.14);
      I.chime(o, t + 3.24, M(67), 0.06);
      I.sleigh(o, t + 3.24, 1.2, 0.07, 0.01);
      I.applause(o, t + 0.6, 7, 0.09);
      I.whistle(o, t + 2.2, 0.03);
      I.whistle(o, t + 3.6, 0.025);
      hold(end - t + 0.5);
    },
    // a music box running down
    drPierde(o, t) {
      [[71, 0, 0.42], [69, 0.45, 0.42], [67, 0.9, 0.42], [66, 1.35, 1.4]].forEach(([n, dt, len]) => {
        I.musicbox(o, t + dt, M(n), 0.1);
        osc(o, t + dt, 'sine', M(n - 24), len, { vol: 0.08, a: 0.03, rel: 0.12 });
      });
      osc(o, t + 1.35, 'sawtooth', M(54), 1.4, { to: M(53), vol: 0.04, a: 0.05, rel: 0.3, lp: 700, rev: 0.3 });
    },
    drJugador2(o, t) {
      I.whoosh(o, t, 0.4, 0.07, false);
      I.sleigh(o, t + 0.1, 0.3, 0.02, 0.05);
      I.kick(o, t + 0.4, 0.6);
      I.brass(o, t + 0.4, [64, 68, 71], 0.5, 0.03);
      I.celesta(o, t + 0.4, M(88), 0.07, 0.3);
    },
  };

  // Level trims (dB): each cue in its role's loudness band, each track as
  // loud as the classic one.
  const trim = {
    sfx: { revelar: 1, repetida: 3.5, control: 3, ganaRonda: 1.5, ganador: 0.5, tablero: -3, esperaOff: 3.5,
      drListo: 0.5, drGana: 1.5, drPierde: 1.5, drJugador2: 4 },
    tracks: { espera: 8.5, fondo: 2, suspenso: -1.5, victoria: 3 },
  };

  return { sfx, tracks, trim };
}

