'use strict';
// The phone's estimate of the host clock: the fastest round trips decide,
// so a press is judged by when it was made, not by the phone's queueing.
const test = require('node:test');
const assert = require('node:assert/strict');
const { createClock, readCode, safeColor } = require('../../games/zbl/mandos/clock.js');

// A phone whose clock is `skew` ms behind the host's, pinging through a
// network whose one-way delays are given per sample (up, down).
function simulate(skew, trips) {
  const clock = createClock();
  let t = 1000;
  for (const [up, down] of trips) {
    const sent = t;
    const host = sent + skew + up;
    const back = sent + up + down;
    clock.add(sent, host, back);
    t += 1000;
  }
  return clock;
}

test('the offset comes from the fastest round trips, whatever the queueing', () => {
  const cases = [
    { name: 'a quiet network', skew: 5000, trips: Array(8).fill([10, 10]), within: 0.001 },
    { name: 'a slow but even network', skew: -250, trips: Array(8).fill([200, 200]), within: 0.001 },
    // one-way spikes of up to 400 ms in either direction: four clean samples remain
    { name: 'spikes in both directions', skew: 1234, trips: [[10, 400], [300, 10], [12, 12], [10, 10], [11, 11], [500, 9], [10, 12], [9, 11]], within: 2 },
  ];
  for (const c of cases) {
    const clock = simulate(c.skew, c.trips);
    assert.ok(Math.abs(clock.offset - c.skew) <= c.within, c.name + ': ' + clock.offset);
  }
});

test('only the latest samples count, and impossible ones are refused', () => {
  const clock = simulate(0, Array(16).fill([100, 100]));
  assert.equal(clock.delay, 200);
  // the network got faster and the host's clock jumped: the old samples age out
  for (let i = 0; i < 16; i++) clock.add(i, i + 700 + 5, i + 10);
  assert.equal(clock.count, 16);
  assert.equal(clock.delay, 10);
  assert.equal(clock.offset, 700);
  for (const bad of [[10, 0, 5], [NaN, 1, 2], [0, Infinity, 1], [0, 'x', 1]]) assert.equal(clock.add(...bad), false, String(bad));
  assert.equal(createClock().offset, 0);
  assert.equal(createClock().delay, null);
});

test('codes are read leniently; colours only as plain hex', () => {
  for (const [typed, want] of [['#acde', 'ACDE'], [' ac de ', 'ACDE'], ['AC-DE', 'ACDE'], ['ACD', ''], ['ACDB', ''], ['', ''], [null, '']]) {
    assert.equal(readCode(typed), want, String(typed));
  }
  for (const [given, want] of [['#e23', '#e23'], ['#E0413A', '#E0413A'], ['red', '#000'], ['#e23;background:url(x)', '#000'], [undefined, '#000']]) {
    assert.equal(safeColor(given, '#000'), want, String(given));
  }
});
