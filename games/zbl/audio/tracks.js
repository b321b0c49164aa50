// The five default music tracks, written against the toolbox `kit`. Each is a
// TrackDef: a tempo and a step rule called for every sixteenth with the
// output, the step's start time, its index since the track started and the
// step length in seconds. All four-bar loops of 64 steps.
// 16 melody slots of a bar from { step: note }
const bar = (notes) => Array.from({ length: 16 }, (_, s) => notes[s] || 0);
const PANS3 = [-0.3, 0, 0.3];

export function soundTracks(kit) {
  const { I, M, osc, noise } = kit;
  const pos = (i) => ({ s: i % 16, bar: Math.floor(i / 16) % 4, cycle: Math.floor(i / 64) });
  const chordOn = (o, t, notes, dur, v, pans) =>
    notes.forEach((n, k) => I.epiano(o, t, M(n), dur, v, pans[k]));

  // contest funk in C major, brass and bells
  const TEMA_CHORDS = [[36, [60, 64, 67]], [33, [57, 60, 64]], [29, [57, 60, 65]], [31, [59, 62, 67]]];
  const TEMA_MEL = [
    bar({ 0: 72, 3: 76, 6: 79, 8: 81, 10: 79, 12: 76 }),
    bar({ 0: 76, 3: 72, 6: 69, 8: 72 }),
    bar({ 0: 77, 3: 76, 6: 72, 8: 69, 10: 72, 12: 77, 14: 76 }),
    bar({ 0: 74, 4: 71, 6: 74, 8: 79, 12: 83 }),
  ];
  const TEMA_BASS = { 0: 0, 2: 12, 4: 0, 5: 0, 7: 12, 9: 0, 10: 12, 12: 0, 14: 7 };
  const tema = {
    bpm: 118, chords: TEMA_CHORDS, mel: TEMA_MEL,
    step(o, t, i, len) {
      const { s, bar: b, cycle } = pos(i);
      const [root, chord] = TEMA_CHORDS[b];
      if (s % 4 === 0) I.kick(o, t, 0.5);
      if (s === 4 || s === 12) I.clap(o, t, 0.15);
      if (s % 2) I.hat(o, t, 0.03);
      if (s === 14) I.hat(o, t, 0.04, true);
      if (i % 64 === 0) I.crash(o, t, 0.08);
      if (s in TEMA_BASS) I.bass(o, t, M(root + TEMA_BASS[s]), 1.2 * len, 0.16);
      if (s === 2 || s === 10) chordOn(o, t, chord, 2.5 * len, 0.025, PANS3);
      if (s === 0) I.pad(o, t, chord, 16 * len, 0.006);
      const note = TEMA_MEL[b][s];
      if (!note) return;
      if (cycle % 2) I.brass(o, t, [note - 12, note], 2.2 * len, 0.02);
      else if (s === 0 || s === 8) I.bell(o, t, M(note + 12), 0.025, 0.3);
    },
  };

  // the waiting screen: relaxed groove with electric piano
  const ESPERA_CHORDS = [[41, [57, 60, 64, 67]], [40, [55, 59, 62, 67]], [38, [57, 60, 62, 65]], [36, [55, 59, 64, 67]]];
  const PANS4 = [-0.375, -0.125, 0.125, 0.375];
  const espera = {
    bpm: 92, chords: ESPERA_CHORDS,
    step(o, t, i, len) {
      const { s, bar: b } = pos(i);
      const [root, chord] = ESPERA_CHORDS[b];
      if (s === 0 || s === 10) I.kick(o, t, 0.35);
      if (s === 4 || s === 12) I.clap(o, t, 0.06);
      if (s % 2 === 0) I.shaker(o, t, s % 4 ? 0.03 : 0.015);
      if (s === 0) I.bass(o, t, M(root), 5 * len, 0.13);
      if (s === 7) I.bass(o, t, M(root + 7), 1.5 * len, 0.09);
      if (s === 10) I.bass(o, t, M(root + 12), 3 * len, 0.1);
      if (s === 0 || s === 6 || s === 11) chordOn(o, t, chord, 3 * len, 0.022, PANS4);
      if (s === 14 && b % 2) I.bell(o, t, M(chord[3] + 12), 0.025, 0.3);
    },
  };

  // soft background for rounds and Fast Money
  const FONDO_CHORDS = [[36, [60, 64, 67]], [41, [60, 65, 69]], [43, [62, 67, 71]], [41, [60, 65, 69]]];
  const FONDO_PLUCK = { 2: [1, -0.3], 6: [0, 0.3], 10: [2, -0.3], 14: [1, 0.3] }; // chord note, pan
  const fondo = {
    bpm: 104, chords: FONDO_CHORDS,
    step(o, t, i, len) {
      const { s, bar: b } = pos(i);
      const [root, chord] = FONDO_CHORDS[b];
      if (s === 0) I.pad(o, t, chord, 16 * len, 0.008);
      if (s % 4 === 0) I.bass(o, t, M(root), 2 * len, 0.08);
      if (s % 2 === 0) I.shaker(o, t, 0.012);
      if (s in FONDO_PLUCK) I.pluck(o, t, M(chord[FONDO_PLUCK[s][0]] + 12), 0.025, FONDO_PLUCK[s][1]);
    },
  };

  // suspense: heartbeat, tick-tock, a dark chord and a semitone that never resolves
  const SUSP_CHORDS = [[33, [57, 60, 64]], [29, [57, 60, 65]], [26, [57, 62, 65]], [28, [56, 59, 64]]];
  const SUSP_TOP = { 0: 76, 4: 77, 8: 76, 12: 77 };
  const suspenso = {
    bpm: 96, chords: SUSP_CHORDS,
    step(o, t, i, len) {
      const { s, bar: b } = pos(i);
      const [root, chord] = SUSP_CHORDS[b];
      if (s === 0) I.kick(o, t, 0.45);
      if (s === 3) I.kick(o, t, 0.28);
      if (s % 2 === 0) {
        osc(o, t, 'sawtooth', M(root), 1.4 * len, { vol: 0.035, a: 0.004, lp: 420, q: 2 });
        osc(o, t, 'sine', M(root), 1.4 * len, { vol: 0.08, a: 0.004 });
      }
      if (s % 4 === 2) noise(o, t, 0.03, { f: 2400, q: 6, vol: 0.05, a: 0.001, pan: s % 8 === 2 ? -0.3 : 0.3 });
      if (s % 2) I.hat(o, t, 0.012);
      if (s === 0) I.pad(o, t, chord, 16 * len, 0.006);
      if (s in SUSP_TOP) osc(o, t, 'triangle', M(SUSP_TOP[s]), 3.5 * len, { vol: 0.022, a: 0.02, lp: 2600, rev: 0.45, pan: 0.2 });
      if (b === 3 && s >= 8) I.snare(o, t, 0.012 + (s - 8) * 0.006);
      if (i % 64 === 0) I.boom(o, t, 0.22);
    },
  };

  // the winner's celebration
  const VICT_CHORDS = [[36, [64, 67, 72]], [41, [65, 69, 72]], [43, [67, 71, 74]], [36, [64, 67, 72]]];
  const victoria = {
    bpm: 126, chords: VICT_CHORDS,
    step(o, t, i, len) {
      const { s, bar: b } = pos(i);
      const [root, chord] = VICT_CHORDS[b];
      if (s % 4 === 0) I.kick(o, t, 0.55);
      if (s === 4 || s === 12) I.clap(o, t, 0.2);
      if (s % 4 === 2) I.hat(o, t, 0.05, true);
      if (i % 64 === 0) I.crash(o, t, 0.1);
      if (s % 2 === 0) {
        I.bass(o, t, M(root + (s % 4 ? 12 : 0)), 1.6 * len, 0.16);
        const k = (s / 2) % 3;
        I.bell(o, t, M(chord[k] + 12), 0.022, PANS3[k]);
      }
      if (s === 0) I.brass(o, t, chord, 3 * len, 0.02);
      if (s === 6 || s === 10) I.brass(o, t, chord, 2 * len, 0.02);
    },
  };

  const table = { tema, espera, fondo, suspenso, victoria };
  for (const def of Object.values(table)) Object.freeze(def);
  return Object.freeze(table);
}
