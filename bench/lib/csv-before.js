'use strict';
// The CSV import as it was before rows went straight into the bank and the
// normal form, clean texts and variants got their fast paths (and before the
// browser's UTF-8 decoder was used). Kept only so the benchmark can print the
// figures it is compared with, and check that both give the same banks.
// `banks`: the exports of games/zbl/banks/banks.js (the limits it reads).
function makeBefore(banks) {
    const ARTICLES = new Set(['el', 'la', 'los', 'las', 'un', 'una', 'unos', 'unas', 'mi', 'mis', 'su', 'sus']);

    // The answer normal form: lower case, no accents, only letters and digits
    // separated by single spaces, leading articles dropped, one final "s"
    // removed from words longer than 3 characters.
    const fmNorm = function fmNorm(text) {
      const words = (text == null ? '' : String(text))
        .toLowerCase()
        .normalize('NFD')
        .replace(/[\u0300-\u036f]/g, '')
        .replace(/[^a-z0-9]+/g, ' ')
        .trim()
        .split(' ');
      while (words.length > 1 && ARTICLES.has(words[0])) words.shift();
      return words.map((w) => (w.length > 3 && w.endsWith('s') ? w.slice(0, -1) : w)).join(' ');
    };

    // A value as text: missing is empty, trimmed, runs of blanks as one space.
    function cleanText(value) {
      return (value == null ? '' : String(value)).trim().replace(/\s+/g, ' ');
    }

    // The variant list of an answer from a text separated by "/" or "|" (a list
    // is read as its entries). The answer itself and repeated normal forms drop out.
    const fmParseVariants = function fmParseVariants(answer, text) {
      const source = Array.isArray(text) ? text.join('/') : (text == null ? '' : String(text));
      const seen = new Set([fmNorm(answer)]);
      let v = [];
      for (const piece of source.split(/[/|]/)) {
        const item = cleanText(piece);
        const norm = fmNorm(item);
        if (!item || seen.has(norm)) continue;
        seen.add(norm);
        v.push(item);
      }
      const warnings = [];
      if (v.length < banks.FM_MIN_VARIANTS) {
        warnings.push('tiene ' + v.length + ' variante(s); se recomiendan al menos ' + banks.FM_MIN_VARIANTS + '.');
      } else if (v.length > banks.FM_MAX_VARIANTS) {
        warnings.push('tiene ' + v.length + ' variantes; se usan las primeras ' + banks.FM_MAX_VARIANTS + '.');
        v = v.slice(0, banks.FM_MAX_VARIANTS);
      }
      return { v, warnings };
    };

    // ---------------------------------------------------------------- decoding
    // Both decoders are written out here rather than taken from TextDecoder so
    // that the panel and the Node tests decode every byte string identically.

    // Windows-1252 code points of the bytes 0x80–0x9F; the five unassigned
    // bytes map to the C1 control of the same value, as browsers do.
    const CP1252_HIGH = [
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    ];

    const CHUNK = 8192;

    function toBytes(data) {
      if (data == null) return new Uint8Array(0);
      if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
      if (typeof data.byteLength === 'number' && typeof data.slice === 'function') return new Uint8Array(data);
      if (Array.isArray(data)) return Uint8Array.from(data, function (b) { return b & 0xFF; });
      return new Uint8Array(0);
    }

    // Code units are gathered into chunks so that large files do not build one
    // huge argument list.
    function unitsToString(units, count) {
      let s = '';
      for (let i = 0; i < count; i += CHUNK) {
        s += String.fromCharCode.apply(null, units.subarray(i, Math.min(count, i + CHUNK)));
      }
      return s;
    }

    // Strict UTF-8: null on any overlong form, surrogate, code point above
    // U+10FFFF, stray continuation byte or truncated sequence.
    function decodeUtf8Strict(bytes) {
      const units = new Uint16Array(bytes.length);
      let u = 0;
      let i = 0;
      const n = bytes.length;
      while (i < n) {
        const b = bytes[i];
        if (b < 0x80) { units[u++] = b; i++; continue; }
        let need, cp, lo = 0x80, hi = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) { need = 1; cp = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) {
          need = 2; cp = b & 0x0F;
          if (b === 0xE0) lo = 0xA0;
          if (b === 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
          need = 3; cp = b & 0x07;
          if (b === 0xF0) lo = 0x90;
          if (b === 0xF4) hi = 0x8F;
        } else return null;
        if (i + need >= n) return null;
        for (let k = 1; k <= need; k++) {
          const c = bytes[i + k];
          if (k === 1 ? (c < lo || c > hi) : (c < 0x80 || c > 0xBF)) return null;
          cp = (cp << 6) | (c & 0x3F);
        }
        if (cp >= 0x10000) {
          cp -= 0x10000;
          units[u++] = 0xD800 + (cp >> 10);
          units[u++] = 0xDC00 + (cp & 0x3FF);
        } else {
          units[u++] = cp;
        }
        i += need + 1;
      }
      return unitsToString(units, u);
    }

    function decodeCp1252(bytes) {
      const units = new Uint16Array(bytes.length);
      for (let i = 0; i < bytes.length; i++) {
        const b = bytes[i];
        units[i] = b >= 0x80 && b <= 0x9F ? CP1252_HIGH[b - 0x80] : b;
      }
      return unitsToString(units, bytes.length);
    }

    const decodeCSV = function (data) {
      if (typeof data === 'string') return data;
      const bytes = toBytes(data);
      const text = decodeUtf8Strict(bytes);
      return text === null ? decodeCp1252(bytes) : text;
    };

    // ------------------------------------------------------------ row reading

    // The separator that splits the first line into the most pieces; comma,
    // then semicolon, then tab on a tie.
    function chooseSeparator(text) {
      let end = text.indexOf('\n');
      if (end < 0) end = text.length;
      let line = text.slice(0, end);
      if (line.endsWith('\r')) line = line.slice(0, -1);
      let best = ',';
      let most = 0;
      for (const sep of [',', ';', '\t']) {
        const pieces = line.split(sep).length;
        if (pieces > most) { most = pieces; best = sep; }
      }
      return best;
    }

    // Each row comes with `line`, its 1-based position among all the rows of
    // the file (blank ones included), which is the row a spreadsheet shows.
    function readRows(text) {
      if (text.charCodeAt(0) === 0xFEFF) text = text.slice(1);
      const sep = chooseSeparator(text);
      const rows = [];
      let row = [];
      let cell = '';
      let quoted = false;
      let start = 0;
      const n = text.length;
      for (let i = 0; i < n; i++) {
        const c = text[i];
        if (quoted) {
          if (c === '"') {
            if (text[i + 1] === '"') { cell += text.slice(start, i + 1); i++; start = i + 1; }
            else { cell += text.slice(start, i); quoted = false; start = i + 1; }
          }
          continue;
        }
        if (c === '"') {
          cell += text.slice(start, i); quoted = true; start = i + 1;
        } else if (c === sep) {
          row.push(cell + text.slice(start, i)); cell = ''; start = i + 1;
        } else if (c === '\n' || c === '\r') {
          row.push(cell + text.slice(start, i)); cell = '';
          rows.push(row); row = [];
          if (c === '\r' && text[i + 1] === '\n') i++;
          start = i + 1;
        }
      }
      cell += text.slice(start, n);
      if (cell !== '' || row.length) { row.push(cell); rows.push(row); }

      const out = [];
      rows.forEach(function (cells, k) {
        if (cells.some(function (x) { return x.trim() !== ''; })) out.push({ cells: cells, line: k + 1 });
      });
      return out;
    }

    // ------------------------------------------------------------ importing

    function squash(s) {
      return s.trim().replace(/\s+/g, ' ');
    }

    function stripAccents(s) {
      return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
    }

    // Leading integer after dropping everything but digits and '-', so that
    // "1,000", "1.000" and "50 pts" all read. Values beyond the exact integer
    // range count as unreadable: they would not survive the JSON store.
    function readPoints(raw) {
      const m = /^-?\d+/.exec(raw.replace(/[^0-9-]/g, ''));
      if (!m) return null;
      const v = Number(m[0]);
      return Number.isSafeInteger(v) ? v + 0 : null;
    }

    function numericValue(text) {
      const v = Number(text);
      return Number.isNaN(v) ? 0 : v;
    }

    function byNumber(a, b) {
      return a.key < b.key ? -1 : a.key > b.key ? 1 : a.order - b.order;
    }

    function byPointsDesc(a, b) {
      return b.p - a.p || a.order - b.order;
    }

    // Shared reader of both formats. `fmt` names the columns, the texts that
    // differ and how an answer row becomes an answer.
    function parseBank(text, fmt) {
      const rows = readRows(String(text == null ? '' : text));
      if (!rows.length) return { ok: false, error: 'El archivo está vacío.' };

      const col = {};
      fmt.columns.forEach(function (name, k) { col[name] = k; });
      const head = rows[0].cells.map(function (c) { return fmt.headerKey(c); });
      if (head.indexOf('respuesta') >= 0) {
        fmt.columns.forEach(function (name) {
          const at = head.indexOf(name);
          if (at >= 0) col[name] = at;
        });
        rows.shift();
      }
      const cellOf = function (cells, name) {
        const c = cells[col[name]];
        return c == null ? '' : c;
      };

      const warnings = [];
      const groups = [];
      const groupByName = new Map();
      let game = '';
      let number = '';
      for (const row of rows) {
        const cells = row.cells;
        const r = row.line;
        game = cellOf(cells, 'juego').trim() || game;
        number = cellOf(cells, fmt.numberCol).trim() || number;
        const qText = squash(cellOf(cells, 'pregunta'));
        const aText = squash(cellOf(cells, 'respuesta'));
        if (!game) return { ok: false, error: 'Fila ' + r + ': falta el nombre del juego.' };
        if (!number) return { ok: false, error: 'Fila ' + r + ': ' + fmt.noNumber };

        let group = groupByName.get(game);
        if (!group) {
          group = { name: game, qs: [], byNumber: new Map() };
          groupByName.set(game, group);
          groups.push(group);
        }
        let q = group.byNumber.get(number);
        if (!q) {
          q = { number: number, key: numericValue(number), order: group.qs.length, text: '', answers: [] };
          group.byNumber.set(number, q);
          group.qs.push(q);
        }
        if (qText && !q.text) q.text = qText;
        if (!aText) continue;

        const p = readPoints(cellOf(cells, 'puntos'));
        if (p === null) {
          return { ok: false, error: 'Fila ' + r + ': los puntos de "' + aText + '" no son un número.' };
        }
        const answer = fmt.answer(aText, p, cells, cellOf, function (w) {
          warnings.push(game + ', ' + fmt.qWord + ' ' + number + ', "' + aText + '": ' + w);
        });
        answer.order = q.answers.length;
        q.answers.push(answer);
      }

      const bank = [];
      for (const group of groups) {
        const kept = [];
        for (const q of group.qs.slice().sort(byNumber)) {
          const where = group.name + ', ' + fmt.qWord + ' ' + q.number + ': ';
          if (!q.text) { warnings.push(where + fmt.noText); continue; }
          if (!q.answers.length) { warnings.push(where + 'no tiene respuestas (se omitió).'); continue; }
          let answers = q.answers.slice().sort(byPointsDesc);
          if (answers.length > banks.MAX_ANSWERS) {
            warnings.push(where + 'tiene ' + answers.length + ' respuestas; se usan las ' + banks.MAX_ANSWERS + ' con más puntos.');
            answers = answers.slice(0, banks.MAX_ANSWERS);
          }
          kept.push(fmt.question(q.text, answers));
        }
        if (!kept.length) continue;
        bank.push(fmt.group(group.name, kept, warnings));
      }
      if (!bank.length) return { ok: false, error: 'No se encontró ninguna pregunta válida.' };
      return { ok: true, bank: bank, warnings: warnings };
    }

    const GAME_FORMAT = {
      columns: ['juego', 'ronda', 'pregunta', 'respuesta', 'puntos'],
      numberCol: 'ronda',
      headerKey: function (c) { return c.trim().toLowerCase(); },
      noNumber: 'falta el número de ronda.',
      qWord: 'ronda',
      noText: 'no tiene pregunta (se omitió).',
      answer: function (t, p) { return { t: t, p: p }; },
      question: function (text, answers) {
        return { q: text, a: answers.map(function (x) { return [x.t, x.p]; }) };
      },
      group: function (name, rounds) { return { name: name, rounds: rounds }; },
    };

    const FM_FORMAT = {
      columns: ['juego', 'numero', 'pregunta', 'respuesta', 'puntos', 'variantes'],
      numberCol: 'numero',
      headerKey: function (c) { return stripAccents(c.trim().toLowerCase()); },
      noNumber: 'falta el número de pregunta.',
      qWord: 'pregunta',
      noText: 'no tiene texto de pregunta (se omitió).',
      answer: function (t, p, cells, cellOf, warn) {
        const parsed = fmParseVariants(t, cellOf(cells, 'variantes'));
        (parsed.warnings || []).forEach(warn);
        return { t: t, p: p, v: parsed.v.slice() };
      },
      question: function (text, answers) {
        return { q: text, a: answers.map(function (x) { return { t: x.t, p: x.p, v: x.v }; }) };
      },
      group: function (name, qs, warnings) {
        if (qs.length > banks.FM_QUESTIONS) {
          warnings.push(name + ': tiene ' + qs.length + ' preguntas; Dinero rápido usa las primeras ' + banks.FM_QUESTIONS + '.');
          qs = qs.slice(0, banks.FM_QUESTIONS);
        } else if (qs.length < banks.FM_QUESTIONS) {
          warnings.push(name + ': tiene ' + qs.length + ' pregunta(s); lo normal son ' + banks.FM_QUESTIONS + '.');
        }
        return { name: name, qs: qs };
      },
    };

    const parseBankCSV = function (text) {
      return parseBank(text, GAME_FORMAT);
    };

    const parseFmCSV = function (text) {
      return parseBank(text, FM_FORMAT);
    };

  return { decodeCSV, parseBankCSV, parseFmCSV };
}

module.exports = { makeBefore };
