// Release-notes reader: the notes file's text into sections, a section into
// markup (every text escaped), the version order, and which sections the news
// dialog shows in each of its modes. No DOM; runs unchanged in Node.
const KINDS = [
  { mark: '+', tipo: 'anadido', title: 'Añadido' },
  { mark: '*', tipo: 'corregido', title: 'Corregido' },
  { mark: '-', tipo: 'eliminado', title: 'Eliminado' },
];
const EMPTY = 'Mejoras y correcciones.';

// "##", the version, then optionally "·", "-" or "–" and any text.
const HEADING = /^##\s*(\d[\d.]*)\s*(?:[·\-–]\s*(.*))?$/;

function read(text) {
  const sections = [];
  let current = null;
  for (const raw of String(text === null || text === undefined ? '' : text).split(/\r\n|\r|\n/)) {
    const line = raw.trim();
    if (!line) continue;
    if (line.startsWith('#') && !line.startsWith('##')) continue;
    const head = HEADING.exec(line);
    if (head) {
      current = { version: head[1], fecha: (head[2] || '').trim(), items: [] };
      sections.push(current);
      continue;
    }
    if (!current) {
      current = { version: '', fecha: '', items: [] };
      sections.push(current);
    }
    const kind = KINDS.find((k) => line.startsWith(k.mark));
    if (kind) current.items.push({ tipo: kind.tipo, texto: line.slice(1).trim() });
    else current.items.push({ tipo: 'corregido', texto: line });
  }
  return sections;
}

function escape(text) {
  return String(text).replace(/[&<>"']/g, (c) => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;',
  })[c]);
}

function html(note, withTitle) {
  let out = '<div class="rn-section">';
  if (withTitle) {
    out += '<h3 class="rn-head">Versión ' + escape(note.version);
    if (note.fecha) out += ' <span class="rn-date">' + escape(note.fecha) + '</span>';
    out += '</h3>';
  }
  const items = Array.isArray(note.items) ? note.items : [];
  if (!items.length) out += '<p class="rn-empty">' + EMPTY + '</p>';
  for (const kind of KINDS) {
    const mine = items.filter((it) => it.tipo === kind.tipo);
    if (!mine.length) continue;
    out += '<div class="rn-group rn-' + kind.tipo + '"><span class="rn-tag">' + kind.title + '</span><ul>';
    for (const it of mine) out += '<li>' + escape(it.texto) + '</li>';
    out += '</ul></div>';
  }
  return out + '</div>';
}

// A part that is not all digits counts as 0; digits compare exactly, so
// "99999999999999999999" is not rounded into a tie.
function parts(version) {
  const list = String(version === null || version === undefined ? '' : version).split('.');
  const out = [];
  for (let i = 0; i < 3; i++) {
    const p = list[i] === undefined ? '' : list[i].trim();
    out.push(/^\d+$/.test(p) ? p.replace(/^0+(?=\d)/, '') : '0');
  }
  return out;
}

function compare(a, b) {
  const pa = parts(a);
  const pb = parts(b);
  for (let i = 0; i < 3; i++) {
    if (pa[i].length !== pb[i].length) return pa[i].length < pb[i].length ? -1 : 1;
    if (pa[i] !== pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return 0;
}

// mode: 'all', 'current' or 'since' (newer than `since`).
function pick(sections, mode, current, since) {
  const kept = sections.filter((s) => {
    if (!s.version) return false;
    if (current && compare(s.version, current) > 0) return false;
    if (mode === 'current') return compare(s.version, current) === 0;
    if (mode === 'since') return compare(s.version, since) > 0;
    return true;
  });
  if (!kept.length && sections.length) kept.push(sections[0]);
  let title = 'Novedades';
  if (mode === 'current') title = 'Novedades de la versión ' + current;
  if (mode === 'since') title = '¡Actualizado a la versión ' + current + '!';
  return { title, sections: kept, showAll: mode !== 'all' };
}

// What the library shows by itself, given the version seen last time.
function firstStart(seen, current) {
  if (!seen) return 'current';
  return compare(current, seen) > 0 ? 'since' : null;
}

// The notes the splash shows for an offered update: the first version's
// groups, else the text as it is, else the stock line.
function offer(notas) {
  const sections = read(notas).filter((s) => s.version);
  if (sections.length) return { html: html(sections[0], false) };
  const plain = String(notas === null || notas === undefined ? '' : notas).trim();
  return { text: plain || EMPTY };
}

function load() {
  if (typeof fetch !== 'function') return Promise.resolve([]);
  return fetch('novedades.txt')
    .then((r) => (r.ok ? r.text() : ''))
    .then(read, () => []);
}

export const Notes = { read, html, escape, compare, pick, firstStart, offer, load, EMPTY };
