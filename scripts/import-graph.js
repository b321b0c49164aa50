#!/usr/bin/env node
'use strict';
// Prints which folder of the page code imports which, read from the import
// statements of every module under launcher/ and games/, and the cycles
// between folders (none is the rule). `--files` lists file-level arrows too.
// Exits 1 when folders import each other in a cycle.
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..');
const TOPS = ['launcher', 'games'];
const IMPORT = /(?:^|[\s;])(?:import|export)\s[^'"]*?from\s*['"]([^'"]+)['"]|(?:^|[\s;(=])import\s*\(\s*['"]([^'"]+)['"]\s*\)|^import\s*['"]([^'"]+)['"]/gm;

function modules(dir) {
  const out = [];
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) out.push(...modules(p));
    else if (/\.m?js$/.test(e.name)) out.push(p);
  }
  return out;
}

// Comments are dropped so that an example in a comment is not an arrow.
const code = (text) => text.replace(/\/\*[\s\S]*?\*\//g, '').replace(/(^|[^:'"\\])\/\/.*$/gm, '$1');

function graph() {
  const files = TOPS.flatMap((t) => modules(path.join(ROOT, t)));
  const edges = [];
  for (const f of files) {
    for (const m of code(fs.readFileSync(f, 'utf8')).matchAll(IMPORT)) {
      const specifier = m[1] || m[2] || m[3];
      if (!specifier.startsWith('.')) continue;
      edges.push([f, path.resolve(path.dirname(f), specifier)]);
    }
  }
  return { files, edges };
}

const rel = (f) => path.relative(ROOT, f);
const folder = (f) => path.dirname(rel(f));

function cycles(nodes, arrows) {
  // Tarjan's strongly connected components; a component of more than one
  // folder is a cycle.
  let index = 0;
  const idx = new Map();
  const low = new Map();
  const stack = [];
  const on = new Set();
  const out = [];
  const visit = (v) => {
    idx.set(v, index);
    low.set(v, index++);
    stack.push(v);
    on.add(v);
    for (const w of arrows.get(v) || []) {
      if (!idx.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (on.has(w)) low.set(v, Math.min(low.get(v), idx.get(w)));
    }
    if (low.get(v) === idx.get(v)) {
      const comp = [];
      let w;
      do {
        w = stack.pop();
        on.delete(w);
        comp.push(w);
      } while (w !== v);
      if (comp.length > 1) out.push(comp.sort());
    }
  };
  for (const n of nodes) if (!idx.has(n)) visit(n);
  return out;
}

function main() {
  const { files, edges } = graph();
  const arrows = new Map();
  const counts = new Map();
  for (const [from, to] of edges) {
    const a = folder(from);
    const b = folder(to);
    if (!fs.existsSync(to)) {
      console.error('missing module: ' + rel(from) + ' → ' + rel(to));
      process.exitCode = 1;
    }
    if (a === b) continue;
    if (!arrows.has(a)) arrows.set(a, new Set());
    arrows.get(a).add(b);
    counts.set(a + ' → ' + b, (counts.get(a + ' → ' + b) || 0) + 1);
  }
  const folders = [...new Set(files.map(folder))].sort();
  console.log('Folder imports (imports per arrow):');
  for (const a of folders) {
    const to = [...(arrows.get(a) || [])].sort();
    console.log('  ' + a + (to.length ? ' → ' + to.map((b) => b + ' (' + counts.get(a + ' → ' + b) + ')').join(', ') : ''));
  }
  if (process.argv.includes('--files')) {
    console.log('\nFile imports:');
    for (const [from, to] of edges) console.log('  ' + rel(from) + ' → ' + rel(to));
  }
  const found = cycles(folders, arrows);
  if (found.length) {
    console.log('\nCycles between folders:');
    found.forEach((c) => console.log('  ' + c.join(' ⇄ ')));
    process.exitCode = 1;
  } else console.log('\nNo cycle between folders.');
}

if (require.main === module) main();

module.exports = { graph, ROOT };
