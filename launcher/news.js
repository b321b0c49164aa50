// News dialog: the release notes on request (footer link "Novedades") and by
// itself at the first start of a new version.
import { Notes } from './notes.js';
import { version } from './library.js';

const SEEN_KEY = 'velm.versionVista';

function dialog() { return document.getElementById('newsDlg'); }

// mode: 'all', 'current' or 'since' (versions newer than `since`).
export function openNews(mode, since) {
  const m = mode === 'current' || mode === 'since' ? mode : 'all';
  return Notes.load().then((sections) => {
    const shown = Notes.pick(sections, m, version, since);
    document.getElementById('newsTitle').textContent = shown.title;
    const body = document.getElementById('newsBody');
    // The reader escapes every text it places.
    body.innerHTML = shown.sections.length
      ? shown.sections.map((s) => Notes.html(s, true)).join('')
      : '<p class="rn-empty">Sin notas.</p>';
    body.scrollTop = 0;
    document.getElementById('newsAll').parentElement.hidden = !shown.showAll;
    dialog().hidden = false;
  });
}

export function closeNews() { dialog().hidden = true; }

// Remembers the version whose notes were shown; a store that fails only
// means the notes may show again (or not) next time.
export function newsAtStart(current) {
  if (!current) return;
  let seen = null;
  try {
    seen = localStorage.getItem(SEEN_KEY);
  } catch (e) { /* as if nothing was stored */ }
  try {
    localStorage.setItem(SEEN_KEY, current);
  } catch (e) { /* ignored */ }
  const mode = Notes.firstStart(seen, current);
  if (mode) openNews(mode, seen);
}

export function startNews() {
  const dlg = dialog();
  dlg.querySelector('.dlg-x').addEventListener('click', closeNews);
  document.getElementById('newsAll').addEventListener('click', (ev) => {
    ev.preventDefault();
    openNews('all');
  });
}
