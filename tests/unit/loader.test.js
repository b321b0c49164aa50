'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { loadPage, memoryStorage } = require('./helpers/load');

test('loader runs only the pure scripts, in page order, with a localStorage and no DOM', () => {
  const store = memoryStorage();
  const { ZB } = loadPage('tests/fixtures/loader/page.html', { localStorage: store });
  assert.deepEqual([...ZB.order], ['one', 'two']);
  assert.equal(ZB.hasDom, false);
  ZB.save('7');
  assert.equal(store.getItem('zbl.x'), '7');
});

test('each load gets its own namespace', () => {
  const a = loadPage('tests/fixtures/loader/page.html').ZB;
  const b = loadPage('tests/fixtures/loader/page.html').ZB;
  a.order.push('extra');
  assert.equal(b.order.length, 2);
});

test('a store that refuses writes throws like a full browser store', () => {
  const store = memoryStorage({}, { failWrites: true });
  assert.throws(() => store.setItem('k', 'v'));
});

test('the game page loads in Node', () => {
  const { ZB } = loadPage();
  assert.equal(typeof ZB, 'object');
});
