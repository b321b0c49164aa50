// "Prueba de pantalla y sonido", before doors open: the broadcast shows its
// test card and the panel plays a short test through the effects bus and
// then the music bus, at the current volume, with a level meter. Esc or the
// same control ends it. Nothing of the game, or of its undo history, is
// touched: the card travels as a link message of its own.

export const CHECK_TITLE = 'Prueba de pantalla y sonido';

// The steps in turn: what plays and for how long.
export const CHECK_STEPS = Object.freeze([
  Object.freeze({ bus: 'sfx', label: 'Efectos', ms: 2400, cues: ['revelar', 'strike'] }),
  Object.freeze({ bus: 'music', label: 'Música', ms: 5000, cues: ['musica-tema'] }),
]);

// Peak of a block of samples in dBFS, -60 for silence; its share of the
// meter (0 at -60 dB, 1 at 0 dB).
export function peakDb(samples) {
  let peak = 0;
  for (let i = 0; i < samples.length; i++) peak = Math.max(peak, Math.abs(samples[i]));
  return peak > 0.001 ? Math.max(-60, 20 * Math.log10(peak)) : -60;
}
export const meterShare = (db) => Math.min(1, Math.max(0, (db + 60) / 60));

function make(doc, tag, cls, text) {
  const el = doc.createElement(tag);
  if (cls) el.className = cls;
  if (text !== undefined) el.textContent = text;
  return el;
}

// `Sound`: the panel's engine; `send(type, payload)`: the window link.
export function createSignalCheck(doc, { Sound, send }) {
  const win = doc.defaultView;
  let on = false;
  let timers = [];
  let frame = 0;
  let box = null;

  function build() {
    const veil = make(doc, 'div', 'veil');
    veil.id = 'checkDlg';
    veil.hidden = true;
    const dlg = make(doc, 'div', 'dlg small check-dlg');
    dlg.setAttribute('role', 'dialog');
    const title = make(doc, 'h2', '', CHECK_TITLE);
    const note = make(doc, 'p', 'note', 'El broadcast muestra la carta de ajuste: el cuadro de 1920×1080, los márgenes seguros del 5 % y el 10 %, barras de color y de grises y las letras del show.');
    const steps = make(doc, 'div', 'check-steps');
    const rows = CHECK_STEPS.map((s) => {
      const row = make(doc, 'div', 'check-step');
      row.dataset.bus = s.bus;
      row.append(make(doc, 'span', 'check-name', s.label), make(doc, 'span', 'check-state', 'en espera'));
      steps.append(row);
      return row;
    });
    const meter = make(doc, 'div', 'check-meter');
    const fill = make(doc, 'div', 'check-fill');
    meter.append(fill);
    const level = make(doc, 'div', 'check-level', '');
    const volume = make(doc, 'p', 'note check-volume', '');
    const btns = make(doc, 'div', 'dlg-btns');
    const again = make(doc, 'button', 'btn', 'Repetir sonido');
    const end = make(doc, 'button', 'btn blue', 'Terminar (Esc)');
    again.id = 'checkAgain';
    end.id = 'checkEnd';
    btns.append(again, end);
    dlg.append(title, note, steps, meter, level, volume, btns);
    veil.append(dlg);
    doc.body.append(veil);
    again.addEventListener('click', () => play());
    end.addEventListener('click', () => stop());
    return { veil, rows, fill, level, volume };
  }

  function clearTimers() {
    timers.forEach((t) => clearTimeout(t));
    timers = [];
  }

  function mark(i, text) {
    box.rows.forEach((row, k) => {
      row.classList.toggle('now', k === i);
      if (k === i) row.lastChild.textContent = text;
    });
  }

  // One pass: the effects, then the music, each on its own bus.
  function play() {
    clearTimers();
    if (Sound && !Sound.unlocked()) Sound.unlock();
    const vol = Sound ? Math.round(Number(Sound.get('volume')) * 100) : NaN;
    box.volume.textContent = Number.isFinite(vol) ? 'Volumen actual: ' + vol + ' %' : '';
    box.rows.forEach((row) => { row.lastChild.textContent = 'en espera'; row.classList.remove('now', 'done'); });
    let at = 0;
    CHECK_STEPS.forEach((step, i) => {
      timers.push(setTimeout(() => {
        mark(i, 'sonando…');
        step.cues.forEach((cue, k) => {
          timers.push(setTimeout(() => { if (on && Sound) Sound.preview(cue); }, k * 900));
        });
      }, at));
      at += step.ms;
      timers.push(setTimeout(() => {
        if (step.bus === 'music' && Sound) Sound.stopPreview();
        box.rows[i].classList.add('done');
        mark(-1, '');
        box.rows[i].lastChild.textContent = 'listo';
      }, at));
    });
  }

  function meterLoop() {
    const node = Sound && typeof Sound.meter === 'function' ? Sound.meter() : null;
    let db = -60;
    if (node) {
      const data = new Float32Array(node.fftSize);
      node.getFloatTimeDomainData(data);
      db = peakDb(data);
    }
    box.fill.style.width = (meterShare(db) * 100).toFixed(1) + '%';
    box.fill.classList.toggle('hot', db > -3);
    box.level.textContent = node ? (db <= -60 ? 'Nivel: silencio' : 'Nivel: ' + db.toFixed(0) + ' dB') : 'Nivel: sin medidor';
    frame = win.requestAnimationFrame(meterLoop);
  }

  function start() {
    if (on) return;
    if (!box) box = build();
    on = true;
    box.veil.hidden = false;
    doc.body.classList.add('checking');
    send('testcard', { on: true });
    play();
    meterLoop();
  }

  function stop() {
    if (!on) return;
    on = false;
    clearTimers();
    if (Sound) Sound.stopPreview();
    win.cancelAnimationFrame(frame);
    box.veil.hidden = true;
    doc.body.classList.remove('checking');
    send('testcard', { on: false });
  }

  // Esc ends it (the panel's keys are suspended behind its veil).
  win.addEventListener('keydown', (ev) => {
    if (!on || ev.key !== 'Escape') return;
    ev.preventDefault();
    ev.stopImmediatePropagation();
    stop();
  }, true);

  return Object.freeze({
    toggle: () => (on ? stop() : start()),
    active: () => on,
    // a broadcast that (re)starts during the check shows the card again
    hello: () => { if (on) send('testcard', { on: true }); },
  });
}
