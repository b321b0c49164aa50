// The panel's message box, shared by the dialogs. Every text goes in as text.
import { cutChars } from '../common.js';

const MESSAGE_MAX = 25000; // characters of one message shown

// One message at a time over everything but the help; "Aceptar", Enter or
// Escape close it. Resolves once it is closed.
let box = null;
export function messageBox(text) {
  const doc = document;
  if (!box) {
    const veil = doc.getElementById('msgDlg');
    const ok = doc.getElementById('msgOk');
    box = { veil, textEl: doc.getElementById('msgText'), ok, done: [] };
    const close = () => {
      if (veil.hidden) return;
      veil.hidden = true;
      box.done.splice(0).forEach((fn) => fn());
    };
    box.close = close;
    ok.addEventListener('click', (ev) => {
      ev.currentTarget.blur();
      close();
    });
    // after the panel's own keyboard, which leaves dialogs alone
    window.addEventListener('keydown', (ev) => {
      if (veil.hidden || ev.defaultPrevented) return;
      if (ev.code === 'Escape' || ev.code === 'Enter' || ev.code === 'NumpadEnter') {
        ev.preventDefault();
        ev.stopPropagation();
        if (!ev.repeat) close();
      }
    }, true);
  }
  box.textEl.textContent = cutChars(String(text), MESSAGE_MAX);
  box.veil.hidden = false;
  if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
  box.ok.focus();
  return new Promise((resolve) => box.done.push(resolve));
}
export const messageBoxOpen = () => !!box && !box.veil.hidden;
