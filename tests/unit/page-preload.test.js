'use strict';
// Each page's module preload list is the one its imports make: a module
// added, moved or dropped without `node scripts/preload.js` fails here.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { withList, PAGES } = require('../../scripts/preload');
const { graph, ROOT } = require('../../scripts/import-graph');

test('every page preloads exactly the modules its entry reaches', () => {
  const { edges } = graph();
  for (const page of PAGES) {
    const html = fs.readFileSync(path.join(ROOT, page), 'utf8');
    assert.equal(html, withList(page, edges), page + ': run node scripts/preload.js');
    const links = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
    assert.ok(links.length > 0, page);
    for (const href of links) assert.ok(fs.existsSync(path.join(ROOT, path.dirname(page), href)), page + ': ' + href);
  }
});
