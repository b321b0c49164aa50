// The settings dialog's capture of a buzzer's key or gamepad button: the
// next key pressed (its KeyboardEvent.code) or the next gamepad button that
// goes down (its index) fills the field beside the button. A key the panel
// already uses is taken with a warning.
import { keyCodeOf } from '../banks/settings.js';
import { panelKeyUse } from './mandos.js';

const PAD_WAIT_MS = 10000;
export const KEY_IN_USE = 'Esa tecla ya la usa el panel';

// `root`: the dialog; `note`: where the capture speaks.
export function wireCapture(doc, root, note) {
  const win = doc.defaultView;
  let cancel = null;

  function say(text) {
    note.textContent = text;
  }

  function end() {
    if (cancel) cancel();
    cancel = null;
  }

  function captureKey(input, btn) {
    say('Pulsa la tecla del pulsador… (Esc: cancelar)');
    btn.classList.add('gold');
    const onKey = (ev) => {
      ev.preventDefault();
      ev.stopImmediatePropagation();
      if (ev.repeat) return;
      if (ev.code === 'Escape') {
        end();
        say('');
        return;
      }
      const code = keyCodeOf(ev.code);
      end();
      if (!code) {
        say('Esa tecla no se puede usar para un pulsador');
        return;
      }
      input.value = code;
      say(panelKeyUse(code) ? KEY_IN_USE : 'Tecla ' + code + ': se guarda al pulsar Guardar');
    };
    win.addEventListener('keydown', onKey, true);
    cancel = () => {
      win.removeEventListener('keydown', onKey, true);
      btn.classList.remove('gold');
    };
  }

  function capturePad(input, btn) {
    if (typeof win.navigator.getGamepads !== 'function') {
      say('Este navegador no lee mandos de juego');
      return;
    }
    say('Pulsa el botón del mando de juego…');
    btn.classList.add('gold');
    const before = new Map();
    const started = win.performance.now();
    let frame = 0;
    const look = () => {
      const pads = Array.from(win.navigator.getGamepads() || []).filter(Boolean);
      for (const pad of pads) {
        for (let b = 0; b < pad.buttons.length; b++) {
          const key = pad.index + ':' + b;
          const down = !!pad.buttons[b].pressed;
          // a button already held when the capture began must be let go first
          if (down && before.get(key) === false) {
            end();
            input.value = String(b);
            say('Botón ' + b + ': se guarda al pulsar Guardar');
            return;
          }
          before.set(key, down);
        }
      }
      if (win.performance.now() - started > PAD_WAIT_MS) {
        end();
        say('No se pulsó ningún botón de mando');
        return;
      }
      frame = win.requestAnimationFrame(look);
    };
    frame = win.requestAnimationFrame(look);
    cancel = () => {
      win.cancelAnimationFrame(frame);
      btn.classList.remove('gold');
    };
  }

  root.querySelectorAll('button[data-capture]').forEach((btn) => {
    btn.addEventListener('click', () => {
      btn.blur();
      end();
      const input = doc.getElementById(btn.dataset.for);
      if (btn.dataset.capture === 'pad') capturePad(input, btn);
      else captureKey(input, btn);
    });
  });
  root.querySelectorAll('button[data-clear]').forEach((btn) => {
    btn.addEventListener('click', () => {
      btn.blur();
      end();
      doc.getElementById(btn.dataset.clear).value = '';
      say('');
    });
  });

  return {
    // the dialog opens or closes: no capture goes on behind it
    reset() {
      end();
      say('');
    },
  };
}
