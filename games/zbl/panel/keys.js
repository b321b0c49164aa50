(function (ZB) {
  'use strict';

  const NOT_TYPING = ['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image'];

  function typingIn(doc) {
    const a = doc.activeElement;
    if (!a) return false;
    const tag = a.tagName;
    if (tag === 'SELECT' || tag === 'TEXTAREA') return true;
    if (tag === 'INPUT') return NOT_TYPING.indexOf((a.type || 'text').toLowerCase()) < 0;
    return !!a.isContentEditable;
  }

  // The settings, personalization and editor dialogs suspend the game keys;
  // the help and the yes/no question are read before this.
  function dialogOpen(doc) {
    const veils = doc.querySelectorAll('.veil');
    for (const v of veils) {
      if (!v.hidden && v.id !== 'helpDlg' && v.id !== 'confirmDlg') return true;
    }
    return !!doc.querySelector('dialog[open]');
  }

  // The panel's keyboard, read before any other handler of the page; the
  // bindings come from the controls table.
  ZB.wirePanelKeys = function wirePanelKeys(win, doc, P, ui) {
    const map = ZB.panelKeyMap(ZB.PANEL_CONTROLS);
    const undoKey = (ev, typing) => {
      const hit = (ev.ctrlKey || ev.metaKey) && !typing ? map.ctrl[ev.code] : null;
      if (!hit) return false;
      ev.preventDefault();
      if (!ev.repeat) hit.row.run(P);
      return true;
    };

    function onKey(ev) {
      const code = ev.code;
      const hit = Object.prototype.hasOwnProperty.call(map.plain, code) ? map.plain[code] : null;
      // F1 works everywhere, over a yes/no question too
      if (hit && hit.row.anywhere) {
        ev.preventDefault();
        if (!ev.repeat) hit.row.run(P, hit.arg);
        return;
      }
      // while the help is up no key acts behind it; Escape closes it
      if (ui.help.isOpen()) {
        if (code === 'Escape') {
          ev.preventDefault();
          ui.help.close();
        }
        return;
      }
      // a yes/no question takes the keyboard: Enter is yes, Escape no
      if (ui.confirmOpen()) {
        if (code === 'Enter' || code === 'NumpadEnter' || code === 'Escape') ev.preventDefault();
        if (!ev.repeat) ui.confirmKey(ev);
        return;
      }
      const typing = typingIn(doc) || dialogOpen(doc);
      if (P.state().mode === 'fm') {
        if (undoKey(ev, typing)) return;
        const fm = ZB.FmPanel;
        // the Fast Money view takes what it does not pass on (it returns false)
        if (!fm || typeof fm.onKey !== 'function' || fm.onKey(ev) !== false) return;
      }
      if (code === 'Escape' || typing) return;
      if (undoKey(ev, false)) return;
      if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
      if (!hit) return;
      ev.preventDefault();
      if (ev.repeat) return;
      hit.row.run(P, hit.arg);
    }
    win.addEventListener('keydown', onKey, true);
  };
})(globalThis.ZB = globalThis.ZB || {});
