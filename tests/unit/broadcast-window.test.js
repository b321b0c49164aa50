'use strict';
// The panel's side of the broadcast window: the key records the link brings
// and the line saying where the host put the broadcast.
const test = require('node:test');
const assert = require('node:assert/strict');

const load = () => import('../../games/zbl/panel/broadcastwin.js');

test('a forwarded key is replayed only from a well-formed record', async () => {
  const { keyInit } = await load();
  assert.deepEqual(keyInit({ key: 'x', code: 'KeyX', ctrlKey: true, shiftKey: 'yes' }), {
    key: 'x', code: 'KeyX', bubbles: true, cancelable: true,
    ctrlKey: true, shiftKey: false, altKey: false, metaKey: false, repeat: false,
  });
  for (const bad of [null, 'x', [], {}, { key: '', code: 'KeyX' }, { key: 5, code: 'Digit5' },
    { key: 'x' }, { key: 'x'.repeat(40), code: 'KeyX' }, { key: 'x', code: { a: 1 } }]) {
    assert.equal(keyInit(bad), null, JSON.stringify(bad));
  }
});

test('the panel says which screen the broadcast is on', async () => {
  const { screenText } = await load();
  const cases = [
    [{ monitor: 'HDMI-1', width: 1920, height: 1080, fullscreen: true, panelScreen: false }, 'Broadcast: HDMI-1 1920×1080 · pantalla completa'],
    [{ monitor: 'eDP-1', width: 1920, height: 1080, fullscreen: false, panelScreen: true }, 'Broadcast: en la pantalla del panel · en ventana'],
    [{ monitor: 'DP-2', fullscreen: false }, 'Broadcast: DP-2 · en ventana'],
    [{ fullscreen: true }, ''],
    [{ monitor: 'HDMI-1', fullscreen: true, closed: true }, ''],
    [null, ''],
    [{ monitor: ['x'] }, ''],
  ];
  for (const [where, text] of cases) assert.equal(screenText(where), text, JSON.stringify(where));
});
