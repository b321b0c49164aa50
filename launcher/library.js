// Game library: catalogue cards, opening a game through the host, version,
// footer and the notice that the support, news and update scripts reuse.
(function (VL) {
  'use strict';

  // VL.GAMES comes from catalogue.js, loaded before this file.

  VL.TOOLS = [
    {
      id: 'ruidera',
      name: 'Ruidera',
      desc: 'Tu panel de sonidos para shows y eventos: efectos listos para usar y los tuyos propios, a un clic.',
      cover: 'img/covers/ruidera.svg',
    },
  ];

  // Filled once the bridge answers the version query; empty in a browser.
  VL.version = '';

  const TOAST_MS = 3000;
  const REENABLE_MS = 1200;
  let toastTimer = 0;

  VL.toast = function (text) {
    const el = document.getElementById('toast');
    if (!el) return;
    el.textContent = text;
    el.classList.add('show');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(() => el.classList.remove('show'), TOAST_MS);
  };

  function make(tag, cls, text) {
    const el = document.createElement(tag);
    if (cls) el.className = cls;
    if (text !== undefined) el.textContent = text;
    return el;
  }

  // kind: 'game' or 'tool'. Every catalogue text goes in through textContent.
  VL.cardFor = function (entry, kind) {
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
  };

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
      .then(() => VL.toast('Abriendo el panel de control…'), (err) => VL.toast(errorText(err)))
      .then(() => setTimeout(() => { btn.disabled = false; }, REENABLE_MS));
  }

  function showVersion() {
    const bridge = window.velmora;
    if (!bridge || typeof bridge.version !== 'function') return;
    Promise.resolve(bridge.version()).then((v) => {
      VL.version = String(v);
      // The " · v" part only once there is a version to follow it.
      const lead = document.getElementById('libVerLead');
      const el = document.getElementById('libVer');
      if (lead) lead.textContent = VL.version ? ' · v' : '';
      if (el) el.textContent = VL.version;
    }, () => {});
  }

  // The dialogs' scripts define VL.openNews / VL.openSupport when loaded.
  function wireFooter() {
    const links = { lnkNews: 'openNews', lnkSupport: 'openSupport' };
    for (const [elId, fn] of Object.entries(links)) {
      const a = document.getElementById(elId);
      if (!a) continue;
      a.addEventListener('click', (ev) => {
        ev.preventDefault();
        if (typeof VL[fn] === 'function') VL[fn]();
      });
    }
  }

  // The host loads the page again when its web process dies; say so.
  function noticeRecovery() {
    const bridge = window.velmora;
    if (!bridge || typeof bridge.listen !== 'function') return;
    bridge.listen('view-recovered', () => VL.toast('La biblioteca se recuperó tras un fallo'));
  }

  VL.startLibrary = function () {
    const games = document.getElementById('gameGrid');
    const tools = document.getElementById('toolGrid');
    for (const g of VL.GAMES) games.appendChild(VL.cardFor(g, 'game'));
    for (const t of VL.TOOLS) tools.appendChild(VL.cardFor(t, 'tool'));
    wireFooter();
    showVersion();
    noticeRecovery();
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', VL.startLibrary, { once: true });
  } else {
    VL.startLibrary();
  }
})(globalThis.VL = globalThis.VL || {});
