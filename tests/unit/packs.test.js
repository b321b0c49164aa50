'use strict';
// The question packs shipped under games/zbl/paquetes/: every file reads
// through the CSV reader without an error or a warning, the counts are
// those promised, answers are ordered and add up like a survey of 100
// people, no question repeats anywhere, and every Fast Money wording leads
// to its own answer.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { PACKS, packSummary, packsOf } = require('../../games/zbl/banks/packs.js');
const { decodeCSV, parseBankCSV, parseFmCSV, readCSVRows } = require('../../games/zbl/banks/csv.js');
const { fmNorm, FM_QUESTIONS, MAX_ANSWERS, validBank, validFmBank } = require('../../games/zbl/banks/banks.js');
const { DEFAULT_BANK, DEFAULT_FM_BANK } = require('../../games/zbl/banks/builtin.js');
const { fmSuggest } = require('../../games/zbl/rules/matching.js');

const ZBL = path.join(__dirname, '..', '..', 'games', 'zbl');
const text = (file) => decodeCSV(fs.readFileSync(path.join(ZBL, file)));

function readAll(kind) {
  const parse = kind === 'fm' ? parseFmCSV : parseBankCSV;
  return packsOf(kind).map((p) => {
    const r = parse(text(p.file));
    assert.ok(r.ok, p.file + ': ' + r.error);
    assert.deepEqual(r.warnings, [], p.file);
    return { ...p, bank: r.bank, rows: readCSVRows(text(p.file)) };
  });
}
const games = readAll('game');
const sets = readAll('fm');

test('the pack list names every file of the folder, once, and five occasions', () => {
  const listed = PACKS.flatMap((p) => ['paquetes/' + p.game, 'paquetes/' + p.fm]).sort();
  const onDisk = fs.readdirSync(path.join(ZBL, 'paquetes')).map((f) => 'paquetes/' + f).sort();
  assert.deepEqual(listed, onDisk);
  assert.deepEqual(PACKS.map((p) => p.name), ['Familia', 'Fiestas', 'Oficina', 'XV años y bodas', 'Navidad']);
  // the line each one gets in the settings dialog
  assert.deepEqual(games.map((p) => packSummary('game', p.bank)), Array(5).fill('5 juego(s), 20 pregunta(s)'));
  assert.deepEqual(sets.map((p) => packSummary('fm', p.bank)), Array(5).fill('2 juego(s) de Dinero rápido, 10 pregunta(s)'));
  assert.equal(packSummary('game', null), '0 juego(s), 0 pregunta(s)');
});

test('game packs: at least 24 games of 4 questions with 4 to 8 answers, easy and hard in each game', () => {
  let count = 0;
  for (const pack of games) {
    assert.ok(validBank(pack.bank), pack.file);
    for (const g of pack.bank) {
      count++;
      assert.equal(g.rounds.length, 4, g.name);
      const tops = g.rounds.map((q) => q.a[0][1]);
      // an easy question has an answer most people give; a hard one spreads
      assert.ok(Math.max(...tops) >= 35 && Math.min(...tops) <= 30, g.name + ' tops ' + tops);
      for (const q of g.rounds) {
        assert.ok(q.a.length >= 4 && q.a.length <= MAX_ANSWERS, q.q);
        const pts = q.a.map((a) => a[1]);
        assert.ok(pts.every((p) => Number.isInteger(p) && p > 0), q.q);
        assert.ok(pts.reduce((x, y) => x + y) <= 100, q.q + ' adds up to more than 100');
      }
    }
  }
  assert.ok(count >= 24, count + ' games');
});

test('Fast Money packs: at least 10 sets of 5 questions, each answer with at least 3 wordings', () => {
  let count = 0;
  for (const pack of sets) {
    assert.ok(validFmBank(pack.bank), pack.file);
    for (const set of pack.bank) {
      count++;
      assert.equal(set.qs.length, FM_QUESTIONS, set.name);
      for (const q of set.qs) {
        assert.ok(q.a.length >= 4 && q.a.length <= MAX_ANSWERS, q.q);
        assert.ok(q.a.every((a) => a.p > 0 && a.v.length >= 3), q.q);
        assert.ok(q.a.reduce((x, a) => x + a.p, 0) <= 100, q.q + ' adds up to more than 100');
      }
    }
  }
  assert.ok(count >= 10, count + ' sets');
});

test('each file is written most points first, so the spreadsheet shows the board as it plays', () => {
  for (const pack of [...games, ...sets]) {
    const [head, ...rows] = pack.rows;
    const at = (name) => head.map((h) => fmNorm(h)).indexOf(name);
    const [cg, cn, cp] = [at('juego'), at(pack.file.includes('dinero') ? 'numero' : 'ronda'), at('punto')];
    let prev = null;
    for (const r of rows) {
      const key = r[cg] + ' ' + r[cn];
      const p = Number(r[cp]);
      if (prev && prev.key === key) assert.ok(p <= prev.p, pack.file + ': ' + key);
      prev = { key, p };
    }
  }
});

test('no question text repeats across the packs, nor one of the built-in questions', () => {
  const seen = new Map();
  const add = (q, where) => {
    const k = fmNorm(q);
    assert.ok(!seen.has(k), '«' + q + '» in ' + where + ' and in ' + seen.get(k));
    seen.set(k, where);
  };
  DEFAULT_BANK.forEach((g) => g.rounds.forEach((q) => add(q.q, 'built-in ' + g.name)));
  DEFAULT_FM_BANK.forEach((s) => s.qs.forEach((q) => add(q.q, 'built-in ' + s.name)));
  for (const pack of games) pack.bank.forEach((g) => g.rounds.forEach((q) => add(q.q, pack.file)));
  for (const pack of sets) pack.bank.forEach((s) => s.qs.forEach((q) => add(q.q, pack.file)));
  // and every game and set name is its file's own
  const names = [...games, ...sets].map((p) => p.bank.map((g) => g.name));
  for (const list of names) assert.equal(new Set(list).size, list.length);
});

test('typed as written, every Fast Money answer and wording suggests its own answer first', () => {
  for (const pack of sets) {
    for (const set of pack.bank) {
      for (const q of set.qs) {
        q.a.forEach((a, g) => {
          for (const said of [a.t, ...a.v]) {
            const best = fmSuggest(q, said, 1)[0];
            assert.ok(best && best.g === g, set.name + ' «' + q.q + '»: «' + said + '» suggests ' + (best && q.a[best.g].t));
          }
        });
      }
    }
  }
});
