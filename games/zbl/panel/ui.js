import { PANEL_CONTROLS, helpParts } from './controls.js';

const TOAST_MS = 2800;

// The panel's notice, its yes/no confirmation and the keyboard help.
export function createPanelUi(doc) {
  const toastEl = doc.getElementById('toast');
  let toastTimer = null;
  const confirmDlg = doc.getElementById('confirmDlg');
  const confirmText = doc.getElementById('confirmText');
  const confirmYes = doc.getElementById('confirmYes');
  const confirmNo = doc.getElementById('confirmNo');
  const helpDlg = doc.getElementById('helpDlg');
  let pending = null; // resolver of the open confirmation

  function toast(text) {
    toastEl.textContent = String(text);
    // restart the entrance even when a notice is already up
    toastEl.classList.remove('show');
    void toastEl.offsetWidth;
    toastEl.classList.add('show');
    if (toastTimer) clearTimeout(toastTimer);
    toastTimer = setTimeout(function () {
      toastTimer = null;
      toastEl.classList.remove('show');
    }, TOAST_MS);
  }

  function answer(yes) {
    if (!pending) return;
    const resolve = pending;
    pending = null;
    confirmDlg.hidden = true;
    resolve(yes);
  }

  function confirm(text) {
    // one question at a time: a second one while the first is up is declined
    if (pending) return Promise.resolve(false);
    confirmText.textContent = String(text);
    confirmDlg.hidden = false;
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
    return new Promise(function (resolve) { pending = resolve; });
  }

  confirmYes.addEventListener('click', function () { answer(true); });
  confirmNo.addEventListener('click', function () { answer(false); });

  const help = {
    isOpen: function () { return !helpDlg.hidden; },
    open: function () { helpDlg.hidden = false; },
    close: function () { helpDlg.hidden = true; },
    toggle: function () { helpDlg.hidden = !helpDlg.hidden; },
  };
  doc.getElementById('helpClose').addEventListener('click', function (ev) {
    help.close();
    ev.currentTarget.blur();
  });

  // The help's table: one line per control that has one, in table order.
  function cell(tag, text) {
    const c = doc.createElement(tag);
    helpParts(text).forEach((part) => {
      if (typeof part === 'string') {
        c.appendChild(doc.createTextNode(part));
        return;
      }
      const k = doc.createElement('kbd');
      k.textContent = part.key;
      c.appendChild(k);
    });
    return c;
  }
  const keys = doc.getElementById('helpKeys');
  PANEL_CONTROLS.forEach((row) => {
    if (!row.help && !row.section) return;
    const tr = doc.createElement('tr');
    if (row.section) {
      const th = cell('th', row.section);
      th.colSpan = 2;
      tr.appendChild(th);
    } else {
      tr.appendChild(cell('td', row.help[0]));
      tr.appendChild(cell('td', row.help[1]));
    }
    keys.appendChild(tr);
  });

  return {
    toast: toast,
    confirm: confirm,
    confirmOpen: function () { return !!pending; },
    // Enter answers yes, Escape no; the confirmation takes every other key.
    confirmKey: function (ev) {
      if (ev.code === 'Enter' || ev.code === 'NumpadEnter') answer(true);
      else if (ev.code === 'Escape') answer(false);
    },
    help: help,
  };
}
