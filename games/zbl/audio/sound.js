// The panel's one engine, alive as long as the window. It makes its audio
// context on the first unlock; the options are read now, so the audio card
// shows them before any sound can play.
(function (ZB) {
  'use strict';

  ZB.Sound = ZB.createSound();
})(globalThis.ZB = globalThis.ZB || {});
