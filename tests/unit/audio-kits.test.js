'use strict';
// The five theme audio kits on the recording stand-in of the audio graph:
// what each defines, the cues that must sound alike in every theme, and the
// details the audience hears (thirds, glissando, transposition).
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers, pageSound, voices, round } = require('./helpers/fake-audio');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');
const { SOUND_THEMES } = require('../../games/zbl/audio/audio-temas/kits.js');
const SR = 8000;
const KITS = ['navidad', 'retro', 'babyshower', 'halloween', 'mexicana'];
const OWN = ['revelar', 'puntos', 'revelarTarde', 'repetida', 'ronda', 'control', 'ganaRonda', 'ganador', 'tablero',
  'esperaOn', 'esperaOff', 'nuevaPregunta', 'drEntra', 'drListo', 'drTexto', 'drGana', 'drPierde', 'drJugador2'];
const SHARED = ['strike', 'cara', 'tiempo', 'robo', 'empate', 'drInicio', 'drTick', 'drTickHi', 'drFin', 'drCero'];
const ARG = { revelar: true, ronda: 2, tablero: 6 };

function engine(seed = 3) {
  const ctx = new FakeAudioContext({ sampleRate: SR, state: 'running' });
  const timers = fakeTimers();
  const S = createSound({ context: ctx, storage: null, timer: timers.timer, random: prng(seed).next, now: () => 0 });
  S.unlock();
  return { ctx, S };
}

// The voices a cue makes under a theme, as plain records (same seed, same noise).
function cueVoices(theme, cue, arg = ARG[cue]) {
  const { ctx, S } = engine();
  S.setTheme(theme);
  const from = ctx.nodes.length;
  S.play(cue, arg);
  return voices(ctx, from).map(({ gain: _g, buffer, ...v }) => ({ ...v, buffer: buffer ? buffer.length : null }));
}

test('every kit brings its own 18 effects and five tracks, in every engine', () => {
  for (const id of KITS) {
    for (const S of [pageSound(), engine().S]) {
      const has = S.themeHas(id);
      assert.deepEqual([...has.sfx].sort(), [...OWN].sort(), id);
      assert.deepEqual([...has.tracks], ['tema', 'espera', 'fondo', 'suspenso', 'victoria'], id);
    }
  }
  assert.deepEqual(JSON.parse(JSON.stringify(pageSound().themeHas('clasico'))), { sfx: [], tracks: [] });
});

test('the strike, the faceoff X, the alarm, the steal, the tie and the Fast Money clock sound alike in every theme', () => {
  for (const cue of SHARED) {
    const classic = cueVoices('clasico', cue);
    assert.ok(classic.length > 0, cue);
    for (const id of KITS) assert.deepEqual(cueVoices(id, cue), classic, `${cue} under ${id}`);
  }
});

test("each kit's cue plays under its theme only, and differs from the default", () => {
  for (const cue of OWN) {
    const classic = cueVoices('clasico', cue);
    for (const id of KITS) {
      const own = cueVoices(id, cue);
      assert.ok(own.length > 0, `${id} ${cue} sounds`);
      assert.notDeepEqual(own, classic, `${id} ${cue} is its own`);
    }
  }
  // especificar without a sound of its own follows the theme's repetida
  for (const id of ['clasico', ...KITS]) assert.deepEqual(cueVoices(id, 'especificar'), cueVoices(id, 'repetida'), id);
  // the Baby Shower's two toy boings: sines gliding down
  const boings = cueVoices('babyshower', 'especificar').filter((v) => v.wave === 'sine');
  assert.deepEqual(boings.map((v) => [v.at, round(12 * Math.log2(v.to / v.f))]), [[0.01, -8], [0.27, -12]]);
});

test('Fiesta Mexicana: the second trumpet a diatonic third below, a major third outside the scale', () => {
  const { thirdBelow, SCALES } = SOUND_THEMES.mexicana;
  const cases = [
    [79, 'C', 76], [74, 'G', 71], [78, 'C', 74], [72, 'C', 69], [76, 'C', 72], [77, 'C', 74], [71, 'C', 67],
    [83, 'C', 79], [81, 'C', 77], [78, 'G', 74], [72, 'G', 69], [80, 'E', 76], [75, 'E', 71], [60, 'C', 57], [61, 'C', 57],
  ];
  for (const [note, scale, third] of cases) assert.equal(thirdBelow(note, SCALES[scale]), third, `${note} in ${scale}`);

  // a triple round lifts the fanfare 4 semitones; the thirds stay in C major
  const trumpets = (mult, at) => {
    const { ctx, S } = engine();
    S.setTheme('mexicana');
    S.play('ronda', mult);
    return voices(ctx).filter((v) => v.wave === 'sawtooth' && v.at === round(0.01 + at) && v.filter && v.filter.to === 4300)
      .map((v) => round(69 + 12 * Math.log2(v.f / 440))).sort((a, b) => a - b);
  };
  assert.deepEqual(trumpets(1, 0.62), [71, 74]);
  assert.deepEqual(trumpets(3, 0.62), [74, 78], 'F sharp is outside C major: a major third below');
  assert.deepEqual(trumpets(3, 0.86), [77, 81]);
  assert.deepEqual(trumpets(3, 1.1), [79, 83]);
});

test('Retro 80s: the reveal runs over the 36 white keys from 36 to 96 in 0.85 s, and the point blips follow', () => {
  const { ctx, S } = engine();
  S.setTheme('retro');
  S.play('revelar', false);
  const keys = voices(ctx).filter((v) => v.wave === 'square' && v.filter && v.filter.f === 4200);
  const notes = keys.map((v) => Math.round(69 + 12 * Math.log2(v.f / 440)));
  assert.equal(keys.length, 36);
  assert.deepEqual([notes[0], notes[35]], [36, 96]);
  assert.ok(notes.every((n) => [0, 2, 4, 5, 7, 9, 11].includes(n % 12)));
  assert.deepEqual([keys[0].at, keys[35].at, keys[34].dur, keys[35].dur], [0.01, 0.86, 0.13, 0.7]);
  // with the cue's 380 ms delay, the blips start as the typed answer ends
  const blips = cueVoices('retro', 'puntos');
  assert.equal(blips.length, 12);
  assert.ok(Math.abs(0.38 + blips[0].at - 0.01 - 0.85) < 1e-9);
});

test('Halloween: a double round plays the Toccata two semitones higher', () => {
  const first = (mult) => {
    const v = cueVoices('halloween', 'ronda', mult).filter((x) => x.at === 0.01 && x.wave === 'sine');
    return Math.round(69 + 12 * Math.log2(Math.max(...v.map((x) => x.f)) / 440));
  };
  // the organ line's top partial: the note's octave
  assert.deepEqual([first(1), first(2), first(3), first(9)], [93, 95, 97, 97]);
});

test('melodies written as text: note/length in sixteenths, r for a rest, bars between', () => {
  const { kit } = pageSound();
  const s = kit.score('71/4 r/2 | 74/6 67/1.5');
  assert.deepEqual(Object.keys(s).map(Number), [0, 6, 12]);
  assert.deepEqual([...s[6]], [74, 6]);
  assert.equal(s.total, 13.5);
  assert.deepEqual(Object.keys(kit.score([[60, 2], [null, 2], [62, 1]])).map(Number), [0, 4]);
  const played = [];
  const end = kit.phrase(null, 1, '60/2 r/1 62/1', 0.5, (o, t, note, dur) => played.push([t, note, dur]));
  assert.deepEqual(played, [[1, 60, 1], [2.5, 62, 0.5]]);
  assert.equal(end, 3);
  for (const bad of ['71', '71/x', 'x/2', '71/4 |/', '-3/2']) assert.throws(() => kit.score(bad), /bad note/, bad);
});

test('every note and filter starts at its own frequency, in every cue and track of every theme', () => {
  // A parameter holds its value until its first automation event takes
  // over at the next 128-sample block: a value left at the default let
  // notes start at 440 Hz and a high-pass at 350 Hz for up to 32 samples.
  const off = [];
  const check = (ctx, from, label) => {
    for (const n of ctx.nodes.slice(from)) {
      if (n.kind !== 'oscillator' && n.kind !== 'biquad') continue;
      const first = n.frequency.events[0];
      if (first && n.frequency.value !== first.v) off.push(`${label}: ${n.kind} at ${n.frequency.value} before ${first.v}`);
    }
  };
  for (const theme of ['clasico', ...KITS]) {
    const { ctx, S } = engine();
    const own = theme === 'clasico' ? { sfx: S.kit.SFX, tracks: S.kit.TRACKS } : SOUND_THEMES[theme](S.kit);
    for (const [cue, recipe] of Object.entries(own.sfx)) {
      const from = ctx.nodes.length;
      recipe(ctx.bus(), 1, ARG[cue]);
      check(ctx, from, `${theme}/${cue}`);
    }
    for (const [cue, def] of Object.entries(own.tracks)) {
      const from = ctx.nodes.length;
      const out = ctx.bus();
      for (let i = 0; i < 64; i++) def.step(out, 1 + i * 0.1, i, 0.1);
      check(ctx, from, `${theme}/musica-${cue}`);
    }
  }
  assert.deepEqual(off.slice(0, 5), [], `${off.length} parameters start at their default`);
});

test('level trims: a kit track rises to its trim, a trimmed cue plays through a gain pair into the effects bus', () => {
  const dbGain = (db) => Math.pow(10, db / 20);
  const { SOUND_TRIM } = require('../../games/zbl/audio/sfx.js');
  // [theme, cue] with the trim they take; the default table for shared cues
  const cases = [['mexicana', 'repetida'], ['babyshower', 'revelar'], ['clasico', 'strike'], ['halloween', 'strike'], ['retro', 'drTick']];
  for (const [theme, cue] of cases) {
    const { ctx, S } = engine();
    S.setTheme(theme);
    const own = theme !== 'clasico' && SOUND_THEMES[theme](S.kit).trim.sfx[cue];
    const db = own !== undefined && own !== false ? own : SOUND_TRIM[cue];
    assert.ok(db, `${theme}/${cue} has a trim`);
    const from = ctx.nodes.length;
    S.play(cue);
    const stage = ctx.nodes.slice(from, from + 2);
    assert.deepEqual(stage.map((n) => [n.kind, round(n.gain.value)]), [['gain', round(dbGain(db))], ['gain', round(dbGain(db))]], `${theme}/${cue}`);
    const src = voices(ctx, from);
    assert.ok(src.length > 0 && stage[0].ins.length + stage[1].ins.length >= src.length, `${theme}/${cue}: the voices go through it`);
  }
  // tracks: the fade rises to the kit's trim of the track; the default to 1
  const timers = fakeTimers();
  const ctx = new FakeAudioContext({ sampleRate: SR, state: 'running' });
  const S = createSound({ context: ctx, storage: null, timer: timers.timer, random: prng(1).next, now: () => 0 });
  S.unlock();
  for (const theme of ['clasico', 'halloween', 'mexicana']) {
    S.setTheme(theme);
    S.cue(theme === 'clasico' ? 'fondo' : theme === 'halloween' ? 'espera' : 'tema');
    const from = ctx.nodes.length;
    timers.run(0);
    const fade = ctx.nodes.slice(from).find((n) => n.kind === 'gain' && n.gain.events[1] && n.gain.events[1].op === 'lin');
    const cue = S.playing().cue;
    const want = theme === 'clasico' ? 1 : dbGain(SOUND_THEMES[theme](S.kit).trim.tracks[cue]);
    assert.equal(round(fade.gain.events[1].v), round(want), `${theme} ${cue}`);
  }
});
