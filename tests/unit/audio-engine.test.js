'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers, pageSound, voices, memoryStorage, round, paramAt } = require('./helpers/fake-audio');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');
const { SOUND_DUCK } = require('../../games/zbl/audio/sfx.js');
const SR = 8000;

function rig({ storage = null, state = 'suspended', unlock = true, seed = 1 } = {}) {
  const ctx = new FakeAudioContext({ sampleRate: SR, state });
  const timers = fakeTimers();
  const S = createSound({ context: ctx, storage, timer: timers.timer, random: prng(seed).next });
  if (unlock) S.unlock();
  return { ctx, S, timers };
}
const events = (param) => param.events.map((e) => [e.op, round(e.v), round(e.t)].concat(e.tc === undefined ? [] : [e.tc]));
const sources = (ctx, from = 0) => ctx.nodes.slice(from).filter((n) => n.kind === 'oscillator' || n.kind === 'bufferSource');

// The mixer's nodes, found by what they are connected to.
function mixer(ctx) {
  const comp = ctx.nodes.find((n) => n.kind === 'compressor');
  const limiter = ctx.nodes.find((n) => n.kind === 'waveshaper');
  const master = comp.ins[0];
  const levels = master.ins.filter((n) => n.kind === 'gain');
  const duck = levels.find((n) => n.gain.value === 1);
  const bus = (gain) => {
    const input = gain.ins.find((n) => n.kind === 'gain' && !n.ins.some((x) => x.kind === 'convolver'));
    const wet = gain.ins.find((n) => n.ins.some((x) => x.kind === 'convolver'));
    const conv = wet.ins[0];
    return { level: gain, in: input, wet, conv, rev: conv.ins[0] };
  };
  const sfxGains = levels.filter((n) => n !== duck);
  return { comp, limiter, master, duck, music: bus(duck.ins[0]), sfx: sfxGains.map(bus) };
}

test('unlocking builds the mixer once, in order, at the stored volume', () => {
  const storage = memoryStorage({ 'zbl.audio': '{"volume":0.3}' });
  const { ctx, S } = rig({ storage });
  assert.equal(ctx.resumes, 1, 'a suspended context is resumed');
  assert.equal(S.unlocked(), true);
  const m = mixer(ctx);
  assert.deepEqual(m.limiter.outs, [ctx.destination]);
  assert.deepEqual(m.comp.outs, [m.limiter]);
  assert.equal(m.master.gain.value, 0.3);
  assert.deepEqual(m.duck.outs, [m.master]);
  assert.equal(m.sfx.length, 1);
  const [sfx] = m.sfx;
  assert.equal(m.music.level.gain.value, 0.45);
  assert.equal(sfx.level.gain.value, 0.9);
  assert.deepEqual(
    { threshold: m.comp.threshold.value, knee: m.comp.knee.value, ratio: m.comp.ratio.value, attack: m.comp.attack.value, release: m.comp.release.value },
    { threshold: -14, knee: 6, ratio: 6, attack: 0.003, release: 0.25 });
  for (const bus of [m.music, sfx]) {
    assert.deepEqual(bus.in.outs, [bus.level], 'in goes straight to the bus level');
    assert.deepEqual(bus.rev.outs, [bus.conv]);
    assert.deepEqual(bus.conv.outs, [bus.wet]);
    assert.equal(bus.wet.gain.value, 0.45);
    assert.equal(bus.in.gain.value, 1);
    assert.equal(bus.rev.gain.value, 1);
  }
  // creation order: compressor, limiter, master, duck, music bus, effects bus, noise
  const at = (n) => ctx.nodes.indexOf(n);
  const order = [m.comp, m.limiter, m.master, m.duck, m.music.level, sfx.level].map(at);
  assert.deepEqual(order, [...order].sort((a, b) => a - b));
  const bufs = ctx.buffers.map((b) => b);
  assert.deepEqual(bufs.map((b) => b.numberOfChannels), [2, 2, 1], 'two impulses, then the noise');
  assert.equal(bufs[0], m.music.conv.buffer);
  assert.equal(bufs[1], sfx.conv.buffer);
  assert.equal(bufs[2].length, 3 * SR);

  // a second unlock builds nothing and does not resume a running context
  const count = ctx.nodes.length;
  S.unlock();
  assert.equal(ctx.nodes.length, count);
  assert.equal(ctx.resumes, 1);
  // a context the platform suspended is resumed by the next unlock
  ctx.state = 'suspended';
  assert.equal(S.unlocked(), false);
  S.unlock();
  assert.equal(ctx.resumes, 2);
  assert.equal(S.unlocked(), true);
});

test('the page engine makes its buffers at idle time, one per call; the first unlock makes none and hands the reverbs their impulses later', () => {
  // [context rate, idle calls before the click, noise values drawn at unlock]
  const cases = [
    [48000, 6, 0],
    // a click before all were made: the rest is made then
    [48000, 2, 48000 * 3],
    // a context at another rate than asked for: all made at unlock
    [44100, 6, 2 * 2 * Math.floor(44100 * 2.2) + 44100 * 3],
  ];
  for (const [rate, calls, atUnlock] of cases) {
    const idle = [];
    let drawn = 0;
    const gen = prng(5).next;
    const ctx = new FakeAudioContext({ sampleRate: rate, state: 'running' });
    const timers = fakeTimers();
    const S = createSound({ contextFactory: () => ctx, storage: null, timer: timers.timer, idle: (fn) => idle.push(fn),
      random: () => { drawn += 1; return gen(); } });
    for (let k = 0; k < calls; k++) idle.shift()();
    const before = drawn;
    S.unlock();
    assert.equal(drawn - before, atUnlock, `${rate} Hz after ${calls} idle calls: values drawn at unlock`);
    assert.equal(idle.length, calls === 6 ? 0 : 1, 'idle calls stop when all are made, or go on');
    if (idle.length) idle.shift()();
    assert.equal(idle.length, 0, 'and end once the context exists');
    const m = mixer(ctx);
    // each reverb gets its impulse in a task of its own, after the click
    assert.deepEqual([m.music.conv.buffer, m.sfx[0].conv.buffer], [null, null]);
    timers.run(0);
    assert.deepEqual([m.music.conv.buffer, !!m.sfx[0].conv.buffer], [null, true], 'the effects\' first');
    timers.run(60);
    for (const conv of [m.music.conv, m.sfx[0].conv]) assert.equal(conv.buffer.length, Math.floor(rate * 2.2));
    assert.notDeepEqual(m.music.conv.buffer.data[0].slice(0, 50), m.sfx[0].conv.buffer.data[0].slice(0, 50), 'one impulse per bus');
    const dense = drawn;
    timers.run(440);
    // the textures: prepared ones are only copied
    assert.equal(drawn > dense, rate !== 48000 || calls < 6, `${rate} Hz: textures made at 300 and 500 ms unless prepared`);
    assert.equal(ctx.buffers.filter((b) => b.length === 8 * rate).length, 1, 'the applause');
  }
  // an engine handed its context prepares nothing
  const idle = [];
  createSound({ context: new FakeAudioContext(), storage: null, idle: (fn) => idle.push(fn) });
  assert.equal(idle.length, 0);
});

test('a big fanfare makes at once what starts soon and what fits a 2 ms budget, the rest in passes, each voice before it starts', () => {
  const ctx = new FakeAudioContext({ sampleRate: SR, state: 'running' });
  const timers = fakeTimers();
  // every node made costs the main thread 0.1 ms
  const S = createSound({ context: ctx, storage: null, timer: timers.timer, random: prng(1).next, perf: () => ctx.nodes.length * 0.1 });
  S.unlock();
  const late = [];
  const made = () => sources(ctx).length;
  for (const kind of ['createOscillator', 'createBufferSource']) {
    const make = ctx[kind].bind(ctx);
    ctx[kind] = () => {
      const n = make();
      const start = n.start.bind(n);
      n.start = (t, off) => {
        if (t < ctx.currentTime) late.push(t);
        start(t, off);
      };
      return n;
    };
  }
  ctx.currentTime = 2;
  const from = made();
  const nodes = ctx.nodes.length;
  S.play('drGana');
  const first = sources(ctx).slice(from);
  assert.ok((ctx.nodes.length - nodes) * 0.1 < 2 + 1, `${ctx.nodes.length - nodes} nodes at once`);
  const soon = (list) => list.filter((v) => v.started < 2.11).length;
  assert.ok(first.some((v) => v.started >= 2.11), 'some later voices fit the budget');
  for (let k = 0; k < 400 && timers.pending(); k++) {
    ctx.currentTime += 0.025;
    timers.run(25);
  }
  const all = made() - from;
  assert.deepEqual(late, [], 'no voice is made after its start');

  // the same cue without a budget: the same voices
  const ref = rig({ state: 'running' });
  const refFrom = sources(ref.ctx).length;
  ref.ctx.currentTime = 2;
  ref.S.play('drGana');
  const refVoices = sources(ref.ctx).slice(refFrom);
  assert.equal(all, refVoices.length);
  assert.equal(soon(first), soon(refVoices), 'what starts within 0.1 s is made at once');

  // CORTAR EFECTOS drops what was still to be made
  ctx.currentTime = 10;
  const cut = made();
  S.play('ganador');
  const atOnce = made() - cut;
  S.stopEffects();
  for (let k = 0; k < 40; k++) {
    ctx.currentTime += 0.025;
    timers.run(25);
  }
  assert.equal(made() - cut, atOnce);
  assert.ok(atOnce < 60);
});

test('the limiter curve is tanh(1.2 x) / tanh(1.2) over 2048 points', () => {
  const { ctx } = rig();
  const { curve } = mixer(ctx).limiter;
  assert.equal(curve.length, 2048);
  const f = (c) => Math.tanh(1.2 * ((2 * c) / 2047 - 1)) / Math.tanh(1.2);
  for (const c of [0, 1, 511, 1023, 1024, 1600, 2046, 2047]) assert.ok(Math.abs(curve[c] - f(c)) < 1e-6, `point ${c}`);
  assert.equal(round(curve[0]), -1);
  assert.equal(round(curve[2047]), 1);
  for (let c = 1; c < 2048; c++) assert.ok(curve[c] > curve[c - 1], 'rising');
  for (let c = 0; c < 1024; c++) assert.ok(Math.abs(curve[c] + curve[2047 - c]) < 1e-6, 'odd');
  assert.ok(Math.abs(curve[1536] - f(1536)) < 1e-6 && curve[1536] > (2 * 1536) / 2047 - 1, 'it lifts quiet parts a little');
});

test('reverb impulses: stereo, 2.2 s, independent noise decaying as (1 - i/len)^3', () => {
  const { ctx } = rig();
  const m = mixer(ctx);
  for (const conv of [m.music.conv, m.sfx[0].conv]) {
    const b = conv.buffer;
    assert.equal(b.numberOfChannels, 2);
    assert.equal(b.length, Math.floor(SR * 2.2));
    const [L, R] = b.data;
    assert.ok(L.some((x, i) => x !== R[i]), 'the channels differ');
    const parts = 10;
    const n = b.length / parts;
    for (const ch of [L, R]) {
      assert.ok(ch.every((x, i) => Math.abs(x) <= (1 - i / b.length) ** 3 + 1e-7), 'inside the envelope');
      for (let p = 0; p < 8; p++) {
        let abs = 0, env = 0;
        for (let i = p * n; i < (p + 1) * n; i++) {
          abs += Math.abs(ch[i]);
          env += (1 - i / b.length) ** 3;
        }
        // uniform in [-1, 1): mean magnitude 0.5 of the envelope
        assert.ok(Math.abs(abs / env - 0.5) < 0.06, `part ${p}: ${abs / env}`);
      }
    }
  }
  assert.notDeepEqual(m.music.conv.buffer.data[0].slice(0, 50), m.sfx[0].conv.buffer.data[0].slice(0, 50), 'one impulse per bus');
});

test('ducking: the deeper duck holds its depth, the newest hold times the return', () => {
  const { ctx, S } = rig();
  const { duck } = mixer(ctx);
  S.duck(0.5, 1);
  assert.deepEqual(events(duck.gain), [['cancel', undefined, 0], ['set', 1, 0], ['lin', 0.5, 0.08], ['set', 0.5, 1], ['lin', 1, 2.2]]);

  // a deep, long duck, then a shallow short one while it holds
  const seq = [
    // at, level, hold, expected [start level, target], return starts at
    [10, 0.25, 2.6, [1, 0.25], 12.6],
    [11, 0.5, 1, [0.25, 0.25], 12],
    // still within the first hold (which ended at 12.6): the depth carries on,
    // from where the return of the second duck (from 12 on) had got to
    [12.3, 0.5, 0.5, [0.4375, 0.25], 12.8],
    // all holds over: a new duck starts from 1
    [14, 0.5, 1, [1, 0.5], 15],
    [14.5, 0.35, 1, [0.5, 0.35], 15.5],
  ];
  for (const [at, level, hold, [from, target], ret] of seq) {
    ctx.currentTime = at;
    duck.gain.events = [];
    S.duck(level, hold);
    assert.deepEqual(events(duck.gain), [
      ['cancel', undefined, at], ['set', from, at], ['lin', target, round(at + 0.08)], ['set', target, ret], ['lin', 1, round(ret + 1.2)],
    ], `duck at ${at}`);
  }
});

test('ducks that meet: the music gain moves without a jump through every chain of ducking cues', () => {
  // [at s, cue]: reveals and strikes that come while the music comes back,
  // and a Fast Money run (player in, timer out, answers, second player, win)
  const chains = {
    reveals: [[1, 'revelar'], [2.5, 'revelar'], [4.2, 'revelar'], [5.4, 'strike'], [7.6, 'revelar'], [8.7, 'repetida']],
    'reveal then strike': [[1, 'revelar'], [3.2, 'strike'], [4.2, 'cara'], [6.1, 'especificar']],
    'fast money': [[1, 'drEntra'], [4.5, 'drFin'], [6.5, 'drListo'], [8.4, 'drJugador2'], [10.5, 'drFin'], [12, 'drGana']],
  };
  for (const [name, chain] of Object.entries(chains)) {
    const { ctx, S } = rig();
    const { duck } = mixer(ctx);
    for (const [at, cue] of chain) {
      ctx.currentTime = at;
      S.play(cue);
    }
    let prev = paramAt(duck.gain, 0);
    let worst = 0;
    for (let t = 0.001; t < 20; t += 0.001) {
      const v = paramAt(duck.gain, t);
      worst = Math.max(worst, Math.abs(v - prev));
      prev = v;
    }
    // the steepest ramp, 1 → 0.25 in 80 ms, moves 0.0094 per ms
    assert.ok(worst < 0.01, `${name}: the gain moved ${worst.toFixed(3)} in 1 ms`);
    assert.equal(round(paramAt(duck.gain, 19.99)), 1, `${name}: back to 1`);
  }
});

test('play ducks by the cue table, whatever the recipe; other cues leave the music alone', () => {
  const cases = [
    ['revelar', 0.5, 1], ['strike', 0.35, 1], ['ronda', 0.25, 2.6], ['ganaRonda', 0.3, 3.5], ['especificar', 0.5, 0.9],
    ['drGana', 0.25, 3.8], ['drJugador2', 0.4, 1.2], ['pulsador', 0.45, 0.8], ['puntos'], ['drTick'], ['tablero'], ['control'],
  ];
  for (const [cue, level, hold] of cases) {
    const { ctx, S } = rig();
    ctx.currentTime = 5;
    S.play(cue);
    const ev = events(mixer(ctx).duck.gain);
    if (level === undefined) assert.deepEqual(ev, [], cue);
    else assert.deepEqual([ev[2], ev[3]], [['lin', level, 5.08], ['set', level, round(5 + hold)]], cue);
  }
  assert.equal(Object.keys(SOUND_DUCK).length, 18);
});

test('stopEffects fades the old effects bus, drops it after 400 ms and plays on a new one', () => {
  const { ctx, S, timers } = rig();
  const [old] = mixer(ctx).sfx;
  S.play('ganador');
  const early = sources(ctx);
  assert.ok(early.length > 50);
  ctx.currentTime = 1.3;
  const pending = timers.pending();
  S.stopEffects();
  assert.deepEqual(events(old.level.gain), [['cancel', undefined, 1.3], ['target', 0.0001, 1.3, 0.03]]);
  const m = mixer(ctx);
  assert.equal(m.sfx.length, 2, 'the new bus is in place at once');
  const fresh = m.sfx.find((b) => b.level !== old.level);
  assert.equal(fresh.level.gain.value, 0.9);
  assert.notEqual(fresh.conv.buffer, old.conv.buffer, 'with its own new impulse');
  assert.equal(fresh.conv.buffer.length, Math.floor(SR * 2.2));
  assert.equal(m.music.level.gain.value, 0.45);
  assert.equal(events(m.duck.gain).filter((e) => e[0] === 'cancel').length, 1, 'the duck is not touched');

  // a cue now plays into the new bus
  const from = ctx.nodes.length;
  S.play('strike');
  const v = voices(ctx, from);
  assert.ok(v.length && v.every((x) => x.at === 1.31));
  // (through the strike's level trim)
  const reaches = (n, target) => n === target || n.outs.some((o) => reaches(o, target));
  const made = sources(ctx, from);
  assert.ok(made.every((n) => reaches(n, fresh.in) && !reaches(n, old.in)) && old.in.ins.length > 0);

  assert.equal(timers.pending(), pending + 1);
  timers.run(399);
  assert.ok(!old.level.disconnected);
  timers.run(1);
  for (const n of [old.in, old.rev, old.conv, old.wet, old.level]) assert.ok(n.disconnected, n.kind);
  assert.equal(old.conv.buffer.length, 1, 'the old reverb lets go of its impulse');
  assert.equal(mixer(ctx).sfx.length, 1);
  assert.ok(!fresh.level.disconnected);
});

test('volume: stored and saved, the master gain follows with a 0.05 s time constant', () => {
  const storage = memoryStorage();
  const { ctx, S } = rig({ storage });
  const { master } = mixer(ctx);
  const cases = [[0.5, 0.5], [0, 0], [1.7, 1], [-2, 0], [0.25, 0.25]];
  ctx.currentTime = 2;
  for (const [v, kept] of cases) {
    master.gain.events = [];
    S.setVolume(v);
    assert.equal(S.get('volume'), kept);
    assert.deepEqual(events(master.gain), [['target', kept, 2, 0.05]], `volume ${v}`);
    assert.equal(JSON.parse(storage.getItem('zbl.audio')).volume, kept);
  }
  for (const bad of [NaN, Infinity, '0.3', null, undefined, {}]) {
    master.gain.events = [];
    S.setVolume(bad);
    assert.equal(S.get('volume'), 0.25, String(bad));
    assert.deepEqual(master.gain.events, []);
  }
  // before unlocking the volume is only stored, and the master starts there
  const later = rig({ storage: memoryStorage(), unlock: false });
  later.S.setVolume(0.6);
  later.S.unlock();
  assert.equal(mixer(later.ctx).master.gain.value, 0.6);
});

test('options are laid over the defaults field by field; unreadable records give the defaults', () => {
  const D = { sfx: true, music: true, volume: 0.8 };
  const cases = [
    [undefined, D],
    ['{"volume":0.5}', { ...D, volume: 0.5 }],
    ['{"sfx":false,"music":false,"volume":0}', { sfx: false, music: false, volume: 0 }],
    ['{"sfx":"no","music":0,"volume":"loud"}', D],
    ['{"sfx":false,"volume":2}', { ...D, sfx: false, volume: 1 }],
    ['{"volume":-1,"extra":1}', { ...D, volume: 0 }],
    ['{"__proto__":{"sfx":false}}', D],
    ['not json', D],
    ['[false,false,0]', D],
    ['null', D],
    ['"text"', D],
    ['42', D],
    ['', D],
  ];
  for (const [stored, want] of cases) {
    const storage = memoryStorage(stored === undefined ? {} : { 'zbl.audio': stored });
    const S = createSound({ storage, contextFactory: () => null });
    assert.deepEqual({ sfx: S.get('sfx'), music: S.get('music'), volume: S.get('volume') }, want, String(stored));
    assert.equal(storage.getItem('zbl.audio'), stored === undefined ? null : stored, 'loading writes nothing');
  }
  const broken = { getItem() { throw new Error('blocked'); }, setItem() { throw new Error('blocked'); } };
  const S = createSound({ storage: broken, contextFactory: () => null });
  assert.equal(S.get('volume'), 0.8);
  S.setEnabled('sfx', false);
  assert.equal(S.get('sfx'), false, 'a failed write keeps the option in memory');
  for (const k of ['other', 'constructor', '__proto__', 'toString']) assert.equal(S.get(k), undefined, k);
});

test('switches: saved as the whole record after every change', () => {
  const storage = memoryStorage({ 'zbl.audio': '{"volume":0.5,"junk":true}' });
  const S = createSound({ storage, contextFactory: () => null });
  const steps = [
    [['sfx', false], { sfx: false, music: true, volume: 0.5 }],
    [['music', 0], { sfx: false, music: false, volume: 0.5 }],
    [['sfx', 'yes'], { sfx: true, music: false, volume: 0.5 }],
    [['volume', false], { sfx: true, music: false, volume: 0.5 }],
    [['toString', false], { sfx: true, music: false, volume: 0.5 }],
  ];
  for (const [args, want] of steps) {
    S.setEnabled(...args);
    assert.deepEqual(JSON.parse(storage.getItem('zbl.audio')), want, JSON.stringify(args));
  }
});

test('play drops what cannot play: locked, effects off, unknown names, a stopped context', () => {
  const cases = [
    ['locked', { unlock: false }, (S) => S.play('strike')],
    ['effects off', {}, (S) => { S.setEnabled('sfx', false); S.play('strike'); }],
    ['unknown', {}, (S) => S.play('boing')],
    ['music cue', {}, (S) => S.play('musica-tema')],
    ['inherited name', {}, (S) => { S.play('constructor'); S.play('__proto__'); S.play('toString'); }],
    ['not a text', {}, (S) => { S.play(null); S.play(7); S.play({}); S.play(); }],
    ['suspended again', {}, (S, ctx) => { ctx.state = 'suspended'; S.play('strike'); }],
    ['closed', {}, (S, ctx) => { ctx.state = 'closed'; S.play('strike'); }],
  ];
  for (const [label, opts, run] of cases) {
    const { ctx, S } = rig(opts);
    const before = ctx.nodes.length;
    const duck = S.context() ? mixer(ctx).duck : null;
    assert.doesNotThrow(() => run(S, ctx), label);
    assert.equal(ctx.nodes.length, before, `${label}: nothing is made`);
    if (duck) assert.deepEqual(duck.gain.events, [], `${label}: no duck`);
  }
  // with the effects back on the next cue sounds, 0.01 s after the clock
  const { ctx, S } = rig();
  S.setEnabled('sfx', false);
  S.setEnabled('sfx', true);
  ctx.currentTime = 7;
  S.play('strike');
  const v = voices(ctx);
  assert.equal(v.length, 3);
  assert.ok(v.every((x) => x.at === 7.01));
});

test('especificar sounds as repetida, and a theme kit may take any cue', () => {
  const summary = (cue, setup) => {
    const { ctx, S } = rig({ seed: 9 });
    if (setup) setup(S);
    const from = ctx.nodes.length;
    S.play(cue);
    return voices(ctx, from).map(({ gain: _gain, buffer: _buffer, ...v }) => v);
  };
  assert.deepEqual(summary('especificar'), summary('repetida'));
  assert.equal(summary('especificar').length, 3);

  const calls = [];
  const kit = { sfx: { strike: (o, t, arg) => calls.push(['strike', t, arg]), repetida: () => calls.push(['repetida']), boom: () => calls.push(['boom']) } };
  const withKit = (S) => { S.registerTheme('navidad', kit); S.setTheme('navidad'); };
  assert.deepEqual(summary('strike', withKit), []);
  assert.deepEqual(calls, [['strike', 0.01, undefined]]);
  summary('especificar', withKit);
  assert.deepEqual(calls.pop(), ['repetida'], "especificar follows the theme's repetida");
  // the buzzer's cue too
  kit.sfx.pulsador = () => calls.push(['pulsador']);
  assert.deepEqual(summary('pulsador', withKit), []);
  assert.deepEqual(calls.pop(), ['pulsador']);
  assert.ok(summary('pulsador').length > 0, 'the default recipe elsewhere');
  // the kit is for its own theme only
  assert.equal(summary('strike', (S) => { S.registerTheme('navidad', kit); S.setTheme('retro'); }).length, 3);
  // a kit recipe that throws is silent, and the cue still ducks
  const { ctx, S } = rig();
  S.registerTheme('retro', { sfx: { strike: () => { throw new Error('bad kit'); } } });
  S.setTheme('retro');
  assert.doesNotThrow(() => S.play('strike'));
  assert.equal(mixer(ctx).duck.gain.events.length, 5);

  const { S: S2 } = rig();
  S2.registerTheme('navidad', { sfx: { revelar() {}, boom() {}, puntos: 3 }, tracks: { tema: {}, otra: {} } });
  assert.deepEqual(JSON.parse(JSON.stringify(S2.themeHas('navidad'))), { sfx: ['revelar'], tracks: ['tema'] });
  assert.deepEqual(JSON.parse(JSON.stringify(S2.themeHas('clasico'))), { sfx: [], tracks: [] });
});

test('theme, music cue and hold are kept for the music player to use', () => {
  let clock = 1000;
  const timers = fakeTimers();
  const S = createSound({ context: new FakeAudioContext(), storage: null, timer: timers.timer, now: () => clock });
  assert.equal(S.theme(), 'clasico');
  const cases = [['navidad', 'navidad', 1], ['navidad', 'navidad', 0], ['nope', 'clasico', 1], [undefined, 'clasico', 0], ['retro', 'retro', 1]];
  for (const [id, want, armed] of cases) {
    const before = timers.calls.length;
    S.setTheme(id);
    assert.equal(S.theme(), want, String(id));
    assert.equal(timers.calls.length - before, armed, `re-apply timer for ${id}`);
  }
  for (const c of ['tema', 'tema', 'off', 'x']) assert.doesNotThrow(() => S.cue(c));
  for (const s of [3.3, -1, 'x', undefined]) assert.doesNotThrow(() => S.holdMusic(s));
  clock += 10;
  assert.doesNotThrow(() => S.kit.hold(4.3));
  timers.run(0);
});

test('no audio facility: permanent silence, every call harmless', () => {
  const storage = memoryStorage({ 'zbl.audio': '{"sfx":false}' });
  // the page's own engine, made when its scripts load, with no AudioContext
  const page = pageSound({ localStorage: storage });
  const throwing = createSound({ storage: null, contextFactory: () => { throw new Error('no device'); } });
  for (const S of [page, throwing]) {
    assert.doesNotThrow(() => {
      S.unlock();
      S.play('strike');
      S.play('ronda', 3);
      S.stopEffects();
      S.setVolume(0.4);
      S.setEnabled('music', false);
      S.duck(0.2, 1);
      S.cue('tema');
      S.holdMusic(3);
      S.setTheme('navidad');
      S.kit.I.applause({}, 0, 3, 0.1);
      S.kit.osc({}, 0, 'sine', 440, 1, {});
    });
    assert.equal(S.unlocked(), false);
    assert.equal(S.context(), null);
  }
  assert.equal(page.get('sfx'), false, 'the options were read when the page loaded');
  assert.equal(page.get('volume'), 0.4);
});

test('the toolbox and the cue tables', () => {
  const { S } = rig();
  const k = S.kit;
  assert.deepEqual(Object.keys(k).sort(), ['I', 'M', 'SFX', 'TRACKS', 'hold', 'noise', 'osc', 'phrase', 'score']);
  assert.ok(Object.isFrozen(k) && Object.isFrozen(k.SFX) && Object.isFrozen(k.I));
  assert.deepEqual(Object.keys(k.SFX).sort(), [
    'revelar', 'puntos', 'revelarTarde', 'strike', 'cara', 'repetida', 'especificar', 'tiempo', 'ronda', 'control', 'robo',
    'ganaRonda', 'ganador', 'empate', 'tablero', 'esperaOn', 'esperaOff', 'nuevaPregunta', 'pulsador', 'drEntra', 'drInicio', 'drTick',
    'drTickHi', 'drListo', 'drFin', 'drTexto', 'drCero', 'drGana', 'drPierde', 'drJugador2'].sort());
  assert.equal(Object.keys(k.SFX).length, 30);
  assert.deepEqual({ ...S.ALIAS }, { especificar: 'repetida' });
  for (const cue of Object.keys(S.DUCK)) assert.ok(Object.hasOwn(k.SFX, cue), cue);
  assert.equal(S.MUSIC_LEVEL, 0.45);
  assert.equal(S.SFX_LEVEL, 0.9);
});
