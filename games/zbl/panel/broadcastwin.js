// The panel's side of the broadcast's window. Keys the operator pressed on
// the broadcast, which sends them over the window link, are played here as
// if pressed on the panel, once. A text
// field that has the focus takes a printable key or Backspace as typing,
// which a replayed key press would not do by itself.
import { isRecord } from '../common.js';

const FLAGS = ['ctrlKey', 'shiftKey', 'altKey', 'metaKey', 'repeat'];
const NOT_TYPING = ['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image'];

// The key record as the link carries it; null when it is not one.
export function keyInit(payload) {
  if (!isRecord(payload)) return null;
  const key = payload.key;
  const code = payload.code;
  if (typeof key !== 'string' || key === '' || key.length > 32) return null;
  if (typeof code !== 'string' || code.length > 32) return null;
  const init = { key, code, bubbles: true, cancelable: true };
  for (const f of FLAGS) init[f] = payload[f] === true;
  return init;
}

function textField(doc) {
  const a = doc.activeElement;
  if (!a || a.disabled || a.readOnly) return null;
  if (a.tagName === 'TEXTAREA') return a;
  if (a.tagName === 'INPUT' && NOT_TYPING.indexOf((a.type || 'text').toLowerCase()) < 0) return a;
  return null;
}

function type(field, init) {
  const printable = Array.from(init.key).length === 1;
  if (init.ctrlKey || init.altKey || init.metaKey || (!printable && init.key !== 'Backspace')) return;
  let start = field.selectionStart;
  let end = field.selectionEnd;
  if (start === null || end === null) { start = field.value.length; end = start; }
  if (init.key === 'Backspace') {
    if (start === end && start > 0) start -= 1;
    field.setRangeText('', start, end, 'end');
  } else {
    field.setRangeText(init.key, start, end, 'end');
  }
  field.dispatchEvent(new Event('input', { bubbles: true }));
}

// Replays a forwarded key on the panel's window and document.
export function replayKey(win, doc, payload) {
  const init = keyInit(payload);
  if (!init) return;
  const Key = win.KeyboardEvent;
  const target = doc.activeElement && doc.activeElement !== doc.body ? doc.activeElement : win;
  const ev = new Key('keydown', init);
  if (!target.dispatchEvent(ev)) return;
  const field = textField(doc);
  if (field) type(field, init);
  target.dispatchEvent(new Key('keyup', init));
}

// The header's notice while the panel's window does not have the keyboard
// (a window inside the panel, such as a dialog's frame, still counts as it).
export function watchKeyboard(win, doc) {
  const note = doc.getElementById('kbdAway');
  if (!note || typeof doc.hasFocus !== 'function') return;
  const check = () => { note.hidden = doc.hasFocus(); };
  win.addEventListener('focus', check);
  win.addEventListener('blur', () => setTimeout(check, 0));
  doc.addEventListener('visibilitychange', check);
  check();
}

// Where the host says the broadcast is: "Broadcast: HDMI-1 · pantalla
// completa"; empty when it does not say, or the window has closed.
export function screenText(where) {
  if (!isRecord(where) || where.closed === true || typeof where.monitor !== 'string' || where.monitor === '') return '';
  const size = Number.isInteger(where.width) && Number.isInteger(where.height) ? ' ' + where.width + '×' + where.height : '';
  const place = where.panelScreen === true ? 'en la pantalla del panel' : where.monitor + size;
  return 'Broadcast: ' + place + (where.fullscreen === true ? ' · pantalla completa' : ' · en ventana');
}

export function showScreen(doc, where) {
  const box = doc.getElementById('bcScreen');
  if (!box) return;
  const text = screenText(where);
  box.textContent = text;
  box.hidden = text === '';
  box.classList.toggle('away', isRecord(where) && where.away === true);
  const send = doc.getElementById('btnProjector');
  if (send) send.hidden = !(isRecord(where) && where.offer === true);
}
