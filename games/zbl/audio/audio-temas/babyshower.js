// Baby Shower: tender and playful. Xylophone, glockenspiel (the celesta),
// ukulele, pizzicato, music box and a baby rattle; "Twinkle Twinkle Little
// Star" ("Ah! vous dirai-je, maman", public domain) for the main theme and
// the fanfares, a lullaby and the other tracks of our own.

export function babyshower(kit) {
  const { I, M, osc, noise, score, phrase, hold } = kit;

  // --- instruments -----------------------------------------------------------
  const xylophone = (o, t, note, v, pan = 0) => {
    const f = M(note);
    osc(o, t, 'sine', f, 0.32, { vol: v, a: 0.001, rev: 0.3, pan });
    osc(o, t, 'sine', 3.01 * f, 0.06, { vol: 0.3 * v, a: 0.001, pan });
    noise(o, t, 0.012, { f: 3000, q: 1, vol: 0.25 * v, a: 0.001, pan });
  };
  // a strum, low to high (high to low when `upward` is set: the hand going up)
  const ukulele = (o, t, notes, v, upward) => (upward ? [...notes].reverse() : notes).forEach((n, i) =>
    osc(o, t + 0.014 * i, 'triangle', M(n), 0.32, { vol: v, a: 0.002, lp: 3200, lpTo: 900, lpTime: 0.32, rev: 0.25, pan: (i - 1.5) * 0.15 }));
  const pizzicato = (o, t, note, v, pan = 0) => {
    osc(o, t, 'triangle', M(note), 0.2, { vol: v, a: 0.002, lp: 1800, lpTo: 400, rev: 0.25, pan });
    osc(o, t, 'sine', M(note), 0.16, { vol: 0.6 * v, a: 0.002, pan });
  };
  const rattle = (o, t, dur, v) => {
    const k = Math.max(2, Math.round(dur / 0.06));
    for (let j = 0; j < k; j++) {
      noise(o, t + (j * dur) / k, 0.045, { f: 5200, q: 1.3, vol: j % 2 ? 0.7 * v : v, a: 0.002, pan: j % 2 ? 0.3 : -0.3 });
    }
  };
  const boing = (o, t, from, to, dur, v) => {
    osc(o, t, 'sine', M(from), dur, { to: M(to), toTime: 0.8 * dur, vol: v, a: 0.004, rev: 0.2 });
    osc(o, t, 'triangle', M(from + 12), 0.6 * dur, { to: M(to + 12), toTime: 0.5 * dur, vol: 0.25 * v, a: 0.004 });
  };
  const glockLine = (o, t, note, dur) => I.celesta(o, t, M(note + 12), 0.05, 0.2, Math.max(0.5, 1.4 * dur));
  // the glockenspiel only on the longer notes: fewer voices at once
  const xyloLine = (o, t, note, dur) => {
    xylophone(o, t, note, 0.1, -0.15);
    if (dur >= 0.3) glockLine(o, t, note, dur);
  };

  // --- helpers ---------------------------------------------------------------
  const lift = (mult) => Math.max(0, Math.min(2, (typeof mult === 'number' && Number.isFinite(mult) ? mult : 1) - 1)) * 2;
  const up = (notes, u) => notes.map((n) => n + u);
  const answers = (n) => (typeof n === 'number' && n >= 1 ? Math.min(8, Math.floor(n)) : 8);
  const centred = (notes, i) => i - (notes.length - 1) / 2;
  const xylos = (o, t, notes, dt, v) => notes.forEach((n, i) => xylophone(o, t + dt * i, n, v, centred(notes, i) * 0.3));
  const celestas = (o, t, notes, dt, v, len) => notes.forEach((n, i) => I.celesta(o, t + dt * i, M(n), v, centred(notes, i) * 0.3, len));
  const bar = (notes) => Array.from({ length: 16 }, (_, s) => notes[s] || 0);

  // --- melodies and chords -----------------------------------------------------
  const TW_A = '72/4 72/4 79/4 79/4 | 81/4 81/4 79/8 | 77/4 77/4 76/4 76/4 | 74/4 74/4 72/8';
  const TW_B = '79/4 79/4 77/4 77/4 | 76/4 76/4 74/8';
  const TWINKLE = score([TW_A, TW_B, TW_B, TW_A].join(' | '));
  const TWINKLE_LITTLE_STAR = '72/4 72/4 79/4 79/4 81/4 81/4 79/8';
  const LULLABY = score('76/4 79/4 76/4 | 74/6 72/2 74/4 | 76/4 81/4 79/4 | 79/12 | 77/4 76/4 74/4 | 72/6 74/2 76/4 | 74/4 71/4 67/4 | 72/12');
  const CH = { C: [36, [60, 64, 67]], F: [41, [60, 65, 69]], G: [43, [59, 62, 67]], Am: [45, [60, 64, 69]] };
  const chords = (names) => names.split(' ').map((n) => CH[n]);
  const TWINKLE_HALVES = chords('C C F C F C G C C F C G C F C G C C F C F C G C');
  const LULLABY_BARS = chords('C G F C F C G C');
  const FONDO_BARS = chords('C Am F G');
  const VICT_BARS = chords('C F G C');
  const FONDO_ARP = [1, 2, 3, 2, 1, 2, 3, 2];
  const SUSP_PIZZ = [
    [57, 60, 64, 60, 57, 60, 64, 63], [57, 60, 64, 60, 57, 60, 65, 64],
    [53, 57, 62, 57, 53, 57, 62, 60], [52, 56, 59, 56, 52, 56, 59, 62],
  ];
  const SUSP_PAD = [[57, 60, 64], [57, 60, 64], [53, 57, 62], [52, 56, 59]];
  const VICT_MEL = [
    bar({ 0: 84, 2: 79, 4: 84, 6: 88, 8: 86, 10: 84, 12: 79 }),
    bar({ 0: 81, 2: 84, 4: 89, 6: 88, 8: 86, 12: 84 }),
    bar({ 0: 79, 2: 83, 4: 86, 6: 91, 8: 89, 10: 88, 12: 86 }),
    bar({ 0: 84, 2: 88, 4: 91, 6: 88, 8: 84 }),
  ];
  // the bass note an octave and a twelfth up on the beats
  const pizzBeat = (o, t, s, root, v1, v2) => {
    if (s === 0 || s === 8) pizzicato(o, t, root + 12, v1);
    if (s === 4 || s === 12) pizzicato(o, t, root + 19, v2);
  };

  // --- tracks ----------------------------------------------------------------
  const tracks = {
    // the whole "Twinkle Twinkle", a chord every half bar
    tema: {
      bpm: 120,
      step(o, t, i) {
        const p = i % TWINKLE.total;
        const s = p % 16;
        const pass = Math.floor(i / TWINKLE.total) % 2;
        const [root, chord] = TWINKLE_HALVES[Math.floor(p / 8)];
        if (s === 0 || s === 8) I.kick(o, t, 0.35);
        if (s === 4 || s === 12) I.clap(o, t, 0.09);
        if (s % 2 === 0) I.shaker(o, t, s % 4 ? 0.025 : 0.012);
        pizzBeat(o, t, s, root, 0.12, 0.09);
        if (s % 4 === 2) ukulele(o, t, chord, 0.018, s % 8 === 6);
        if (p % 64 === 0) I.chime(o, t, M(72), 0.025);
        const ev = TWINKLE[p];
        if (!ev) return;
        xylophone(o, t, ev[0], pass ? 0.06 : 0.08, -0.15);
        if (pass) I.celesta(o, t, M(ev[0] + 12), 0.03, 0.25, 0.8);
      },
    },
    // the lullaby in a music box, 12 steps a bar
    espera: {
      bpm: 76,
      step(o, t, i, len) {
        const p = i % LULLABY.total;
        const s = p % 12;
        const pass = Math.floor(i / LULLABY.total) % 2;
        const [root, chord] = LULLABY_BARS[Math.floor(p / 12)];
        if (s === 0) {
          I.pad(o, t, chord, 12 * len, 0.004);
          pizzicato(o, t, root + 12, 0.07);
        }
        if (s === 4) I.musicbox(o, t, M(chord[1]), 0.018, -0.3);
        if (s === 8) I.musicbox(o, t, M(chord[2]), 0.018, 0.3);
        const ev = LULLABY[p];
        if (!ev) return;
        I.musicbox(o, t, M(ev[0] + 12), 0.06, 0.1);
        if (pass && ev[1] === 12) I.celesta(o, t, M(ev[0] + 24), 0.014, -0.3, 1.4);
      },
    },
    fondo: {
      bpm: 100,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const chord = FONDO_BARS[b][1];
        if (s === 0) I.pad(o, t, chord, 16 * len, 0.005);
        if (s % 2 === 0) pizzicato(o, t, chord[FONDO_ARP[s / 2] - 1], 0.035, s % 4 ? 0.3 : -0.3);
        if (s % 4 === 0) I.shaker(o, t, 0.01);
        if (b % 2 && s === 12) xylophone(o, t, chord[2] + 12, 0.03, 0.3);
      },
    },
    // "de puntitas": on tiptoe, nothing scary
    suspenso: {
      bpm: 112,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        if (s % 2 === 0) pizzicato(o, t, SUSP_PIZZ[b][s / 2], 0.06, s % 4 ? 0.25 : -0.25);
        if (s === 0) I.pad(o, t, SUSP_PAD[b], 16 * len, 0.004);
        if (s === 0 || s === 8) I.kick(o, t, 0.25);
        if (s % 4 === 2) noise(o, t, 0.03, { f: 2400, q: 6, vol: 0.04, a: 0.001, pan: s % 8 === 2 ? -0.3 : 0.3 });
        if (b === 3 && s === 12) xylophone(o, t, 83, 0.04, 0.3);
        if (b === 3 && s === 14) xylophone(o, t, 86, 0.045, 0.3);
      },
    },
    victoria: {
      bpm: 132,
      step(o, t, i) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const [root, chord] = VICT_BARS[b];
        if (s % 4 === 0) I.kick(o, t, 0.5);
        if (s === 4 || s === 12) I.clap(o, t, 0.14);
        if (s % 2) I.shaker(o, t, 0.02);
        pizzBeat(o, t, s, root, 0.13, 0.13);
        if (s % 4 === 2) ukulele(o, t, [...chord, chord[0] + 12], 0.02, s % 8 === 6);
        if (i % 64 === 0) I.chime(o, t, M(72), 0.03);
        const note = VICT_MEL[b][s];
        if (!note) return;
        I.celesta(o, t, M(note), 0.035, 0.2, 0.6);
        xylophone(o, t, note - 12, 0.04, -0.2);
      },
    },
  };

  // --- effects ---------------------------------------------------------------
  const sfx = {
    revelar(o, t, top) {
      rattle(o, t, 0.16, 0.05);
      xylophone(o, t + 0.02, 84, 0.16);
      xylophone(o, t + 0.02, 91, 0.1);
      I.celesta(o, t + 0.02, M(96), 0.06, 0, 1.2);
      if (!top) return;
      ukulele(o, t + 0.12, [60, 64, 67, 72], 0.05);
      celestas(o, t + 0.12, [91, 96, 100, 103], 0.06, 0.04, 0.8);
      I.chime(o, t + 0.12, M(72), 0.04);
    },
    puntos(o, t) {
      [79, 81, 84, 86, 88, 91, 93, 96].forEach((n, i) => xylophone(o, t + 0.045 * i, n, 0.05, i % 2 ? 0.25 : -0.25));
    },
    revelarTarde(o, t) {
      xylophone(o, t, 81, 0.08);
      xylophone(o, t, 69, 0.06);
    },
    // the toy's "boing-boing"
    repetida(o, t) {
      boing(o, t, 72, 64, 0.22, 0.12);
      boing(o, t + 0.26, 67, 55, 0.36, 0.12);
    },
    ronda(o, t, mult) {
      const u = lift(mult);
      rattle(o, t, 0.6, 0.05);
      I.snareRoll(o, t + 0.2, 0.4, 0.02, 0.09);
      I.kick(o, t + 0.62, 0.6);
      ukulele(o, t + 0.62, up([60, 64, 67, 72], u), 0.05);
      ukulele(o, t + 0.86, up([62, 65, 69, 74], u), 0.05, true);
      ukulele(o, t + 1.1, up([64, 67, 72, 76], u), 0.06);
      I.brass(o, t + 1.1, up([60, 64, 67], u), 0.9, 0.018);
      I.timp(o, t + 1.1, M(36 + u), 0.3);
      xylos(o, t + 1.1, up([84, 88, 91, 96], u), 0.08, 0.07);
    },
    control(o, t) {
      rattle(o, t, 0.2, 0.05);
      I.kick(o, t + 0.25, 0.5);
      ukulele(o, t + 0.25, [67, 71, 74, 79], 0.05);
      xylophone(o, t + 0.25, 86, 0.08, 0.3);
    },
    ganaRonda(o, t) {
      I.kick(o, t, 0.6);
      phrase(o, t, TWINKLE_LITTLE_STAR, 0.05, xyloLine); // ends at 1.6
      ukulele(o, t + 1.2, [60, 64, 67, 72], 0.06);
      I.brass(o, t + 1.2, [60, 64, 67, 72], 1.1, 0.02);
      I.chime(o, t + 1.2, M(72), 0.04);
      I.applause(o, t + 0.3, 3.4, 0.07);
    },
    ganador(o, t) {
      rattle(o, t, 0.7, 0.05);
      I.snareRoll(o, t + 0.2, 0.6, 0.03, 0.15);
      I.kick(o, t + 0.8, 0.7);
      const end = phrase(o, t + 0.8, TW_A, 0.045, xyloLine); // 3.68
      ukulele(o, t + 3.32, [60, 64, 67, 72, 76], 0.07);
      I.brass(o, t + 3.32, [60, 64, 67, 72], 1.4, 0.022);
      I.timp(o, t + 3.32, M(36), 0.4);
      I.chime(o, t + 3.32, M(72), 0.05);
      celestas(o, t + 3.32, [91, 96, 100, 103], 0.08, 0.04, 1);
      I.applause(o, t + 0.8, 6, 0.08);
      I.whistle(o, t + 2.4, 0.03);
      hold(end - t + 0.6);
    },
    tablero(o, t, n) {
      [72, 74, 76, 79, 81, 84, 86, 88].slice(0, answers(n)).forEach((m, i) => xylophone(o, t + 0.115 * i, m, 0.07, i % 2 ? 0.3 : -0.3));
    },
    esperaOn(o, t) {
      I.whoosh(o, t, 0.6, 0.06, true);
      I.musicbox(o, t + 0.1, M(84), 0.06);
      I.musicbox(o, t + 0.3, M(79), 0.05);
    },
    esperaOff(o, t) {
      I.whoosh(o, t, 0.5, 0.06, false);
      rattle(o, t + 0.1, 0.4, 0.05);
      I.kick(o, t + 0.5, 0.35);
    },
    nuevaPregunta(o, t) {
      xylophone(o, t, 79, 0.07);
      xylophone(o, t + 0.08, 84, 0.07);
    },
    drEntra(o, t) {
      I.riser(o, t, 0.9, 0.04);
      rattle(o, t + 0.2, 0.7, 0.05);
      I.kick(o, t + 0.9, 0.7);
      ukulele(o, t + 0.9, [62, 66, 69, 74], 0.05);
      ukulele(o, t + 1.1, [62, 66, 69, 74], 0.05, true);
      ukulele(o, t + 1.3, [64, 68, 71, 76], 0.06);
      I.brass(o, t + 1.3, [64, 68, 71, 76], 1.1, 0.02);
      I.timp(o, t + 1.3, M(40), 0.35);
      xylos(o, t + 1.3, [80, 83, 88, 92], 0.07, 0.07);
    },
    drListo(o, t) {
      xylos(o, t, [84, 88, 91, 96], 0.07, 0.08);
      rattle(o, t, 0.3, 0.04);
      I.kick(o, t + 0.28, 0.5);
      ukulele(o, t + 0.28, [60, 64, 67, 72], 0.06);
      I.celesta(o, t + 0.28, M(96), 0.05, 0, 1);
    },
    drTexto(o, t) {
      I.whoosh(o, t, 0.14, 0.04, true);
      xylophone(o, t + 0.03, 88, 0.07, -0.2);
      xylophone(o, t + 0.09, 96, 0.05, 0.2);
    },
    drGana(o, t) {
      rattle(o, t, 0.6, 0.06);
      I.snareRoll(o, t, 0.6, 0.04, 0.16);
      I.kick(o, t + 0.6, 0.8);
      I.boom(o, t + 0.6, 0.25);
      const end = phrase(o, t + 0.6, TW_A, 0.045, xyloLine); // 3.48
      ukulele(o, t + 3.12, [60, 64, 67, 72, 76], 0.07);
      I.brass(o, t + 3.12, [60, 64, 67, 72], 1.5, 0.022);
      I.timp(o, t + 3.12, M(36), 0.45);
      I.chime(o, t + 3.12, M(72), 0.05);
      I.applause(o, t + 0.6, 7, 0.09);
      I.whistle(o, t + 2.2, 0.03);
      I.whistle(o, t + 3.6, 0.025);
      hold(end - t + 0.6);
    },
    // a music box going gently down
    drPierde(o, t) {
      [[79, 0, 0.42], [77, 0.45, 0.42], [76, 0.9, 0.42], [74, 1.35, 1.4]].forEach(([n, dt, len]) => {
        I.musicbox(o, t + dt, M(n), 0.09);
        osc(o, t + dt, 'sine', M(n - 24), len, { vol: 0.07, a: 0.03, rel: 0.12 });
      });
    },
    drJugador2(o, t) {
      I.whoosh(o, t, 0.4, 0.06, false);
      rattle(o, t + 0.1, 0.3, 0.05);
      I.kick(o, t + 0.4, 0.5);
      ukulele(o, t + 0.4, [64, 68, 71, 76], 0.05);
      xylophone(o, t + 0.4, 88, 0.08, 0.3);
    },
  };

  // Level trims (dB): each cue in its role's loudness band, each track as
  // loud as the classic one.
  const trim = {
    sfx: { revelar: 7.5, revelarTarde: 4.5, repetida: 10, ronda: 3, control: 3, ganaRonda: 8, ganador: 6,
      esperaOn: -2, esperaOff: 2.5, drEntra: 1, drListo: 0.5, drTexto: 0.5, drGana: 5, drPierde: 2, drJugador2: 3 },
    tracks: { tema: 5, espera: 10, fondo: 6, suspenso: 2.5 },
  };

  return { sfx, tracks, trim };
}

