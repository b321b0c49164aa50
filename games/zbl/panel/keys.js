import { PANEL_CONTROLS, fmKeyMap, panelKeyMap } from './controls.js';

const NOT_TYPING = ['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image'];

export function typingIn(doc) {
  const a = doc.activeElement;
  if (!a) return false;
  const tag = a.tagName;
  if (tag === 'SELECT' || tag === 'TEXTAREA') return true;
  if (tag === 'INPUT') return NOT_TYPING.indexOf((a.type || 'text').toLowerCase()) < 0;
  return !!a.isContentEditable;
}

// The settings, personalization and editor dialogs suspend the game keys;
// the help and the yes/no question are read before this.
export function dialogOpen(doc) {
  const veils = doc.querySelectorAll('.veil');
  for (const v of veils) {
    if (!v.hidden && v.id !== 'helpDlg' && v.id !== 'confirmDlg') return true;
  }
  return !!doc.querySelector('dialog[open]');
}

// The panel's keyboard, read before any other handler of the page; the
// bindings come from the controls table.
export function wirePanelKeys(win, doc, P, ui) {
  const map = panelKeyMap(PANEL_CONTROLS);
  const fmMap = fmKeyMap(PANEL_CONTROLS);
  const own = (m, name) => (Object.prototype.hasOwnProperty.call(m, name) ? m[name] : null);
  const undoKey = (ev, typing) => {
    const hit = (ev.ctrlKey || ev.metaKey) && !typing ? map.ctrl[ev.code] : null;
    if (!hit) return false;
    ev.preventDefault();
    if (!ev.repeat) hit.row.run(P);
    return true;
  };

  // Fast Money takes every key: its rows of the table first (the capture
  // box's own keys while it has the focus), then the view, which lets a
  // printable key through to start typing in the box; the rest is swallowed.
  function onFmKey(ev, typing, dialog) {
    const fm = P.fm || null;
    if (dialog) return;
    const inBox = !!fm && fm.boxFocused();
    // (Ctrl+Z undoes from the capture box too while it is empty)
    if (undoKey(ev, typing && !(inBox && fm.boxEmpty()))) return;
    const mods = ev.ctrlKey || ev.metaKey || ev.altKey;
    let hit = null;
    if (!mods) {
      if (inBox) hit = own(fmMap.box, (ev.shiftKey ? 'Shift+' : '') + ev.code);
      if (!hit) {
        const h = own(fmMap.plain, ev.code);
        if (h && (!typing || h.row.typing)) hit = h;
      }
    }
    if (hit && hit.row.boxEmpty && inBox && !fm.boxEmpty()) hit = null;
    if (hit && hit.row.when && !hit.row.when(P, hit.arg)) hit = null;
    if (hit) {
      ev.preventDefault();
      if (!ev.repeat || hit.row.repeat) hit.row.run(P, hit.arg);
      return;
    }
    // left to the field, or to the web view (Ctrl+− zooms)
    if (typing || mods) return;
    if (!ev.repeat && fm && typeof fm.onKey === 'function' && fm.onKey(ev) === false) return;
    ev.preventDefault();
  }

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
    const dialog = dialogOpen(doc);
    const typing = typingIn(doc) || dialog;
    const s = P.state();
    if (s.mode === 'fm' && s.fm) {
      onFmKey(ev, typing, dialog);
      return;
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
}
