'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { createLink } = require('../../games/zbl/broadcast/link.js');

// Fake carriers. Channels of one bus deliver to every other channel of the
// same name, synchronously. Windows deliver direct messages with `source` set
// to a handle of the sending window, as a browser's WindowProxy would be.
function makeBus() {
  const open = [];
  class FakeChannel {
    constructor(name) { this.name = name; this.onmessage = null; open.push(this); }
    postMessage(data) {
      const copy = structuredClone(data);
      for (const ch of open) if (ch !== this && ch.name === this.name && ch.onmessage) ch.onmessage({ data: copy });
    }
    close() { open.splice(open.indexOf(this), 1); }
  }
  return FakeChannel;
}

function makeWindow(name) {
  const listeners = [];
  const handles = new Map();
  const win = {
    name,
    closed: false,
    opener: null,
    addEventListener(type, fn) { if (type === 'message') listeners.push(fn); },
    removeEventListener(type, fn) { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); },
    // what `other` holds when it refers to this window
    handleFor(other) {
      if (!handles.has(other)) {
        handles.set(other, {
          get closed() { return win.closed; },
          postMessage(data) { win.deliver(data, other); },
        });
      }
      return handles.get(other);
    },
    deliver(data, fromWin) {
      const ev = { data: structuredClone(data), source: fromWin ? fromWin.handleFor(win) : null };
      for (const fn of listeners.slice()) fn(ev);
    },
  };
  return win;
}

function setup({ channel = true, opened = true } = {}) {
  const Channel = channel ? makeBus() : null;
  const panelWin = makeWindow('panel');
  const bcWin = makeWindow('broadcast');
  if (opened) bcWin.opener = panelWin.handleFor(bcWin);
  const got = { control: [], broadcast: [] };
  const panel = createLink('control', (m) => got.control.push(plain(m)), { window: panelWin, BroadcastChannel: Channel });
  const bc = createLink('broadcast', (m) => got.broadcast.push(plain(m)), { window: bcWin, BroadcastChannel: Channel });
  return { Channel, panelWin, bcWin, panel, bc, got };
}

test('a message sent by both carriers is handed over once, in the envelope of the game', () => {
  const { panel, bc, got, bcWin, panelWin } = setup();
  // The panel opened the broadcast itself: it is the peer, so both carriers carry.
  panel.setPeer(bcWin.handleFor(panelWin));
  panel.send('update', { state: { phase: 'SETUP' }, fx: null, reset: true, attract: false });
  assert.equal(got.broadcast.length, 1);
  const m = got.broadcast[0];
  assert.equal(m.app, 'zbl');
  assert.equal(m.from, 'control');
  assert.equal(m.type, 'update');
  assert.match(m.id, /^control\d+-0$/);
  assert.deepEqual(m.payload, { state: { phase: 'SETUP' }, fx: null, reset: true, attract: false });

  // The broadcast reaches its opener until it learns its peer; hello has no payload.
  bc.send('hello');
  assert.equal(got.control.length, 1);
  assert.equal(got.control[0].type, 'hello');
  assert.equal('payload' in got.control[0], false);
  assert.match(got.control[0].id, /^broadcast\d+-0$/);
  bc.send('ping');
  assert.match(got.control[1].id, /^broadcast\d+-1$/);
});

test('ids are forgotten after 200 further messages', () => {
  const win = makeWindow('panel');
  const other = makeWindow('broadcast');
  const got = [];
  createLink('control', (m) => got.push(m.id), { window: win, BroadcastChannel: null });
  const msg = (id) => ({ app: 'zbl', from: 'broadcast', id, type: 'ping' });
  win.deliver(msg('b-x'), other);
  win.deliver(msg('b-x'), other);
  assert.equal(got.length, 1);
  for (let i = 0; i < 199; i++) win.deliver(msg('b-' + i), other);
  win.deliver(msg('b-x'), other); // still among the last 200
  assert.equal(got.length, 200);
  win.deliver(msg('b-199'), other); // pushes "b-x" out
  win.deliver(msg('b-x'), other);
  assert.equal(got.length, 202);
  assert.equal(got[got.length - 1], 'b-x');
});

test('only well-formed messages of this game from the other role are accepted', () => {
  const win = makeWindow('broadcast');
  const stranger = makeWindow('stranger');
  const got = [];
  createLink('broadcast', (m) => got.push(m), { window: win, BroadcastChannel: null });
  const ok = { app: 'zbl', from: 'control', type: 'update', payload: { state: {}, fx: null, reset: false, attract: false } };
  const cases = [
    ['not a record', 'hola'],
    ['null', null],
    ['an array', [ok]],
    ['another app', { ...ok, app: 'otro' }],
    ['own role', { ...ok, from: 'broadcast' }],
    ['unknown role', { ...ok, from: 'pirata' }],
    ['no id', { ...ok, id: undefined }],
    ['numeric id', { ...ok, id: 7 }],
    ['no type', { ...ok, type: undefined }],
    ['payload not a record', { ...ok, type: 'brand', payload: 'x' }],
    ['update without payload', { app: 'zbl', from: 'control', type: 'update' }],
    ['update without state', { ...ok, payload: { fx: null, reset: true } }],
    ['update with a text state', { ...ok, payload: { state: 'SETUP' } }],
  ];
  cases.forEach(([, data], i) => {
    const m = data && typeof data === 'object' && !Array.isArray(data) && !('id' in data) ? { ...data, id: 'c-' + i } : data;
    win.deliver(m, stranger);
  });
  assert.deepEqual(got, [], 'none of: ' + cases.map((c) => c[0]).join(', '));
  win.deliver({ ...ok, id: 'c-ok' }, stranger);
  assert.equal(got.length, 1);
});

test('two windows of the same role do not listen to each other', () => {
  const Channel = makeBus();
  const got = [];
  const a = createLink('control', (m) => got.push(m), { window: makeWindow('a'), BroadcastChannel: Channel });
  createLink('control', (m) => got.push(m), { window: makeWindow('b'), BroadcastChannel: Channel });
  a.send('brand', {});
  assert.equal(got.length, 0);
});

test('the sender of a direct message becomes the peer', () => {
  const { panel, bc, got, panelWin, bcWin } = setup({ channel: false });
  assert.equal(panel.getPeer(), undefined);
  bc.send('hello'); // by the opener
  assert.equal(got.control.length, 1);
  assert.ok(panel.getPeer(), 'learned');
  panel.send('update', { state: { phase: 'PLAY' }, fx: null, reset: true, attract: false });
  assert.equal(got.broadcast.length, 1);
  // and the broadcast learned the panel in turn
  assert.equal(bc.getPeer(), panelWin.handleFor(bcWin));
});

test('a closed peer or a throwing carrier is skipped without failing', () => {
  class Broken { constructor() { this.onmessage = null; } postMessage() { throw new Error('DataCloneError'); } }
  const link = createLink('control', () => {}, { window: makeWindow('p'), BroadcastChannel: Broken });
  link.setPeer({ closed: true, postMessage() { throw new Error('must not be called'); } });
  assert.doesNotThrow(() => link.send('update', { state: {} }));
  link.setPeer({ closed: false, postMessage() { throw new Error('gone'); } });
  assert.doesNotThrow(() => link.send('update', { state: {} }));
  class NoChannel { constructor() { throw new Error('unsupported'); } }
  const bare = createLink('control', () => {}, { window: null, BroadcastChannel: NoChannel });
  assert.doesNotThrow(() => bare.send('ping'));
});

test('a broadcast opened by hand with no channel reaches nobody', () => {
  const { bc, got } = setup({ channel: false, opened: false });
  bc.send('hello');
  assert.equal(got.control.length, 0);
});
