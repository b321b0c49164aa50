'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers, voices, round } = require('./helpers/fake-audio');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');
const T0 = 2;

function render(cue, arg) {
  const ctx = new FakeAudioContext({ sampleRate: 8000 });
  const timers = fakeTimers();
  const S = createSound({ context: ctx, storage: null, timer: timers.timer, random: prng(2).next });
  S.unlock();
  const out = ctx.bus();
  const from = ctx.nodes.length;
  const armed = timers.calls.length;
  S.kit.SFX[cue](out, T0, arg);
  const v = voices(ctx, from);
  // where each voice's envelope ends (buffer voices: their last gain point)
  const end = (x) => (x.dur !== undefined ? x.at + x.dur : x.gain.events[x.gain.events.length - 1].t);
  return {
    v,
    starts: [...new Set(v.map((x) => round(x.at - T0)))].sort((a, b) => a - b),
    end: round(Math.max(...v.map(end)) - T0),
    timers: timers.calls.length - armed,
    out,
  };
}
const grid = (from, step, n) => Array.from({ length: n }, (_, i) => round(from + step * i));
const merge = (...lists) => [...new Set(lists.flat().map(round))].sort((a, b) => a - b);

// Every cue: the offsets at which its voices start, and where its last voice ends.
const CUES = [
  ['revelar', false, [0, 0.02], 1.82],
  ['revelar', true, [0, 0.02, 0.12], 2.32],
  ['puntos', undefined, grid(0, 0.045, 8), 0.395],
  ['revelarTarde', undefined, [0], 1.2],
  ['strike', undefined, [0], 0.95],
  ['cara', undefined, [0], 0.55],
  ['repetida', undefined, [0, 0.24], 0.62],
  ['especificar', undefined, [0, 0.24], 0.62],
  ['tiempo', undefined, [0, 0.15, 0.3, 0.45, 0.62], 1.07],
  ['ronda', 1, merge(grid(0, 0.045, 14), [0.62, 0.9, 1.12, 1.2, 1.28, 1.36]), 2.96],
  ['control', undefined, [0, 0.3], 1.9],
  ['robo', undefined, merge(grid(0.9, 0.055, 20), [2]), 4.2],
  ['ganaRonda', undefined, [0, 0.11, 0.22, 0.3, 0.33, 0.44, 0.51, 0.58, 0.65], 3.7],
  ['ganador', undefined, merge(grid(0, 0.045, 18), [0.8, 1, 1.2, 1.4, 1.9, 2.1, 2.2, 2.7]), 6.8],
  ['empate', undefined, merge(grid(0, 0.055, 20), [1.1, 1.6]), 2.8],
  ['tablero', 8, grid(0, 0.12, 8), 1.19],
  ['tablero', 1, [0], 0.35],
  ['esperaOn', undefined, [0, 0.1], 1.7],
  ['esperaOff', undefined, [0, 0.5], 0.9],
  ['nuevaPregunta', undefined, [0, 0.08], 0.43],
  ['pulsador', undefined, [0, 0.09], 0.99],
  ['drEntra', undefined, merge([0], grid(0.2, 0.045, 16), [0.9, 1.1, 1.3, 1.37, 1.44, 1.51]), 3.11],
  ['drInicio', undefined, [0, 0.16], 0.46],
  ['drTick', undefined, [0], 0.04],
  ['drTickHi', undefined, [0], 0.11],
  ['drFin', undefined, [0], 1.1],
  ['drListo', undefined, [0, 0.07, 0.14, 0.21, 0.28], 2.48],
  ['drTexto', undefined, [0, 0.03, 0.09], 0.44],
  ['drCero', undefined, [0], 0.5],
  ['drGana', undefined, merge(grid(0, 0.045, 14), [0.6, 0.76, 0.92, 1.08, 1.48, 1.64, 1.8, 1.88, 1.96, 2.04, 2.12, 2, 2.5, 3.4, 3.9]), 7.6],
  ['drPierde', undefined, [0, 0.45, 0.9, 1.35], 2.65],
  ['drJugador2', undefined, [0, 0.4], 2],
];

test('every cue schedules its voices at its offsets, all at once, into the given output', () => {
  const covered = new Set(CUES.map((c) => c[0]));
  assert.equal(covered.size, 30);
  for (const [cue, arg, starts, end] of CUES) {
    const r = render(cue, arg);
    const label = `${cue}(${arg})`;
    assert.deepEqual(r.starts, starts, `${label} starts`);
    assert.equal(r.end, end, `${label} ends`);
    assert.equal(r.timers, 0, `${label} keeps no timer`);
    assert.ok(r.v.every((x) => x.dry === 1), `${label} plays into the output`);
    assert.equal(r.out.in.ins.length, r.v.length, `${label}: every voice reaches the output's input`);
  }
});

test('a round fanfare rises by two semitones per multiplier step, at most four', () => {
  const top = (arg) => Math.max(...render('ronda', arg).v.filter((x) => x.wave === 'sawtooth').map((x) => x.f));
  const base = top(1);
  const cases = [[1, 0], [undefined, 0], ['3', 0], [NaN, 0], [0, 0], [2, 2], [3, 4], [5, 4], [1.5, 1]];
  for (const [mult, semis] of cases) {
    assert.equal(round(12 * Math.log2(top(mult) / base)), semis, `multiplier ${mult}`);
  }
  // the timpani and the bells move too (the kick is a drum at a fixed pitch)
  const sines = (arg) => render('ronda', arg).v.filter((x) => x.wave === 'sine' && x.f !== 160).map((x) => x.f).sort((a, b) => a - b);
  assert.equal(sines(1).length, 13);
  sines(3).forEach((f, i) => assert.equal(round(12 * Math.log2(f / sines(1)[i])), 4));
});

test('the cue arguments: plucks per answer, the brass hit of the top answer', () => {
  const plucks = (n) => render('tablero', n).v.length;
  for (const [n, want] of [[1, 1], [6, 6], [8, 8], [12, 8], [0, 8], [undefined, 8], [-3, 8], ['4', 8], [2.7, 2]]) {
    assert.equal(plucks(n), want, `tablero ${n}`);
  }
  const pans = render('tablero', 4).v.map((x) => x.pan);
  assert.deepEqual(pans, [-0.3, 0.3, -0.3, 0.3]);
  const brass = (top) => render('revelar', top).v.filter((x) => x.wave === 'sawtooth').length;
  assert.equal(brass(false), 0);
  assert.equal(brass(undefined), 0);
  assert.equal(brass(true), 8, 'four notes, two sawtooths each');
  // the three notes of a brass chord are spread left to right
  assert.deepEqual([...new Set(render('control').v.filter((x) => x.wave === 'sawtooth').map((x) => x.pan))], [-0.25, 0, 0.25]);
});

test('fanfare melodies play their notes in sequence', () => {
  const melody = (cue, v) => render(cue).v.filter((x) => x.wave === 'sawtooth' && x.vol === v && x.det === 7)
    .map((x) => [round(x.at - T0), round(12 * Math.log2(x.f / 440) + 69), x.dur]);
  // each note doubled an octave below: keep the upper one
  const upper = (list) => list.filter((_, i) => i % 2 === 1);
  assert.deepEqual(upper(melody('ganador', 0.03)), [[0.8, 67, 0.2], [1, 72, 0.2], [1.2, 76, 0.2], [1.4, 79, 0.5], [1.9, 76, 0.2], [2.1, 79, 1.4]]);
  assert.deepEqual(upper(melody('drGana', 0.032)),
    [[0.6, 62, 0.16], [0.76, 66, 0.16], [0.92, 69, 0.16], [1.08, 74, 0.4], [1.48, 71, 0.16], [1.64, 74, 0.16], [1.8, 78, 1.6]]);
  const trombone = render('drPierde').v.filter((x) => x.wave === 'sawtooth');
  assert.deepEqual(trombone.map((x) => round(12 * Math.log2(x.f / 440) + 69)), [58, 57, 56, 55]);
  assert.equal(round(12 * Math.log2(trombone[3].to / 440) + 69), 54, 'the last note slides down');
  assert.equal(trombone[3].toTime, 1.3);
});
