// Game library: catalogue cards, opening a game through the host, version,
// footer and the notice that the support, news and update scripts reuse.
import { GAMES } from './catalogue.js';
import { Support, openSupport } from './support.js';
import { newsAtStart, openNews, startNews } from './news.js';

export const TOOLS = [
  {
    id: 'ruidera',
    name: 'Ruidera',
    desc: 'Tu panel de sonidos para shows y eventos: efectos listos para usar y los tuyos propios, a un clic.',
    cover: 'img/covers/ruidera.svg',
  },
];

// Filled once the bridge answers the version query; empty in a browser.
export let version = '';

const TOAST_MS = 3000;
const REENABLE_MS = 1200;
let toastTimer = 0;

export function toast(text) {
  const el = document.getElementById('toast');
  if (!el) return;
  el.textContent = text;
  el.classList.add('show');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => el.classList.remove('show'), TOAST_MS);
}

function make(tag, cls, text) {
  const el = document.createElement(tag);
  if (cls) el.className = cls;
  if (text !== undefined) el.textContent = text;
  return el;
}

// kind: 'game' or 'tool'. Every catalogue text goes in through textContent.
export function cardFor(entry, kind) {
  const open = kind === 'game' && entry.included === true;
  const card = make('article', 'card');
  card.dataset.id = entry.id;
  if (!open) card.classList.add('locked');
  if (kind === 'tool') card.classList.add('soon');

  const art = make('div', 'art');
  if (entry.cover) {
    const img = make('img');
    img.src = entry.cover;
    img.alt = entry.name;
    art.appendChild(img);
  } else {
    art.classList.add('plain');
    if (entry.color) art.style.setProperty('--art-color', entry.color);
    art.appendChild(make('span', 'art-name', entry.name));
  }
  card.appendChild(art);

  const info = make('div', 'info');
  info.appendChild(make('span', 'tag', open ? 'Disponible' : 'Próximamente'));
  info.appendChild(make('h3', 'name', entry.name));
  info.appendChild(make('p', 'desc', entry.desc));
  const btn = make('button', 'play', open ? '▶ JUGAR' : '🔒 PRÓXIMAMENTE');
  btn.type = 'button';
  btn.disabled = !open;
  if (open) btn.addEventListener('click', () => openGame(entry.id, btn));
  info.appendChild(btn);
  card.appendChild(info);
  return card;
}

function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

function openGame(id, btn) {
  const bridge = window.velmora;
  if (!bridge) {
    location.href = 'games/' + id + '/control.html';
    return;
  }
  // Stays disabled a moment after the answer so a double click opens once.
  btn.disabled = true;
  new Promise((resolve) => resolve(bridge.invoke('open_game', { id })))
    .then(() => toast('Abriendo el panel de control…'), (err) => toast(errorText(err)))
    .then(() => setTimeout(() => { btn.disabled = false; }, REENABLE_MS));
}

function showVersion() {
  const bridge = window.velmora;
  if (!bridge || typeof bridge.version !== 'function') return;
  Promise.resolve(bridge.version()).then((v) => {
    version = String(v);
    // The " · v" part only once there is a version to follow it.
    const lead = document.getElementById('libVerLead');
    const el = document.getElementById('libVer');
    if (lead) lead.textContent = version ? ' · v' : '';
    if (el) el.textContent = version;
    newsAtStart(version);
  }, () => {});
}

// Banner for an update postponed on the splash, or for one that only the
// system's package manager can install (no button: nothing is downloaded).
function offerPending(info) {
  const banner = document.getElementById('updBanner');
  banner.textContent = '';
  if (info.instalable === false) {
    banner.append(make('span', 'upd-text', 'Hay una versión nueva (' + info.version +
      '). Actualízala con el gestor de paquetes de tu sistema.'));
    banner.hidden = false;
    return;
  }
  const text = make('span', 'upd-text', 'Hay una versión nueva del launcher: ' + info.version +
    ' (tienes la ' + info.actual + '). Se reinicia y cierra los juegos abiertos.');
  const btn = make('button', 'upd-now', 'Actualizar ahora');
  btn.type = 'button';
  btn.addEventListener('click', () => install(btn));
  banner.append(text, btn);
  banner.hidden = false;
}

function install(btn) {
  const bridge = window.velmora;
  btn.disabled = true;
  const unlisten = bridge.listen('update-progress', (p) => {
    const got = Number(p && p.bajado) || 0;
    const total = p && typeof p.total === 'number' && p.total > 0 ? p.total : null;
    btn.textContent = total ? 'Descargando… ' + Math.min(100, Math.round((got / total) * 100)) + '%' : 'Descargando…';
  });
  new Promise((resolve) => resolve(bridge.invoke('update_install', {}))).catch((err) => {
    if (typeof unlisten === 'function') unlisten();
    btn.disabled = false;
    btn.textContent = 'Reintentar';
    toast(errorText(err));
  });
}

// The page loads hidden behind the splash; the pending update is asked
// once the library is on screen, i.e. after the splash has finished. Should
// a view report itself visible too early, the first focus (finish_splash
// focuses the library) asks once more.
function askPending() {
  const bridge = window.velmora;
  if (!bridge || typeof bridge.listen !== 'function') return;
  let asked = 0;
  const ask = () => {
    asked++;
    return new Promise((resolve) => resolve(bridge.invoke('update_pending', {})))
      .then((info) => {
        if (info && typeof info === 'object' && info.version) {
          offerPending(info);
          return true;
        }
        return false;
      }, () => false);
  };
  const onFocus = () => {
    window.removeEventListener('focus', onFocus);
    if (asked < 2 && document.getElementById('updBanner').hidden) ask();
  };
  const first = () => ask().then((shown) => { if (!shown) window.addEventListener('focus', onFocus); });
  if (document.visibilityState !== 'hidden') {
    first();
    return;
  }
  const onVisible = () => {
    if (document.visibilityState === 'hidden') return;
    document.removeEventListener('visibilitychange', onVisible);
    first();
  };
  document.addEventListener('visibilitychange', onVisible);
}

function wireDialogKeys() {
  document.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Escape') return;
    for (const id of ['supportDlg', 'newsDlg']) {
      const dlg = document.getElementById(id);
      if (dlg && !dlg.hidden) {
        dlg.hidden = true;
        ev.preventDefault();
        return;
      }
    }
  });
}

function wireFooter() {
  const links = { lnkNews: () => openNews(), lnkSupport: openSupport };
  for (const [elId, open] of Object.entries(links)) {
    const a = document.getElementById(elId);
    if (!a) continue;
    a.addEventListener('click', (ev) => {
      ev.preventDefault();
      open();
    });
  }
}

// The host loads the page again when its web process dies; say so.
function noticeRecovery() {
  const bridge = window.velmora;
  if (!bridge || typeof bridge.listen !== 'function') return;
  bridge.listen('view-recovered', () => toast('La biblioteca se recuperó tras un fallo'));
}

export function startLibrary() {
  const games = document.getElementById('gameGrid');
  const tools = document.getElementById('toolGrid');
  for (const g of GAMES) games.appendChild(cardFor(g, 'game'));
  for (const t of TOOLS) tools.appendChild(cardFor(t, 'tool'));
  wireFooter();
  startNews();
  Support.init(() => version, toast);
  wireDialogKeys();
  showVersion();
  noticeRecovery();
  askPending();
}

if (document.readyState === 'loading') {
  document.addEventListener('DOMContentLoaded', startLibrary, { once: true });
} else {
  startLibrary();
}

// The test handle: what browser and native tests read or drive on this page.
globalThis.velmoraTest = Object.freeze({ toast, cardFor, version: () => version });
