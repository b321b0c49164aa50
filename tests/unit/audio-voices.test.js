'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { FakeAudioContext, fakeTimers, round } = require('./helpers/fake-audio');
const { prng } = require('./helpers/prng');

const { createSound } = require('../../games/zbl/audio/engine.js');

function rig(random = prng(1).next) {
  const ctx = new FakeAudioContext({ sampleRate: 8000 });
  const S = createSound({ context: ctx, storage: null, timer: fakeTimers().timer, random });
  S.unlock();
  const out = ctx.bus();
  const from = ctx.nodes.length;
  const made = () => ctx.nodes.slice(from);
  return { ctx, S, kit: S.kit, out, made };
}
const events = (param) => param.events.map((e) => [e.op, round(e.v), round(e.t)].concat(e.tc === undefined ? [] : [e.tc]));

test('the envelope rises from 0.0001 over the attack and falls back by the end', () => {
  const cases = [
    // params, duration, expected gain events from t = 2
    [{}, 0.5, [['set', 0.0001, 2], ['exp', 0.2, 2.005], ['exp', 0.0001, 2.5]]],
    [{ vol: 0.3, a: 0.02 }, 1, [['set', 0.0001, 2], ['exp', 0.3, 2.02], ['exp', 0.0001, 3]]],
    // with a release the peak is held until the last `rel` seconds
    [{ vol: 0.3, a: 0.02, rel: 0.1 }, 1, [['set', 0.0001, 2], ['exp', 0.3, 2.02], ['set', 0.3, 2.9], ['exp', 0.0001, 3]]],
    // a release longer than the voice holds from the end of the attack
    [{ vol: 0.3, a: 0.02, rel: 5 }, 1, [['set', 0.0001, 2], ['exp', 0.3, 2.02], ['set', 0.3, 2.02], ['exp', 0.0001, 3]]],
    // a silent peak is kept positive, so the exponential ramp stays valid
    [{ vol: 0 }, 0.5, [['set', 0.0001, 2], ['exp', 0.0001, 2.005], ['exp', 0.0001, 2.5]]],
  ];
  for (const [p, dur, expected] of cases) {
    for (const voice of ['osc', 'noise']) {
      const { kit, out, made } = rig();
      if (voice === 'osc') kit.osc(out, 2, 'sine', 440, dur, p);
      else kit.noise(out, 2, dur, p);
      const env = made().find((n) => n.kind === 'gain' && n.gain.events.length);
      assert.deepEqual(events(env.gain), expected, `${voice} ${JSON.stringify(p)}`);
    }
  }
});

test('glides and filter sweeps ramp exponentially to their end values', () => {
  const cases = [
    // params, expected oscillator frequency events, expected low-pass events (or none), Q
    [{}, [['set', 440, 1]], null],
    [{ to: 220 }, [['set', 440, 1], ['exp', 220, 1.4]], null],
    [{ to: 220, toTime: 0.1 }, [['set', 440, 1], ['exp', 220, 1.1]], null],
    [{ lp: 2000 }, [['set', 440, 1]], [['set', 2000, 1]], 0.7],
    [{ lp: 2000, lpTo: 500, q: 3 }, [['set', 440, 1]], [['set', 2000, 1], ['exp', 500, 1.4]], 3],
    [{ lp: 700, lpTo: 3600, lpTime: 0.06 }, [['set', 440, 1]], [['set', 700, 1], ['exp', 3600, 1.06]], 0.7],
  ];
  for (const [p, freq, lp, q] of cases) {
    const { kit, out, made } = rig();
    kit.osc(out, 1, 'sawtooth', 440, 0.4, { det: -7, ...p });
    const nodes = made();
    const o = nodes.find((n) => n.kind === 'oscillator');
    assert.equal(o.type, 'sawtooth');
    assert.equal(o.detune.value, -7);
    assert.deepEqual(events(o.frequency), freq, JSON.stringify(p));
    const filters = nodes.filter((n) => n.kind === 'biquad');
    if (!lp) {
      assert.equal(filters.length, 0, 'no filter unless asked');
      continue;
    }
    assert.equal(filters.length, 1);
    assert.equal(filters[0].type, 'lowpass');
    assert.equal(filters[0].Q.value, q);
    assert.deepEqual(events(filters[0].frequency), lp, JSON.stringify(p));
    assert.deepEqual(o.outs, [filters[0]], 'the oscillator feeds the filter');
  }

  const noiseCases = [
    [{}, 'bandpass', 0.8, [['set', 1000, 1]]],
    [{ type: 'highpass', f: 7000 }, 'highpass', 0.8, [['set', 7000, 1]]],
    [{ type: 'lowpass', f: 320, q: 2 }, 'lowpass', 2, [['set', 320, 1]]],
    [{ type: 'notch', f: 500 }, 'bandpass', 0.8, [['set', 500, 1]]],
    [{ f: 400, fTo: 5000, q: 1.5 }, 'bandpass', 1.5, [['set', 400, 1], ['exp', 5000, 1.3]]],
  ];
  for (const [p, type, q, freq] of noiseCases) {
    const { kit, out, made } = rig();
    kit.noise(out, 1, 0.3, p);
    const f = made().find((n) => n.kind === 'biquad');
    assert.equal(f.type, type, JSON.stringify(p));
    assert.equal(f.Q.value, q);
    assert.deepEqual(events(f.frequency), freq, JSON.stringify(p));
  }
});

test('routing: a panner only when panned, a send gain only with reverb', () => {
  const cases = [
    [{}, false, 0],
    [{ pan: -0.3 }, true, 0],
    [{ rev: 0.35 }, false, 0.35],
    [{ pan: 0.4, rev: 0.5 }, true, 0.5],
    [{ rev: -1 }, false, 0],
  ];
  for (const [p, panned, rev] of cases) {
    for (const voice of ['osc', 'noise']) {
      const { kit, out, made } = rig();
      if (voice === 'osc') kit.osc(out, 0, 'sine', 440, 0.2, p);
      else kit.noise(out, 0, 0.2, p);
      const label = `${voice} ${JSON.stringify(p)}`;
      const nodes = made();
      const pans = nodes.filter((n) => n.kind === 'panner');
      assert.equal(pans.length, panned ? 1 : 0, label);
      const last = panned ? pans[0] : nodes.find((n) => n.kind === 'gain' && n.gain.events.length);
      if (panned) assert.equal(pans[0].pan.value, p.pan, label);
      assert.ok(last.outs.includes(out.in), `${label}: dry to the bus input`);
      assert.equal(out.in.ins.length, 1, label);
      const sends = last.outs.filter((n) => n !== out.in);
      assert.equal(sends.length, rev ? 1 : 0, label);
      if (rev) {
        assert.equal(sends[0].gain.value, rev, label);
        assert.deepEqual(sends[0].outs, [out.rev], `${label}: the send feeds the bus reverb`);
      } else {
        assert.equal(out.rev.ins.length, 0, label);
      }
    }
  }
});

test('voices start at t and stop 0.05 s after their envelope; noise starts at a random offset', () => {
  const draws = [0, 0.5, 0.999999];
  for (const r of draws) {
    for (const dur of [0.02, 1, 2.9, 4]) {
      const { kit, out, made } = rig(() => r);
      kit.osc(out, 3, 'square', 200, dur, {});
      kit.noise(out, 3, dur, {});
      const [o, n] = made().filter((x) => x.kind === 'oscillator' || x.kind === 'bufferSource');
      for (const src of [o, n]) {
        assert.equal(src.started, 3);
        assert.equal(round(src.stopped), round(3 + dur + 0.05));
      }
      assert.equal(o.offset, 0);
      assert.equal(round(n.offset), round(r * Math.max(0, 2.9 - dur)), `noise offset for ${dur} s`);
      assert.equal(n.buffer.numberOfChannels, 1, 'the shared noise buffer');
      assert.equal(n.buffer.length, 3 * 8000);
    }
  }
});

test('M, score and phrase', () => {
  const { kit } = rig();
  for (const [m, f] of [[69, 440], [81, 880], [57, 220], [60, 261.625565]]) assert.equal(round(kit.M(m)), f);

  const sc = kit.score([[60, 2], [null, 1], [64, 1], [67, 4]]);
  assert.deepEqual(Object.keys(sc), ['0', '3', '4']);
  assert.deepEqual([...sc[3]], [64, 1]);
  assert.equal(sc[2], undefined, 'rests leave no entry');
  assert.equal(sc.total, 8);

  const calls = [];
  const end = kit.phrase('OUT', 1, [[60, 2], [null, 2], [64, 1]], 0.1, (o, t, note, dur) => calls.push([o, round(t), note, round(dur)]));
  assert.deepEqual(calls, [['OUT', 1, 60, 0.2], ['OUT', 1.4, 64, 0.1]]);
  assert.equal(round(end), 1.5);
});
