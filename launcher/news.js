// News dialog: the release notes on request (footer link "Novedades") and by
// itself at the first start of a new version.
(function (VL) {
  'use strict';

  const SEEN_KEY = 'velm.versionVista';

  function dialog() { return document.getElementById('newsDlg'); }

  // mode: 'all', 'current' or 'since' (versions newer than `since`).
  VL.openNews = function (mode, since) {
    const m = mode === 'current' || mode === 'since' ? mode : 'all';
    return VL.Notes.load().then((sections) => {
      const shown = VL.Notes.pick(sections, m, VL.version, since);
      document.getElementById('newsTitle').textContent = shown.title;
      const body = document.getElementById('newsBody');
      // The reader escapes every text it places.
      body.innerHTML = shown.sections.length
        ? shown.sections.map((s) => VL.Notes.html(s, true)).join('')
        : '<p class="rn-empty">Sin notas.</p>';
      body.scrollTop = 0;
      document.getElementById('newsAll').parentElement.hidden = !shown.showAll;
      dialog().hidden = false;
    });
  };

  VL.closeNews = function () { dialog().hidden = true; };

  // Remembers the version whose notes were shown; a store that fails only
  // means the notes may show again (or not) next time.
  VL.newsAtStart = function (current) {
    if (!current) return;
    let seen = null;
    try {
      seen = localStorage.getItem(SEEN_KEY);
    } catch (e) { /* as if nothing was stored */ }
    try {
      localStorage.setItem(SEEN_KEY, current);
    } catch (e) { /* ignored */ }
    const mode = VL.Notes.firstStart(seen, current);
    if (mode) VL.openNews(mode, seen);
  };

  VL.startNews = function () {
    const dlg = dialog();
    dlg.querySelector('.dlg-x').addEventListener('click', VL.closeNews);
    document.getElementById('newsAll').addEventListener('click', (ev) => {
      ev.preventDefault();
      VL.openNews('all');
    });
  };
})(globalThis.VL = globalThis.VL || {});
