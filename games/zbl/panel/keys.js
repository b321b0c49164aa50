(function (ZB) {
  'use strict';

  // Keys by physical position (KeyboardEvent.code), so the key where a US
  // layout has A performs A whatever the layout prints on it.
  var GAME_KEYS = {
    KeyA: function (P) { P.act('play', 'A'); },
    KeyB: function (P) { P.act('play', 'B'); },
    KeyX: function (P) { P.strike(); },
    KeyD: function (P) { P.act('dupe'); },
    KeyE: function (P) { P.act('especificar'); },
    KeyT: function (P) { P.act('time'); },
    KeyQ: function (P) { P.act('toggleQuestion'); },
    KeyM: function (P) { P.act('animate'); },
    KeyW: function (P) { P.act('setWaiting', !P.state().waiting); },
    Enter: function (P) { P.mainAction(); },
    NumpadEnter: function (P) { P.mainAction(); },
    Backspace: function (P) { P.undo(); },
    Digit0: function (P) { P.act('strike0'); },
    Numpad0: function (P) { P.act('strike0'); },
  };
  for (var n = 1; n <= 9; n++) {
    (function (k) {
      // 9 is a position like any other: the rules find no answer there
      GAME_KEYS['Digit' + k] = function (P) { P.act('reveal', k); };
      GAME_KEYS['Numpad' + k] = function (P) { P.act('reveal', k); };
    })(n);
  }

  function typingIn(doc) {
    var a = doc.activeElement;
    if (!a) return false;
    var tag = a.tagName;
    if (tag === 'SELECT' || tag === 'TEXTAREA') return true;
    if (tag === 'INPUT') {
      var t = (a.type || 'text').toLowerCase();
      return ['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image'].indexOf(t) < 0;
    }
    return !!a.isContentEditable;
  }

  // The settings, personalization and editor dialogs suspend the game keys;
  // the help does not (Escape closes it), and the yes/no question has its own.
  function dialogOpen(doc) {
    var veils = doc.querySelectorAll('.veil');
    for (var i = 0; i < veils.length; i++) {
      var v = veils[i];
      if (!v.hidden && v.id !== 'helpDlg' && v.id !== 'confirmDlg') return true;
    }
    return !!doc.querySelector('dialog[open]');
  }

  ZB.wirePanelKeys = function (win, doc, P, ui) {
    function onKey(ev) {
      var code = ev.code;
      // a yes/no question takes the keyboard: Enter is yes, Escape no
      if (ui.confirmOpen()) {
        if (code === 'Enter' || code === 'NumpadEnter' || code === 'Escape' || code === 'F1') ev.preventDefault();
        if (!ev.repeat) ui.confirmKey(ev);
        return;
      }
      if (code === 'F1') {
        ev.preventDefault();
        if (!ev.repeat) ui.help.toggle();
        return;
      }
      if (code === 'Escape' && ui.help.isOpen()) ui.help.close();
      var typing = typingIn(doc) || dialogOpen(doc);
      var ctrl = ev.ctrlKey || ev.metaKey;
      if (P.state().mode === 'fm') {
        if (ctrl && code === 'KeyZ' && !typing) {
          ev.preventDefault();
          if (!ev.repeat) P.undo();
          return;
        }
        var fm = ZB.FmPanel;
        // the Fast Money view takes what it does not pass on (it returns false)
        if (!fm || typeof fm.onKey !== 'function' || fm.onKey(ev) !== false) return;
      }
      if (code === 'Escape') return;
      if (typing) return;
      if (ctrl && code === 'KeyZ') {
        ev.preventDefault();
        if (!ev.repeat) P.undo();
        return;
      }
      if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
      var fn = Object.prototype.hasOwnProperty.call(GAME_KEYS, code) ? GAME_KEYS[code] : null;
      if (!fn) return;
      ev.preventDefault();
      if (ev.repeat) return;
      fn(P);
    }
    win.addEventListener('keydown', onKey, true);
  };
})(globalThis.ZB = globalThis.ZB || {});
