// Halloween: spooky but fun, for parties of all ages. Pipe organ, theremin,
// harpsichord, "bone" marimba, low choir, thunder, wind and a creaking door;
// "En la gruta del rey de la montaña" (suspense, faster on every lap) and the
// opening of the Toccata in D minor in our own arrangements, the rest our own.

export function halloween(kit) {
  const { I, M, osc, noise, score, phrase, hold } = kit;

  // --- instruments -----------------------------------------------------------
  const spread = (i, n, w) => (n > 1 ? i / (n - 1) - 0.5 : 0) * w;
  const organ = (o, t, note, dur, v, pan = 0) => {
    const p = { a: 0.012, rel: Math.min(0.15, 0.4 * dur), rev: 0.55, pan };
    osc(o, t, 'sine', M(note), dur, { ...p, vol: v });
    osc(o, t, 'sine', M(note + 12), dur, { ...p, vol: 0.55 * v });
    osc(o, t, 'triangle', M(note + 19), dur, { ...p, vol: 0.22 * v });
  };
  const organChord = (o, t, notes, dur, v) => notes.forEach((n, i) => organ(o, t, n, dur, v, spread(i, notes.length, 0.6)));
  // a sliding sine, and a second one 16 cents above: the wobble
  const theremin = (o, t, from, note, dur, v, pan = 0) => {
    const p = { to: M(note), toTime: Math.min(0.12, 0.5 * dur), a: 0.05, rel: Math.min(0.2, 0.4 * dur), rev: 0.5, pan };
    osc(o, t, 'sine', M(from), dur, { ...p, vol: v });
    osc(o, t, 'sine', M(from), dur, { ...p, vol: 0.45 * v, det: 16 });
  };
  const harpsichord = (o, t, note, v, pan = 0) => {
    osc(o, t, 'sawtooth', M(note), 0.45, { vol: v, a: 0.002, lp: 3600, lpTo: 900, lpTime: 0.3, rev: 0.3, pan });
    osc(o, t, 'square', M(note + 12), 0.2, { vol: 0.25 * v, a: 0.002, lp: 2500, pan });
  };
  const bones = (o, t, note, v, pan = 0) => {
    osc(o, t, 'sine', M(note), 0.22, { vol: v, a: 0.001, rev: 0.25, pan });
    osc(o, t, 'sine', 3.9 * M(note), 0.04, { vol: 0.4 * v, a: 0.001, pan });
  };
  const choir = (o, t, notes, dur, v) => notes.forEach((n, i) => {
    const pan = spread(i, notes.length, 0.7);
    const p = { vol: v, a: 0.35 * dur, rel: 0.35 * dur, rev: 0.6 };
    osc(o, t, 'triangle', M(n), dur, { ...p, lp: 900, det: -9, pan });
    osc(o, t, 'sine', M(n), dur, { ...p, det: 9, pan: -pan });
  });
  const thunder = (o, t, v) => {
    noise(o, t, 2.4, { type: 'lowpass', f: 420, fTo: 70, vol: v, a: 0.02, rev: 0.6 });
    I.boom(o, t, 1.4 * v);
  };
  const wind = (o, t, dur, v, down) =>
    noise(o, t, dur, { f: down ? 1300 : 350, fTo: down ? 300 : 1300, q: 4, vol: v, a: 0.45 * dur, rev: 0.5, pan: -0.3 });
  const creak = (o, t, v) =>
    osc(o, t, 'sawtooth', 95, 0.55, { to: 150, toTime: 0.5, vol: v, a: 0.03, rel: 0.1, lp: 1200, q: 8, rev: 0.4, pan: 0.3 });
  const lowBass = (o, t, note, dur, v) => {
    osc(o, t, 'triangle', M(note), dur, { vol: v, a: 0.004, rel: 0.05 });
    osc(o, t, 'sawtooth', M(note), dur, { vol: 0.25 * v, a: 0.004, rel: 0.05, lp: 600 });
  };
  const organLine = (o, t, note, dur) => {
    organ(o, t, note, 0.9 * dur, 0.03);
    organ(o, t, note - 12, 0.9 * dur, 0.02);
  };

  // --- helpers ---------------------------------------------------------------
  const lift = (mult) => Math.max(0, Math.min(2, (typeof mult === 'number' && Number.isFinite(mult) ? mult : 1) - 1)) * 2;
  const answers = (n) => (typeof n === 'number' && n >= 1 ? Math.min(8, Math.floor(n)) : 8);
  const centred = (notes, i) => i - (notes.length - 1) / 2;
  const boneRow = (o, t, notes, dt, v, width) => notes.forEach((n, i) => bones(o, t + dt * i, n, v, centred(notes, i) * width));
  const tick = (o, t, f, v, pan) => noise(o, t, 0.03, { f, q: 6, vol: v, a: 0.001, pan });
  // the note each note of a looping melody slides from
  const slidesFrom = (melody, first) => {
    const from = {};
    let prev = null;
    for (const pos of Object.keys(melody).map(Number).sort((a, b) => a - b)) {
      from[pos] = prev === null ? first(melody[pos][0]) : prev;
      prev = melody[pos][0];
    }
    return from;
  };

  // --- melodies ------------------------------------------------------------------
  const GRUTA = score('69/2 71/2 72/2 74/2 76/2 72/2 76/4 | 75/2 71/2 75/4 74/2 70/2 74/4 |' +
    ' 69/2 71/2 72/2 74/2 76/2 72/2 76/2 81/2 | 79/2 76/2 72/2 76/2 79/8');
  // lengths in units of 0.07 s: the mordent A-G-A and the run down to D
  const TOCCATA = '81/1 79/1 81/8 r/2 79/1 77/1 76/1 74/1 73/5 74/10';
  const MORDENT = '81/1 79/1 81/6';
  const MAIN = score('74/4 77/4 81/6 80/2 | 79/8 77/4 74/4 | 79/4 82/4 86/6 85/2 | 81/12 r/4');
  const MAIN_FROM = slidesFrom(MAIN, (n) => n - 2);
  const LULLABY = score('76/4 72/4 69/4 | 71/4 68/4 64/4 | 72/4 69/4 65/4 | 71/12 | 76/4 72/4 69/4 | 77/4 74/4 71/4 | 72/4 71/4 68/4 | 69/12');
  const VICTORY = score('74/2 77/2 81/4 81/2 79/2 77/4 | 79/2 77/2 76/4 74/8 | 77/2 81/2 84/4 84/2 82/2 81/4 | 79/2 76/2 73/4 74/8');
  const VICTORY_FROM = slidesFrom(VICTORY, (n) => n);
  const FANFARE = '62/2 65/2 69/2 74/6 72/2 74/2 78/12'; // climbs the chord, ends in D major

  const WALK = [[38, 41, 45, 41], [34, 38, 41, 38], [43, 46, 50, 46], [45, 44, 43, 42]];
  const HARPS = [[62, 65, 69], [58, 62, 65], [55, 58, 62], [57, 61, 64]];
  const PANS3 = [-0.3, 0, 0.3];
  const ESPERA_BARS = [[45, [57, 60, 64]], [40, [56, 59, 64]], [41, [57, 60, 65]], [40, [56, 59, 64]],
    [45, [57, 60, 64]], [38, [57, 62, 65]], [40, [56, 59, 64]], [45, [57, 60, 64]]];
  const FONDO_BARS = [[33, [57, 60, 64]], [29, [57, 60, 65]], [26, [57, 62, 65]], [28, [56, 59, 64]]];
  // scattered celesta: per bar, step → chord note number
  const FONDO_BELLS = [{ 0: 3, 6: 2 }, { 10: 1 }, { 0: 3, 6: 2, 10: 1 }, { 0: 3, 6: 2 }];
  const VICT_BARS = [[38, [62, 65, 69]], [34, [58, 62, 65]], [41, [60, 65, 69]], [45, [57, 61, 64]]];

  // --- tracks ----------------------------------------------------------------
  const tracks = {
    // spooky-fun swing
    tema: {
      bpm: 126,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const p = i % 64;
        const pass = Math.floor(i / 64) % 2;
        if (s % 4 === 0) lowBass(o, t, WALK[b][s / 4], 3.5 * len, 0.17);
        if (s === 0 || s === 8) I.kick(o, t, 0.45);
        if (s === 4 || s === 12) I.snare(o, t, 0.09);
        if (s % 4 === 0) I.hat(o, t, 0.03);
        if (s % 4 === 3) I.hat(o, t, 0.018); // the swung eighth
        if (s === 3 || s === 11) HARPS[b].forEach((n, k) => harpsichord(o, t, n, 0.016, PANS3[k]));
        if (p === 0) {
          choir(o, t, [50, 57, 62], 32 * len, 0.006);
          I.chime(o, t, M(50), 0.035, -0.2);
        }
        const ev = MAIN[p];
        if (!ev) return;
        if (pass) theremin(o, t, MAIN_FROM[p], ev[0], 0.95 * ev[1] * len, 0.04, 0.15);
        else harpsichord(o, t, ev[0], 0.03, 0.15);
      },
    },
    // an out-of-tune music-box lullaby with low choir and a clock
    espera: {
      bpm: 84,
      step(o, t, i, len) {
        const p = i % LULLABY.total;
        const s = p % 12;
        const [root, chord] = ESPERA_BARS[Math.floor(p / 12)];
        if (s === 0) {
          lowBass(o, t, root, 10 * len, 0.1);
          choir(o, t, chord, 12 * len, 0.005);
        }
        if (s === 4 || s === 8) tick(o, t, 2200, 0.03, s === 4 ? -0.3 : 0.3);
        if (p === 0) I.chime(o, t, M(45), 0.035);
        const ev = LULLABY[p];
        if (!ev) return;
        I.musicbox(o, t, M(ev[0] + 12), 0.055, 0.1);
        osc(o, t, 'sine', 1.008 * M(ev[0] + 12), 1.2, { vol: 0.016, a: 0.002, rev: 0.6, pan: -0.2 });
      },
    },
    // choir and wind with scattered celesta notes
    fondo: {
      bpm: 80,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const [root, chord] = FONDO_BARS[b];
        if (s === 0) {
          choir(o, t, chord, 16 * len, 0.006);
          lowBass(o, t, root + 12, 14 * len, 0.06);
        }
        const k = FONDO_BELLS[b][s];
        if (k) I.celesta(o, t, M(chord[k - 1] + 24), 0.016, (k - 2) * 0.3, 1.2);
        if (i % 64 === 0) wind(o, t, 4, 0.015, false);
      },
    },
    // "En la gruta del rey de la montaña", faster on every lap: 104, 126,
    // 148 and 170 bpm, then from the start
    suspenso: {
      bpm: 104,
      step(o, t, i, len) {
        const p = i % 64;
        const lap = (Math.floor(i / 64) % 4) + 1;
        const s = p % 16;
        if (p === 0) {
          this.bpm = 104 + 22 * (lap - 1); // heard from the next scheduling pass
          I.timp(o, t, M(33), 0.3 + 0.05 * (lap - 1));
        }
        if (s % 4 === 0) I.kick(o, t, 0.3 + 0.06 * (lap - 1));
        if (s % 4 === 2) tick(o, t, 2400, 0.035, s % 8 === 2 ? -0.3 : 0.3);
        if (lap >= 2 && s % 2) I.hat(o, t, 0.012 + 0.004 * (lap - 1));
        if (lap === 4 && p >= 48 && p % 2 === 0) I.snare(o, t, 0.02 + (p - 48) * 0.004);
        const ev = GRUTA[p];
        if (!ev) return;
        const [note, steps] = ev;
        const dur = steps * len;
        I.pluck(o, t, M(note - 12), 0.07, -0.15);
        osc(o, t, 'sawtooth', M(note - 24), 0.85 * dur, { vol: 0.025, a: 0.005, lp: 700, rel: 0.04, pan: 0.1 });
        if (lap >= 3) organ(o, t, note, 0.85 * dur, lap === 3 ? 0.012 : 0.018, 0.2);
      },
    },
    // spooky-happy celebration: organ oom-pah, bones and theremin
    victoria: {
      bpm: 132,
      step(o, t, i, len) {
        const s = i % 16;
        const b = Math.floor(i / 16) % 4;
        const p = i % 64;
        const pass = Math.floor(i / 64) % 2;
        const [root, chord] = VICT_BARS[b];
        if (s === 0 || s === 8) {
          I.kick(o, t, 0.55);
          lowBass(o, t, root + (s ? 7 : 0), 3 * len, 0.17);
        }
        if (s === 4 || s === 12) {
          I.snare(o, t, 0.1);
          organChord(o, t, chord, 2 * len, 0.008);
        }
        if (s % 2) I.hat(o, t, 0.025);
        else bones(o, t, chord[(s / 2) % 3] + 24, 0.025, s % 4 ? 0.3 : -0.3);
        if (p === 0) I.crash(o, t, 0.08);
        const ev = VICTORY[p];
        if (!ev) return;
        if (pass) theremin(o, t, VICTORY_FROM[p], ev[0], 0.9 * ev[1] * len, 0.035, 0.1);
        else organ(o, t, ev[0], 0.85 * ev[1] * len, 0.016, 0.1);
      },
    },
  };

  // --- effects ---------------------------------------------------------------
  const sfx = {
    revelar(o, t, top) {
      I.whoosh(o, t, 0.16, 0.05, true);
      I.celesta(o, t + 0.02, M(86), 0.13, 0, 1.4);
      harpsichord(o, t + 0.02, 74, 0.06);
      noise(o, t + 0.02, 0.22, { type: 'highpass', f: 7000, vol: 0.035, rev: 0.4 });
      if (!top) return;
      organChord(o, t + 0.12, [62, 65, 69, 74], 0.7, 0.02);
      theremin(o, t + 0.12, 74, 86, 0.8, 0.04, 0.3);
      I.crash(o, t + 0.12, 0.07);
    },
    puntos(o, t) {
      [74, 77, 79, 81, 84, 86, 89, 91].forEach((n, i) => bones(o, t + 0.045 * i, n, 0.04, i % 2 ? 0.25 : -0.25));
    },
    revelarTarde(o, t) {
      I.celesta(o, t, M(81), 0.07, 0, 1.2);
      I.celesta(o, t, M(75), 0.04, 0, 1);
    },
    // a falling "uuuu-uuu"
    repetida(o, t) {
      theremin(o, t, 76, 74, 0.25, 0.07);
      theremin(o, t + 0.27, 74, 66, 0.5, 0.07);
    },
    ronda(o, t, mult) {
      const u = lift(mult);
      phrase(o, t, TOCCATA, 0.07, (oo, at, note, dur) => organLine(oo, at, note + u, dur)); // ends at 2.17
      organChord(o, t + 1.47, [50, 57, 62, 65].map((n) => n + u), 0.9, 0.022);
      I.timp(o, t + 1.47, M(38 + u), 0.4);
      I.boom(o, t + 1.47, 0.25);
    },
    control(o, t) {
      wind(o, t, 0.35, 0.05, false);
      I.kick(o, t + 0.3, 0.6);
      organChord(o, t + 0.3, [62, 65, 69], 0.4, 0.02);
      bones(o, t + 0.3, 86, 0.06, 0.3);
    },
    // a minor organ arpeggio that ends in major
    ganaRonda(o, t) {
      I.kick(o, t, 0.7);
      I.crash(o, t, 0.1);
      [62, 65, 69, 74].forEach((n, i) => organ(o, t + 0.1 * i, n, 0.14, 0.03, (i - 1.5) * 0.2));
      organChord(o, t + 0.42, [62, 66, 69, 74], 1.2, 0.022);
      I.timp(o, t + 0.42, M(38), 0.4);
      boneRow(o, t + 0.42, [86, 90, 93, 98], 0.07, 0.045, 0.3);
      I.applause(o, t + 0.3, 3.4, 0.07);
    },
    ganador(o, t) {
      I.snareRoll(o, t, 0.8, 0.04, 0.2);
      thunder(o, t + 0.8, 0.12);
      I.crash(o, t + 0.8, 0.14);
      const end = phrase(o, t + 0.8, FANFARE, 0.07, organLine); // 2.76
      organChord(o, t + 1.92, [50, 57, 62, 66, 69], 1.2, 0.02);
      I.timp(o, t + 1.92, M(38), 0.45);
      I.chime(o, t + 1.92, M(62), 0.06);
      I.applause(o, t + 0.8, 6, 0.08);
      I.whistle(o, t + 2.4, 0.03);
      hold(end - t + 0.4);
    },
    tablero(o, t, n) {
      [74, 77, 79, 81, 84, 86, 89, 91].slice(0, answers(n)).forEach((m, i) => bones(o, t + 0.11 * i, m, 0.06, i % 2 ? 0.3 : -0.3));
    },
    esperaOn(o, t) {
      thunder(o, t, 0.08);
      wind(o, t + 0.2, 1.2, 0.03, true);
    },
    esperaOff(o, t) {
      wind(o, t, 0.6, 0.05, false);
      creak(o, t + 0.1, 0.03);
      I.kick(o, t + 0.55, 0.45);
    },
    nuevaPregunta(o, t) {
      bones(o, t, 79, 0.06);
      bones(o, t + 0.08, 85, 0.06);
    },
    drEntra(o, t) {
      wind(o, t, 0.9, 0.05, false);
      phrase(o, t + 0.2, MORDENT, 0.07, organLine);
      I.kick(o, t + 0.9, 0.8);
      I.boom(o, t + 0.9, 0.3);
      I.crash(o, t + 0.9, 0.12);
      organChord(o, t + 0.9, [50, 57, 62, 65, 69], 1.2, 0.022);
      I.chime(o, t + 0.9, M(62), 0.05);
      theremin(o, t + 0.9, 74, 86, 1, 0.035, 0.3);
    },
    drListo(o, t) {
      boneRow(o, t, [74, 78, 81, 86], 0.07, 0.07, 0.3);
      I.kick(o, t + 0.28, 0.6);
      organChord(o, t + 0.28, [62, 66, 69, 74], 0.7, 0.022);
      I.crash(o, t + 0.28, 0.06);
    },
    drTexto(o, t) {
      I.whoosh(o, t, 0.14, 0.04, true);
      I.celesta(o, t + 0.03, M(86), 0.06, -0.2, 0.6);
      I.celesta(o, t + 0.09, M(92), 0.045, 0.2, 0.6); // a tritone above
    },
    drGana(o, t) {
      I.snareRoll(o, t, 0.6, 0.05, 0.2);
      thunder(o, t + 0.6, 0.12);
      I.kick(o, t + 0.6, 0.9);
      I.crash(o, t + 0.6, 0.15);
      const end = phrase(o, t + 0.6, FANFARE, 0.08, organLine); // 2.84
      organChord(o, t + 1.88, [50, 57, 62, 66, 69, 74], 1.5, 0.02);
      theremin(o, t + 1.88, 78, 90, 1.4, 0.035, 0.3);
      I.timp(o, t + 1.88, M(38), 0.5);
      I.chime(o, t + 1.88, M(62), 0.06);
      boneRow(o, t + 1.88, [86, 90, 93, 98, 102], 0.08, 0.04, 0.25);
      I.applause(o, t + 0.6, 7, 0.09);
      I.whistle(o, t + 2.2, 0.03);
      hold(end - t + 0.5);
    },
    // a sad ghost's "uaa-uaa-uaaa"
    drPierde(o, t) {
      [[64, 63, 0, 0.42], [63, 62, 0.45, 0.42], [62, 61, 0.9, 0.42], [61, 54, 1.35, 1.4]].forEach(([from, to, dt, len]) =>
        theremin(o, t + dt, from, to, len, 0.075));
      lowBass(o, t + 1.35, 30, 1.3, 0.1);
    },
    drJugador2(o, t) {
      wind(o, t, 0.4, 0.05, false);
      creak(o, t, 0.025);
      I.kick(o, t + 0.4, 0.6);
      organChord(o, t + 0.4, [64, 67, 71], 0.5, 0.02);
      bones(o, t + 0.4, 88, 0.06, 0.3);
    },
  };

  // Level trims (dB): each cue in its role's loudness band, each track as
  // loud as the classic one.
  const trim = {
    sfx: { revelar: 3, repetida: 4.5, ronda: 2, control: 3.5, ganaRonda: 1.5, esperaOff: 6.5, drEntra: 0.5,
      drListo: 2.5, drPierde: 1.5, drJugador2: 5.5 },
    tracks: { tema: -2.5, espera: -1, fondo: -5.5, suspenso: -3, victoria: -0.5 },
  };

  return { sfx, tracks, trim };
}

