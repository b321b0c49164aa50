// The operator's guide page: guia.md from the page store, built with text
// nodes only.
import { blocks } from './markdown.js';

function fill(el, pieces) {
  for (const p of pieces) {
    if (p.kind === 'text') el.appendChild(document.createTextNode(p.text));
    else {
      const span = document.createElement(p.kind === 'code' ? 'code' : 'strong');
      span.textContent = p.text;
      el.appendChild(span);
    }
  }
  return el;
}

function make(tag, pieces) {
  return fill(document.createElement(tag), pieces);
}

function build(block) {
  if (block.kind === 'heading') return make('h' + Math.min(block.level + 1, 4), block.text);
  if (block.kind === 'paragraph') return make('p', block.text);
  if (block.kind === 'list') {
    const list = document.createElement(block.ordered ? 'ol' : 'ul');
    block.items.forEach((item) => list.appendChild(make('li', item)));
    return list;
  }
  const table = document.createElement('table');
  const head = table.createTHead().insertRow();
  block.head.forEach((c) => head.appendChild(make('th', c)));
  const body = table.createTBody();
  block.rows.forEach((r) => {
    const row = body.insertRow();
    r.forEach((c) => row.appendChild(make('td', c)));
  });
  return table;
}

async function show() {
  const box = document.getElementById('guide');
  try {
    const res = await fetch('guia.md');
    if (!res.ok) throw new Error(String(res.status));
    const parts = blocks(await res.text());
    box.replaceChildren(...parts.map(build));
    const title = parts.find((b) => b.kind === 'heading');
    if (title) document.title = title.text.map((p) => p.text).join('') + ' — Velmora';
  } catch (err) {
    box.textContent = 'No se pudo abrir la guía.';
  }
}

show();
