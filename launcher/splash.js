// Splash: a short start sequence with the update check, then hand over to
// the library window (or, in a plain browser, navigate to it).
import { Notes } from './notes.js';

const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function setStep(status, percent) {
  document.getElementById('spStatus').textContent = status;
  if (percent !== undefined) document.getElementById('spFill').style.width = percent + '%';
}

// Any failure of the check (offline, no updater) means "no update"; so does
// a check still running CHECK_LIMIT_MS after it began, so that a server that
// trickles cannot keep the splash on top of the library.
export const CHECK_LIMIT_MS = 8000;
function checkUpdate(bridge) {
  if (!bridge) return Promise.resolve(null);
  const asked = new Promise((resolve) => resolve(bridge.invoke('update_check', {})))
    .then((info) => info || null, () => null);
  return Promise.race([asked, wait(CHECK_LIMIT_MS).then(() => null)]);
}

// The sequence begins once the splash is on screen, so that it is always
// seen (a native view may start drawing seconds after its window shows);
// a view that never reports it goes on after PAINT_LIMIT_MS.
const PAINT_LIMIT_MS = 10000;
function painted(bridge) {
  const w = bridge && bridge.window;
  if (!w || typeof w.painted !== 'function') return Promise.resolve();
  const shown = new Promise((resolve) => resolve(w.painted())).catch(() => {});
  return Promise.race([shown, wait(PAINT_LIMIT_MS)]);
}

const ERROR_HOLD_MS = 3500;
const MB = 1048576;
const size = (bytes) => (bytes / MB).toFixed(1) + ' MB';

function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

// The status line while the installer downloads.
export function progressStatus(p) {
  const got = Number(p && p.bajado) || 0;
  const total = p && typeof p.total === 'number' && p.total > 0 ? p.total : null;
  const text = 'Descargando actualización… ' + size(got) + (total ? ' de ' + size(total) : '');
  return { text, percent: total ? Math.min(100, (got / total) * 100) : null };
}

function fillOffer(info) {
  document.getElementById('spOfferTitle').textContent =
    'Nueva versión ' + info.version + ' disponible (tienes la ' + info.actual + ')';
  const notes = document.getElementById('spOfferNotes');
  const shown = Notes.offer(info.notas);
  // The reader escapes every text it places.
  if (shown.html) notes.innerHTML = shown.html;
  else notes.textContent = shown.text;
}

function compact(on) {
  document.body.classList.toggle('compact', on);
  document.getElementById('spOffer').hidden = !on;
}

// Settles when the user postpones, or 3500 ms after a failed installation;
// a successful one restarts the program, so it never settles then.
function install(bridge, resolve) {
  const fill = document.getElementById('spFill');
  fill.classList.add('quick');
  setStep('Descargando actualización…', 0);
  const unlisten = typeof bridge.listen === 'function'
    ? bridge.listen('update-progress', (p) => {
      const step = progressStatus(p);
      setStep(step.text, step.percent === null ? undefined : step.percent);
    })
    : () => {};
  new Promise((ok) => ok(bridge.invoke('update_install', {}))).then(() => {
    setStep('Instalando… el launcher se abrirá de nuevo.');
  }, (err) => {
    if (typeof unlisten === 'function') unlisten();
    setStep(errorText(err) + ' · Continuando con la versión actual…');
    setTimeout(() => {
      fill.classList.remove('quick');
      resolve();
    }, ERROR_HOLD_MS);
  });
}

function offerUpdate(info) {
  const bridge = window.velmora;
  fillOffer(info);
  compact(true);
  setStep('');
  return new Promise((resolve) => {
    const later = document.getElementById('spLater');
    const now = document.getElementById('spNow');
    const done = () => {
      later.onclick = null;
      now.onclick = null;
      compact(false);
    };
    later.onclick = () => { done(); resolve(); };
    now.onclick = () => { done(); install(bridge, resolve); };
  });
}

export async function runSplash() {
  const bridge = window.velmora;
  if (bridge && typeof bridge.version === 'function') {
    Promise.resolve(bridge.version()).then((v) => {
      document.getElementById('spVer').textContent = String(v);
    }, () => {});
  }

  await painted(bridge);
  setStep('Cargando biblioteca…', 30);
  await wait(800);

  setStep('Buscando actualizaciones…', 80);
  const [info] = await Promise.all([checkUpdate(bridge), wait(500)]);

  // a test may stand in for the offer (velmoraTest.offerUpdate, set before the page loads)
  const offer = globalThis.velmoraTest && typeof globalThis.velmoraTest.offerUpdate === 'function'
    ? globalThis.velmoraTest.offerUpdate : offerUpdate;
  // One this user cannot install (a program of the system's package
  // manager) is only told about by the library's banner.
  if (info && info.instalable !== false) await offer(info);

  setStep('Listo', 100);
  await wait(700);

  if (bridge) {
    new Promise((resolve) => resolve(bridge.invoke('finish_splash', {}))).catch(() => {});
  } else {
    location.href = 'index.html';
  }
}

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', runSplash, { once: true });
} else {
  runSplash();
}
