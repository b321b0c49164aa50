import { soundReplacedNote } from '../audio/sources.js';

// The audio card and the header's sound hint, drawn from the engine's
// options; the card's buttons run through the controls table.
export function createAudioCard(doc, P) {
  const $ = (id) => doc.getElementById(id);
  const sfx = $('btnSfx');
  const music = $('btnMusic');
  const volume = $('volume');
  const volumeTxt = $('volumeTxt');
  const hint = $('soundHint');
  const mode = $('musicMode');
  const replacedNote = $('replacedNote');

  const percent = () => {
    const v = P.Sound && typeof P.Sound.get === 'function' ? P.Sound.get('volume') : undefined;
    return Math.round((typeof v === 'number' ? v : 0.8) * 100);
  };

  function switchButton(btn, label, on) {
    const text = label + (on ? ' ON' : ' OFF');
    if (btn.textContent !== text) btn.textContent = text;
    btn.classList.toggle('off', !on);
  }

  function render() {
    const S = P.Sound;
    const get = (k) => (S && typeof S.get === 'function' ? S.get(k) : undefined);
    switchButton(sfx, 'EFECTOS', get('sfx') !== false);
    switchButton(music, 'MÚSICA', get('music') !== false);
    const pct = percent();
    if (doc.activeElement !== volume) volume.value = String(pct);
    volumeTxt.textContent = pct + '%';
    hint.hidden = !S || (typeof S.unlocked === 'function' && !!S.unlocked());
    if (mode && doc.activeElement !== mode && typeof P.musicMode === 'function') mode.value = P.musicMode();
    if (replacedNote && S && typeof S.replaced === 'function') {
      const text = soundReplacedNote(S.replaced(), S.uploadedCount(), typeof S.tooLarge === 'function' ? S.tooLarge() : []);
      if (replacedNote.textContent !== text) replacedNote.textContent = text;
      replacedNote.hidden = !text;
    }
  }

  volume.addEventListener('input', () => {
    P.setVolume(Number(volume.value) / 100);
    volumeTxt.textContent = Math.round(Number(volume.value)) + '%';
  });
  volume.addEventListener('change', () => volume.blur());
  // the choice plays at once; the focus goes back to the panel's keys
  if (mode) {
    mode.addEventListener('change', () => {
      P.setMusicMode(mode.value);
      mode.blur();
    });
  }

  return { render };
}
