'use strict';
// The operator's guide: the Markdown reader keeps every text as text, and the
// guide itself names what the program really has.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { blocks, inlines } = require('../../launcher/markdown.js');
const { SOUND_FILE_IDS, SOUND_FILE_EXTS } = require('../../games/zbl/audio/sources.js');
const { ROOT } = require('./helpers/load');

const plainText = (pieces) => pieces.map((p) => p.text).join('');

test('the reader', async (t) => {
  const cases = [
    ['# Título', [{ kind: 'heading', level: 1, text: [{ kind: 'text', text: 'Título' }] }]],
    ['una\nlínea', [{ kind: 'paragraph', text: [{ kind: 'text', text: 'una línea' }] }]],
    ['- a\n- **b**', [{ kind: 'list', ordered: false, items: [[{ kind: 'text', text: 'a' }], [{ kind: 'strong', text: 'b' }]] }]],
    ['1. uno\n2. dos', [{ kind: 'list', ordered: true, items: [[{ kind: 'text', text: 'uno' }], [{ kind: 'text', text: 'dos' }]] }]],
    ['| A | B |\n| --- | --- |\n| `x` | y |', [{
      kind: 'table', head: [[{ kind: 'text', text: 'A' }], [{ kind: 'text', text: 'B' }]],
      rows: [[[{ kind: 'code', text: 'x' }], [{ kind: 'text', text: 'y' }]]],
    }]],
    // markup stays text: the page builds text nodes from it
    ['<img src=x onerror=alert(1)>', [{ kind: 'paragraph', text: [{ kind: 'text', text: '<img src=x onerror=alert(1)>' }] }]],
    ['\r\n\r\n', []],
  ];
  for (const [source, want] of cases) {
    await t.test(JSON.stringify(source), () => assert.deepEqual(blocks(source), want));
  }
  assert.deepEqual(inlines('a `b` **c** d'), [
    { kind: 'text', text: 'a ' }, { kind: 'code', text: 'b' }, { kind: 'text', text: ' ' },
    { kind: 'strong', text: 'c' }, { kind: 'text', text: ' d' },
  ]);
});

test('the guide lists every sound name and format the sound folder takes, and nothing else', () => {
  const guide = blocks(fs.readFileSync(path.join(ROOT, 'docs/guia.md'), 'utf8'));
  const names = guide.filter((b) => b.kind === 'paragraph' && plainText(b.text).startsWith('Los nombres son:'))
    .flatMap((b) => b.text.filter((p) => p.kind === 'code').map((p) => p.text));
  assert.deepEqual([...names].sort(), [...SOUND_FILE_IDS].sort());
  const text = fs.readFileSync(path.join(ROOT, 'docs/guia.md'), 'utf8');
  assert.ok(text.includes('<' + SOUND_FILE_EXTS.join('|') + '>'), 'the formats');
});
