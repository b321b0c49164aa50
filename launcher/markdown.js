// The little Markdown the operator's guide is written in, read into blocks
// for a page to build with text nodes (nothing becomes markup): headings,
// paragraphs, lists, tables, and inline `code` and **bold**.

// A line's inline pieces: [{ kind: 'text' | 'code' | 'strong', text }].
export function inlines(line) {
  const out = [];
  const re = /`([^`]+)`|\*\*([^*]+)\*\*/g;
  let at = 0;
  let m;
  while ((m = re.exec(line))) {
    if (m.index > at) out.push({ kind: 'text', text: line.slice(at, m.index) });
    out.push(m[1] !== undefined ? { kind: 'code', text: m[1] } : { kind: 'strong', text: m[2] });
    at = re.lastIndex;
  }
  if (at < line.length) out.push({ kind: 'text', text: line.slice(at) });
  return out;
}

const cells = (line) => line.trim().replace(/^\||\|$/g, '').split('|').map((c) => inlines(c.trim()));

// The text's blocks: { kind: 'heading', level, text }, { kind: 'paragraph', text },
// { kind: 'list', ordered, items: [text] }, { kind: 'table', head, rows }, each
// text a list of inline pieces.
export function blocks(source) {
  const lines = String(source).replace(/\r\n?/g, '\n').split('\n');
  const out = [];
  let i = 0;
  while (i < lines.length) {
    const line = lines[i];
    const heading = /^(#{1,4})\s+(.*)$/.exec(line);
    if (!line.trim()) {
      i += 1;
    } else if (heading) {
      out.push({ kind: 'heading', level: heading[1].length, text: inlines(heading[2].trim()) });
      i += 1;
    } else if (/^\s*([-*]|\d+\.)\s+/.test(line)) {
      const ordered = /^\s*\d+\./.test(line);
      const items = [];
      for (; i < lines.length && /^\s*([-*]|\d+\.)\s+/.test(lines[i]); i++) {
        items.push(inlines(lines[i].replace(/^\s*([-*]|\d+\.)\s+/, '')));
      }
      out.push({ kind: 'list', ordered, items });
    } else if (line.trim().startsWith('|')) {
      const rows = [];
      for (; i < lines.length && lines[i].trim().startsWith('|'); i++) {
        // the line under the head row only says where the columns are
        if (!/^\s*\|?[\s:|-]+\|?\s*$/.test(lines[i])) rows.push(cells(lines[i]));
      }
      out.push({ kind: 'table', head: rows[0] || [], rows: rows.slice(1) });
    } else {
      const text = [];
      for (; i < lines.length && lines[i].trim() && !/^(#{1,4}\s|\s*([-*]|\d+\.)\s|\s*\|)/.test(lines[i]); i++) {
        text.push(lines[i].trim());
      }
      out.push({ kind: 'paragraph', text: inlines(text.join(' ')) });
    }
  }
  return out;
}
