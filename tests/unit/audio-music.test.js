'use strict';
// The music of the sound engine on the recording stand-in of the audio
// graph: the step sequencer, crossfades, holds, version keys, the sleigh-bell
// overlay, the music mode, previews, and kits that fail.
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers, voices, round } = require('./helpers/fake-audio');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');
const { MUSIC_MODES, musicCue, musicModeOf } = require('../../games/zbl/audio/musiccue.js');
const { SOUND_THEMES } = require('../../games/zbl/audio/audio-temas/kits.js');
const SR = 8000;
const near = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;
// what is sounding, as a plain record of this realm
const playing = (S) => (S.playing() ? { ...S.playing() } : null);

// An engine on a running fake context whose wall clock, audio clock and
// timers move together in 5 ms ticks, like a window with a busy event loop.
function rig({ unlock = true, state = 'running', music = true } = {}) {
  const ctx = new FakeAudioContext({ sampleRate: SR, state });
  const timers = fakeTimers();
  const env = { clock: 0, hidden: false, warns: [] };
  const S = createSound({
    context: ctx, storage: null, timer: timers.timer, random: prng(7).next,
    now: () => env.clock, hidden: () => env.hidden, warn: (...a) => env.warns.push(a),
  });
  if (!music) S.setEnabled('music', false);
  if (unlock) S.unlock();
  const move = (ms) => {
    env.clock += ms;
    ctx.currentTime = env.clock / 1000;
  };
  // `late`: the clocks move but the timers only fire at the end
  env.advance = (ms, { late = false, tick = 5 } = {}) => {
    if (late) {
      move(ms);
      timers.run(ms);
      return;
    }
    for (let done = 0; done < ms - 1e-9; done += tick) {
      move(tick);
      timers.run(tick);
    }
  };
  return { ctx, S, timers, env };
}

// The music bus's inputs, found from the duck stage.
function musicBus(ctx) {
  const master = ctx.nodes.find((n) => n.kind === 'compressor').ins[0];
  const duck = master.ins.find((n) => n.kind === 'gain' && n.gain.value === 1);
  const level = duck.ins[0];
  const input = level.ins.find((n) => !n.ins.some((x) => x.kind === 'convolver') && n.kind === 'gain');
  const conv = ctx.nodes.find((n) => n.kind === 'convolver' && n.outs[0] && n.outs[0].outs[0] === level);
  return { in: input, rev: conv.ins[0] };
}

// Fade pairs in order of creation: the gains whose level rises from the
// floor over 1.2 s (to 1, or to the kit's trim of the track).
function fadePairs(ctx) {
  const gains = ctx.nodes.filter((n) => n.kind === 'gain' && n.gain.events.length > 1 && n.gain.events[0].op === 'set' &&
    n.gain.events[0].v === 0.0001 && n.gain.events[1].op === 'lin' && round(n.gain.events[1].t - n.gain.events[0].t) === 1.2);
  const pairs = [];
  for (let i = 0; i + 1 < gains.length; i += 2) pairs.push(gains.slice(i, i + 2));
  return pairs;
}
const events = (g) => g.gain.events.map((e) => [e.op, round(e.v), round(e.t)]);

// A kit track that records every call of its step rule.
function recorder(ctx, bpm, calls, tag) {
  return { bpm, step(o, t, i, len) { calls.push({ tag, t, i, len, now: ctx.currentTime }); } };
}

test('the step grid: the first step 0.05 s after the start, then one step every 15 / bpm s, only as they fall due', () => {
  const { ctx, S, env } = rig();
  const calls = [];
  S.registerTheme('retro', { tracks: { fondo: recorder(ctx, 120, calls) } });
  S.setTheme('retro');
  S.cue('fondo');
  env.advance(5); // the 0 ms re-apply
  const t0 = calls[0].now;
  assert.deepEqual([calls[0].i, round(calls[0].t - t0), calls[0].len], [0, 0.05, 0.125]);

  env.advance(3000);
  calls.forEach((c, k) => {
    assert.equal(c.i, k, 'every index once, in order');
    assert.ok(near(c.t, t0 + 0.05 + k * 0.125, 1e-9), `step ${k} on the grid`);
    assert.ok(c.t < c.now + 0.6, `step ${k} is due (inside the 0.6 s look-ahead) when it is made`);
  });
  // a pass makes only what became due since the pass before
  const passes = [...new Set(calls.map((c) => c.now))];
  for (let p = 1; p < passes.length; p++) {
    for (const c of calls.filter((x) => x.now === passes[p])) assert.ok(c.t >= passes[p - 1] + 0.6 - 1e-9, 'not due a pass earlier');
  }
  assert.ok(calls.length >= Math.floor((3.6 - 0.05) / 0.125) && calls.length <= Math.ceil((3.605 + 0.6 - 0.05) / 0.125));

  // a timer 400 ms late: the look-ahead covers the wait, the grid goes on
  const before = calls.length;
  const lastBefore = calls[before - 1].t;
  env.advance(425, { late: true });
  const late = calls.slice(before);
  assert.ok(lastBefore + 0.125 > ctx.currentTime, 'the music already scheduled lasts past the late pass');
  assert.ok(late.length >= 3, 'the late pass catches up at once');
  assert.ok(late.every((c) => c.t >= ctx.currentTime), 'nothing is scheduled in the past');
  assert.ok(near(late[0].t, lastBefore + 0.125, 1e-9) && late[0].i === calls[before - 1].i + 1, 'no gap');
  assert.ok(late[late.length - 1].t + 0.125 >= ctx.currentTime + 0.6 - 1e-9);

  // hidden: 1.5 s ahead
  env.hidden = true;
  env.advance(25);
  const ahead = Math.max(...calls.map((c) => c.t)) - ctx.currentTime;
  assert.ok(ahead < 1.5 && ahead >= 1.5 - 0.125, `hidden look-ahead ${ahead}`);
  env.hidden = false;
});

test('a default track creates the voices of its due steps only, a few at a time, each before it starts', () => {
  const { ctx, S, env } = rig();
  S.cue('tema');
  env.advance(5);
  let made = 0;
  for (let k = 0; k < 200; k++) {
    const before = ctx.currentTime;
    const from = ctx.nodes.length;
    env.advance(25); // one pass
    const v = voices(ctx, from);
    made += v.length;
    // (a clap's later hands come up to 23 ms after its step)
    assert.ok(v.every((x) => x.at >= before && x.at < ctx.currentTime + 0.6 + 0.025), 'every new voice starts within the look-ahead');
    assert.ok(v.filter((x) => x.at >= ctx.currentTime + 0.3).length <= 2, 'at most two made ahead of need in one pass');
  }
  // 5 s of the main theme at 118 bpm: kick, hats, bass, piano, pad, melody
  assert.ok(made > 150 && made < 2000, `voices ${made}`);
});

test('a heavy step spreads over the passes; a stop makes what was called at once', () => {
  const { ctx, S, env } = rig();
  // forty voices on one step
  const heavy = (E) => ({ bpm: 60, step(o, t, i) { if (i === 8) for (let k = 0; k < 40; k++) E.kit.osc(o, t + 0.001 * k, 'sine', 440 + k, 0.5, {}); } });
  S.registerTheme('retro', { tracks: { fondo: heavy(S) } });
  S.setTheme('retro');
  S.cue('fondo');
  env.advance(5);
  const t8 = ctx.currentTime + 0.05 + 8 * 0.25;
  const made = [];
  while (ctx.currentTime < t8) {
    const from = ctx.nodes.length;
    env.advance(25);
    const v = voices(ctx, from);
    if (v.length) made.push([round(ctx.currentTime), v.length, Math.min(...v.map((x) => x.at))]);
  }
  const total = made.reduce((n, m) => n + m[1], 0);
  assert.equal(total, 40, 'every voice is made');
  assert.ok(made.length >= 2, 'over several passes');
  assert.ok(made.every(([now, n, at]) => at > now && (n <= 2 || at - now < 0.3)), JSON.stringify(made));
  // stopped while voices still wait: they are made at once, under the fade
  const again = rig();
  again.S.registerTheme('retro', { tracks: { fondo: heavy(again.S) } });
  again.S.setTheme('retro');
  again.S.cue('fondo');
  again.env.advance(5);
  while (again.ctx.currentTime < t8 - 0.55) again.env.advance(25);
  const ours = () => voices(again.ctx).filter((x) => x.f >= 440 && x.f < 480).length;
  assert.ok(ours() < 40, 'some still wait');
  again.S.cue('off');
  again.env.advance(5);
  assert.equal(ours(), 40);
});

test('crossfades: both fade gains rise 0.0001 → 1 over 1.2 s; a stop falls from where the rise had got to', () => {
  const { ctx, S, env } = rig();
  const calls = [];
  S.registerTheme('retro', { tracks: { fondo: recorder(ctx, 104, calls, 'fondo'), suspenso: recorder(ctx, 96, calls, 'suspenso') } });
  S.setTheme('retro');
  S.cue('fondo');
  env.advance(5);
  const [first] = fadePairs(ctx);
  const bus = musicBus(ctx);
  assert.deepEqual([first[0].outs, first[1].outs], [[bus.in], [bus.rev]], 'the pair feeds the music bus, reverb included');
  const t0 = round(ctx.currentTime);
  for (const g of first) assert.deepEqual(events(g), [['set', 0.0001, t0], ['lin', 1, round(t0 + 1.2)]]);

  // half way through the fade-in, "Suspenso": the old pair falls from 0.5
  env.advance(595);
  S.cue('suspenso');
  env.advance(5);
  const t1 = round(ctx.currentTime);
  assert.ok(near(t1 - t0, 0.6, 1e-6));
  for (const g of first) {
    assert.deepEqual(events(g).slice(2), [['cancel', undefined, t1], ['set', 0.5, t1], ['lin', 0.0001, round(t1 + 1.2)]]);
  }
  const second = fadePairs(ctx)[1];
  for (const g of second) assert.deepEqual(events(g), [['set', 0.0001, t1], ['lin', 1, round(t1 + 1.2)]], 'the new one rises meanwhile');
  const fondoSteps = calls.filter((c) => c.tag === 'fondo').length;
  env.advance(2000);
  assert.equal(calls.filter((c) => c.tag === 'fondo').length, fondoSteps, 'the stopped track schedules nothing more');
  assert.ok(first.every((g) => !g.disconnected), 'its last notes ring on');
  env.advance(2200); // 4.2 s after the stop
  assert.ok(first.every((g) => g.disconnected), 'the fade pair goes 1.2 s + 3 s after the stop');

  // a track that had finished its fade falls from 1; "Silencio" starts nothing
  S.cue('off');
  env.advance(5);
  const t2 = round(ctx.currentTime);
  for (const g of second) assert.deepEqual(events(g).slice(2), [['cancel', undefined, t2], ['set', 1, t2], ['lin', 0.0001, round(t2 + 1.2)]]);
  assert.equal(fadePairs(ctx).length, 2);
  assert.equal(S.playing(), null);
  // and back: the same cue again is a new track
  S.cue('fondo');
  env.advance(5);
  assert.equal(fadePairs(ctx).length, 3);
  assert.deepEqual(playing(S), { cue: 'fondo', key: 'tema:retro', preview: false });
});

test('cue re-applies on a 0 ms timer, after the action has asked for its hold; the same cue twice does nothing', () => {
  const { S, timers, env } = rig();
  const before = timers.calls.length;
  S.cue('fondo');
  assert.equal(S.playing(), null, 'not at once');
  assert.deepEqual(timers.calls.slice(before), [0]);
  S.cue('fondo');
  assert.equal(timers.calls.length, before + 1);
  env.advance(5);
  assert.equal(S.playing().cue, 'fondo');
  for (const bad of [undefined, null, 7, {}, 'constructor', 'musica-tema', 'TEMA']) {
    S.cue(bad);
    env.advance(5);
    assert.equal(S.playing(), null, String(bad));
  }
});

test('game over with a winner: the background fades at once, victory waits for the longer of the holds', () => {
  // theme, fanfare cue, the panel's hold, when the victory music starts (s after the action)
  const cases = [
    ['clasico', 'ganador', 3.3, 3.3], ['navidad', 'ganador', 3.3, 3.3], ['retro', 'ganador', 3.3, 3.3],
    ['babyshower', 'ganador', 3.3, 4.28], ['halloween', 'ganador', 3.3, 3.3], ['mexicana', 'ganador', 3.3, 3.7],
    ['clasico', 'drGana', 4.3, 4.3], ['navidad', 'drGana', 4.3, 4.62], ['babyshower', 'drGana', 4.3, 4.3],
    ['halloween', 'drGana', 4.3, 4.3], ['mexicana', 'drGana', 4.3, 4.54],
  ];
  for (const [theme, fanfare, panelHold, starts] of cases) {
    const { ctx, S, env } = rig();
    S.setTheme(theme);
    S.cue('fondo');
    env.advance(2000);
    const pairs = fadePairs(ctx).length;
    // the action: the music is asked for first, then the cues play
    const action = env.clock;
    S.cue('victoria');
    S.holdMusic(panelHold);
    const from = ctx.nodes.length;
    S.play(fanfare);
    assert.ok(voices(ctx, from).length > 20, 'the fanfare is not delayed');
    env.advance(5);
    const old = fadePairs(ctx)[pairs - 1];
    assert.equal(old[0].gain.events[3].op, 'set', `${theme}: the background fades out at once`);
    assert.ok(near(old[0].gain.events[3].t, (action + 5) / 1000, 1e-9));
    let started = null;
    while (started === null && env.clock - action < 6000) {
      env.advance(5);
      if (S.playing()) started = (env.clock - action) / 1000;
    }
    assert.ok(started !== null && started >= starts - 1e-9 && started <= starts + 0.0101, `${theme} ${fanfare}: victory after ${started} s, not ${starts}`);
    assert.equal(S.playing().cue, 'victoria');
    assert.equal(fadePairs(ctx).length, pairs + 1, 'and nothing in between');
  }
});

test('a hold only delays the next start; a later hold timer replaces the earlier one', () => {
  const { S, env, timers } = rig();
  S.holdMusic(2);
  S.cue('tema');
  env.advance(1000);
  assert.equal(S.playing(), null);
  S.cue('espera'); // re-armed for the same moment
  env.advance(995);
  assert.equal(S.playing(), null);
  env.advance(10);
  assert.equal(S.playing().cue, 'espera');
  for (const s of [-1, NaN, 'x', undefined, Infinity]) S.holdMusic(s);
  S.cue('fondo');
  env.advance(5);
  assert.equal(S.playing().cue, 'fondo', 'a hold that is not a number of seconds holds nothing');
  assert.ok(timers.pending() > 0);
});

test('version keys per theme, with and without the jingle flag, and the sleigh-bell overlay', () => {
  const EMPTY = { sfx: {}, tracks: {} };
  // kits, theme, cue, key
  const cases = [
    [null, 'clasico', 'tema', 'normal'],
    [null, 'nope', 'tema', 'normal'],
    [null, 'navidad', 'tema', 'tema:navidad'],
    [null, 'navidad', 'suspenso', 'tema:navidad'],
    [null, 'retro', 'fondo', 'tema:retro'],
    [null, 'mexicana', 'victoria', 'tema:mexicana'],
    [{ navidad: EMPTY }, 'navidad', 'tema', 'normal:cascabeles'],
    [{ navidad: EMPTY }, 'navidad', 'espera', 'normal:cascabeles'],
    [{ navidad: EMPTY }, 'navidad', 'suspenso', 'normal'],
    [{ navidad: { tracks: { tema: { bpm: 100, step() {} } } } }, 'navidad', 'fondo', 'normal:cascabeles'],
    [{ navidad: { tracks: { tema: { bpm: 100, step() {} } } } }, 'navidad', 'tema', 'tema:navidad'],
    [{ retro: EMPTY }, 'retro', 'fondo', 'normal'],
  ];
  for (const [kits, theme, cue, key] of cases) {
    const { S, env } = rig();
    for (const [id, kit] of Object.entries(kits || {})) S.registerTheme(id, kit);
    S.setTheme(theme);
    S.cue(cue);
    env.advance(5);
    assert.equal(S.playing().key, key, `${theme} ${cue}`);
  }

  // the overlay: a jingle on every second step (every fourth under 100 bpm),
  // louder on the fourths; none on the suspense
  const bells = (cue) => {
    const { ctx, S, env } = rig();
    S.registerTheme('navidad', EMPTY);
    S.setTheme('navidad');
    S.cue(cue);
    env.advance(5);
    const t0 = ctx.currentTime + 0.05;
    env.advance(4000);
    const len = 15 / S.kit.TRACKS[cue].bpm;
    return voices(ctx).filter((v) => v.buffer && v.buffer.length === Math.floor(0.14 * SR))
      .map((v) => [Math.round((v.at - t0) / len), round(v.gain.events[0].v)]);
  };
  const tema = bells('tema');
  assert.ok(tema.length > 15);
  for (const [i, v] of tema) assert.deepEqual([i % 2, v], [0, i % 4 === 0 ? 0.05 : 0.03], `tema step ${i}`);
  const espera = bells('espera'); // 92 bpm
  assert.ok(espera.length > 5);
  for (const [i, v] of espera) assert.deepEqual([i % 4, v], [0, 0.05], `espera step ${i}`);
  assert.deepEqual(bells('suspenso'), []);
  // the theme's own track never gets the overlay (its key has no bells)
  const { ctx, S, env } = rig();
  S.setTheme('navidad');
  S.cue('fondo');
  env.advance(4000);
  const levels = voices(ctx).filter((v) => v.buffer && v.buffer.length === Math.floor(0.14 * SR)).map((v) => round(v.gain.events[0].v));
  assert.ok(levels.length > 5);
  assert.deepEqual([...new Set(levels)], [0.015], 'only the Navidad background\'s own quiet bells');
});

test('switching theme while the background plays crossfades to that theme\'s version, and back', () => {
  const { ctx, S, env } = rig();
  S.registerTheme('retro', { sfx: {}, tracks: {} });
  S.cue('fondo');
  env.advance(3000);
  const steps = [
    // theme, key, crossfade?
    ['retro', 'normal', false], // the same version: it plays on
    ['navidad', 'tema:navidad', true],
    ['navidad', 'tema:navidad', false],
    ['clasico', 'normal', true],
    ['halloween', 'tema:halloween', true],
    ['unknown', 'normal', true],
  ];
  for (const [theme, key, fades] of steps) {
    const pairs = fadePairs(ctx).length;
    S.setTheme(theme);
    env.advance(5);
    assert.equal(S.playing().key, key, theme);
    assert.equal(fadePairs(ctx).length - pairs, fades ? 1 : 0, `${theme}: crossfade`);
    if (fades) {
      const [prev, next] = fadePairs(ctx).slice(-2);
      assert.equal(prev[0].gain.events[3].t, next[0].gain.events[0].t, 'the old one falls as the new one rises');
    }
    env.advance(2000);
  }
});

test('the music mode and the game choose the track; MÚSICA OFF and locked audio give none', () => {
  const SETUP = { phase: 'SETUP', mode: 'game' };
  const PLAY = { phase: 'PLAY', mode: 'game' };
  const WON = { phase: 'GAME_OVER', winner: 'A', mode: 'game' };
  const WAIT = { waiting: true, phase: 'PLAY', mode: 'game' };
  const FM_WIN = { mode: 'fm', fm: { result: 'win', showResult: true } };
  // stored mode, state, what plays
  const cases = [
    [null, SETUP, 'tema'], ['', PLAY, 'fondo'], ['auto', WON, 'victoria'], ['auto', WAIT, 'espera'], ['auto', FM_WIN, 'victoria'],
    ['tema', PLAY, 'tema'], ['espera', WON, 'espera'], ['fondo', SETUP, 'fondo'], ['victoria', PLAY, 'victoria'],
    ['suspenso', WAIT, 'suspenso'], ['off', SETUP, null],
    // not one of the select's values: automatic
    ['bogus', SETUP, 'tema'], ['AUTO', PLAY, 'fondo'], ['Suspenso', PLAY, 'fondo'], [' tema', WAIT, 'espera'], ['__proto__', WON, 'victoria'],
  ];
  for (const [stored, state, plays] of cases) {
    const { S, env } = rig();
    S.cue(musicCue(state, musicModeOf(stored)));
    env.advance(5);
    assert.equal(S.playing() && S.playing().cue, plays, `${stored} / ${JSON.stringify(state)}`);
  }
  assert.deepEqual([...MUSIC_MODES], ['auto', 'tema', 'espera', 'fondo', 'victoria', 'suspenso', 'off']);

  // MÚSICA OFF stops at once and remembers the cue; ON starts it at once
  const { ctx, S, env } = rig({ music: false });
  S.cue('tema');
  env.advance(5);
  assert.equal(S.playing(), null);
  S.setEnabled('music', true);
  assert.equal(S.playing().cue, 'tema', 'no timer needed');
  env.advance(500);
  S.setEnabled('music', false);
  assert.equal(S.playing(), null);
  assert.equal(fadePairs(ctx)[0][0].gain.events[3].op, 'set', 'it fades out');

  // locked: remembered, then played once unlocked
  const locked = rig({ unlock: false, state: 'suspended' });
  locked.S.cue('espera');
  locked.env.advance(100);
  assert.equal(locked.S.playing(), null);
  locked.S.unlock();
  return Promise.resolve().then(() => Promise.resolve()).then(() => {
    assert.equal(locked.S.playing() && locked.S.playing().cue, 'espera');
  });
});

test('previews: 12 s of a track as it sounds now, whatever the switches; then the wanted music again', () => {
  const { ctx, S, env } = rig({ music: false });
  S.setTheme('navidad');
  S.cue('tema');
  env.advance(5);
  assert.equal(S.preview('musica-fondo'), true);
  assert.equal(S.previewing(), true);
  assert.deepEqual(playing(S), { cue: 'fondo', key: 'tema:navidad', preview: true });
  S.cue('suspenso'); // the wanted music waits for the end of the preview
  env.advance(11990);
  assert.equal(S.playing().cue, 'fondo');
  env.advance(15);
  assert.equal(S.previewing(), false);
  assert.equal(S.playing(), null, 'MÚSICA OFF: silence returns');

  S.setEnabled('music', true);
  assert.equal(S.playing().cue, 'suspenso');
  S.holdMusic(30);
  assert.equal(S.preview('musica-victoria'), true, 'a hold does not stop a preview');
  assert.equal(S.playing().cue, 'victoria');
  const pairs = fadePairs(ctx).length;
  S.stopPreview();
  assert.equal(S.previewing(), false);
  assert.equal(S.playing(), null, 'the wanted music waits for the hold again');
  assert.equal(fadePairs(ctx).length, pairs);
  assert.equal(fadePairs(ctx)[pairs - 1][0].gain.events[3].op, 'set', 'the preview fades out');
  S.stopPreview();

  for (const bad of ['musica-nada', 'musica-', 'nope', 7, null, 'constructor']) assert.equal(S.preview(bad), false, String(bad));

  // an effect: even with the effects off, and without ducking
  S.setEnabled('sfx', false);
  const duck = ctx.nodes.find((n) => n.kind === 'compressor').ins[0].ins.find((n) => n.gain.value === 1);
  const from = ctx.nodes.length;
  assert.equal(S.preview('tablero'), true);
  const reference = rig();
  reference.S.setTheme('navidad');
  const refFrom = reference.ctx.nodes.length;
  reference.S.play('tablero', 8);
  assert.equal(voices(ctx, from).length, voices(reference.ctx, refFrom).length, 'the Navidad board with all eight notes');
  assert.equal(duck.gain.events.length, 0);
  const locked = rig({ unlock: false });
  assert.equal(locked.S.preview('musica-tema'), false);
  assert.equal(locked.S.preview('revelar'), false);
});

test('a kit that throws: logged once, the default sounds, the music and the panel go on', () => {
  const { ctx, S, env } = rig();
  let steps = 0;
  S.registerTheme('retro', {
    sfx: { revelar() { throw new Error('broken recipe'); } },
    tracks: { fondo: { bpm: 100, step() { steps += 1; if (steps > 10) throw new Error('broken step'); } } },
  });
  S.setTheme('retro');
  const reference = rig();
  const expected = (cue) => {
    const from = reference.ctx.nodes.length;
    reference.S.play(cue);
    return voices(reference.ctx, from).length;
  };
  for (let k = 0; k < 3; k++) {
    const from = ctx.nodes.length;
    assert.doesNotThrow(() => S.play('revelar'));
    assert.equal(voices(ctx, from).length, expected('revelar'), 'the default reveal plays');
  }
  assert.equal(env.warns.length, 1);
  assert.match(env.warns[0][0], /retro\/revelar/);

  S.cue('fondo');
  env.advance(5);
  const from = ctx.nodes.length;
  env.advance(5000);
  assert.equal(steps, 11, 'the broken rule is not called again');
  assert.ok(voices(ctx, from).length > 40, 'the default background goes on');
  assert.equal(env.warns.length, 2);
  assert.match(env.warns[1][0], /retro\/fondo/);
  assert.deepEqual(playing(S), { cue: 'fondo', key: 'tema:retro', preview: false });
  // started again, it is the default from the first step
  S.cue('tema');
  env.advance(5);
  S.cue('fondo');
  env.advance(1000);
  assert.equal(steps, 11);
  assert.equal(env.warns.length, 2);

  // a kit maker that throws leaves the engine and the other kits whole
  SOUND_THEMES.roto = () => { throw new Error('no kit'); };
  try {
    const other = rig();
    assert.equal(other.env.warns.length, 1);
    assert.equal(other.S.themeHas('navidad').tracks.length, 5);
  } finally {
    delete SOUND_THEMES.roto;
  }
});

test('the Halloween suspense speeds up lap by lap, 104 → 126 → 148 → 170, then from 104; a new start is at 104', () => {
  const { ctx, S, env } = rig();
  S.setTheme('halloween');
  S.cue('suspenso');
  env.advance(5);
  env.advance(40000, { tick: 25 });
  // the kicks, on every fourth step
  const kicks = voices(ctx).filter((v) => v.wave === 'sine' && v.f === 160 && v.to === 42).map((v) => v.at);
  const gaps = kicks.slice(1).map((t, k) => t - kicks[k]);
  const laps = [104, 126, 148, 170, 104];
  let k = 0;
  for (const bpm of laps) {
    for (let n = 0; n < 16; n++, k++) {
      // the first gap of a lap still holds one step at the old tempo
      if (n > 0) assert.ok(near(gaps[k], 60 / bpm, 1e-6), `lap at ${bpm}, gap ${n}: ${gaps[k]}`);
    }
  }
  S.cue('fondo');
  env.advance(5);
  S.cue('suspenso');
  env.advance(5);
  const from = ctx.nodes.length;
  env.advance(3000);
  const again = voices(ctx, from).filter((v) => v.wave === 'sine' && v.f === 160 && v.to === 42).map((v) => v.at);
  assert.ok(near(again[1] - again[0], 60 / 104, 1e-6), 'every start begins at 104 bpm');
});
