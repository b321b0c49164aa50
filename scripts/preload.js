#!/usr/bin/env node
'use strict';
// Each page's module preload list, made from the imports: every module its
// entry reaches (optional parts too), as <link rel="modulepreload"> lines
// between the page's markers, so that the browser fetches the whole graph at
// once instead of one level of imports after another.
//   node scripts/preload.js           rewrites the pages' lists
//   node scripts/preload.js --check   exits 1 when a list is out of date
const fs = require('node:fs');
const path = require('node:path');
const { graph, ROOT } = require('./import-graph');

const BEGIN = '<!-- modulepreload: made by scripts/preload.js -->';
const END = '<!-- end modulepreload -->';
const PAGES = ['games/zbl/control.html', 'games/zbl/broadcast.html', 'launcher/index.html', 'launcher/splash.html', 'launcher/guia.html', 'games/zbl/mandos/pulsador.html', 'games/zbl/mandos/mando.html'];

// The modules `entry` reaches, in the order a breadth-first walk meets them.
function reach(entry, edges) {
  const out = new Map();
  for (const [from, to] of edges) {
    if (!out.has(from)) out.set(from, []);
    out.get(from).push(to);
  }
  const seen = new Set([entry]);
  const queue = [entry];
  while (queue.length) {
    for (const next of out.get(queue.shift()) || []) {
      if (!seen.has(next)) {
        seen.add(next);
        queue.push(next);
      }
    }
  }
  seen.delete(entry);
  return [...seen];
}

// The page's text with its list made anew.
function withList(page, edges) {
  const file = path.join(ROOT, page);
  const html = fs.readFileSync(file, 'utf8');
  const src = /<script type="module" src="([^"]+)"><\/script>/.exec(html);
  if (!src) throw new Error(page + ': no module entry');
  const dir = path.dirname(file);
  const links = reach(path.resolve(dir, src[1]), edges)
    .map((m) => '<link rel="modulepreload" href="' + path.relative(dir, m) + '">');
  const block = [BEGIN, ...links, END].join('\n');
  const at = html.indexOf(BEGIN);
  if (at >= 0) return html.slice(0, at) + block + html.slice(html.indexOf(END, at) + END.length);
  // first made: right after the entry
  return html.replace(src[0], src[0] + '\n' + block);
}

function main() {
  const { edges } = graph();
  const check = process.argv.includes('--check');
  for (const page of PAGES) {
    const file = path.join(ROOT, page);
    const now = fs.readFileSync(file, 'utf8');
    const next = withList(page, edges);
    if (next === now) continue;
    if (check) {
      console.error(page + ': the module preload list is out of date (node scripts/preload.js)');
      process.exitCode = 1;
    } else {
      fs.writeFileSync(file, next);
      console.log('updated ' + page);
    }
  }
}

if (require.main === module) main();

module.exports = { withList, PAGES };
