import { FM_QUESTIONS, MAX_ANSWERS, cleanText, fmParseVariants } from './banks.js';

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

// The host's own strict UTF-8 decoder where it has one (every browser
// does): the same bytes refused, the byte-order mark kept, many times
// faster. Windows-1252 stays written out: not every host's table is the
// browsers' one. Found once, at the first file.
let native;
function nativeUtf8() {
  if (native === undefined) {
    native = null;
    try {
      if (typeof TextDecoder === 'function') native = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
    } catch (e) {
      native = null;
    }
  }
  return native;
}

function decodeUtf8(bytes) {
  const dec = nativeUtf8();
  if (!dec) return decodeUtf8Strict(bytes);
  try {
    return dec.decode(bytes);
  } catch (e) {
    return null;
  }
}

export function decodeCSV(data) {
  if (typeof data === 'string') return data;
  const bytes = toBytes(data);
  const text = decodeUtf8(bytes);
  return text === null ? decodeCp1252(bytes) : text;
}

// ------------------------------------------------------------ row reading

// The separator that splits the first line into the most pieces; comma,
// then semicolon, then tab on a tie.
function chooseSeparator(text, from) {
  let end = text.indexOf('\n', from);
  if (end < 0) end = text.length;
  if (end > from && text.charCodeAt(end - 1) === 13) end--;
  const count = [0, 0, 0];
  for (let i = from; i < end; i++) {
    const c = text.charCodeAt(i);
    if (c === 44) count[0]++;
    else if (c === 59) count[1]++;
    else if (c === 9) count[2]++;
  }
  let best = 0;
  if (count[1] > count[best]) best = 1;
  if (count[2] > count[best]) best = 2;
  return [44, 59, 9][best];
}

function blankRow(cells) {
  for (let k = 0; k < cells.length; k++) if (cells[k].trim() !== '') return false;
  return true;
}

// Reads the rows and hands each one that is not blank to onRow (cells,
// line) as it ends, without keeping them; `line` is the row's 1-based
// position among all the rows of the file (blank ones included), the row a
// spreadsheet shows. onRow returning a value stops the reading with it.
function eachRow(text, onRow) {
  const from = text.charCodeAt(0) === 0xFEFF ? 1 : 0;
  const sep = chooseSeparator(text, from);
  const n = text.length;
  let row = [];
  let cell = '';
  let quoted = false;
  let start = from;
  let line = 0;
  const endRow = () => {
    line++;
    const cells = row;
    row = [];
    return blankRow(cells) ? undefined : onRow(cells, line);
  };
  for (let i = from; i < n; i++) {
    const c = text.charCodeAt(i);
    if (quoted) {
      if (c === 34) {
        if (text.charCodeAt(i + 1) === 34) { cell += text.slice(start, i + 1); i++; start = i + 1; }
        else { cell += text.slice(start, i); quoted = false; start = i + 1; }
      }
      continue;
    }
    if (c === 34) {
      cell += text.slice(start, i); quoted = true; start = i + 1;
    } else if (c === sep) {
      row.push(cell + text.slice(start, i)); cell = ''; start = i + 1;
    } else if (c === 10 || c === 13) {
      row.push(cell + text.slice(start, i)); cell = '';
      if (c === 13 && text.charCodeAt(i + 1) === 10) i++;
      start = i + 1;
      const stop = endRow();
      if (stop !== undefined) return stop;
    }
  }
  cell += text.slice(start, n);
  if (cell !== '' || row.length) {
    row.push(cell);
    return endRow();
  }
  return undefined;
}

// ------------------------------------------------------------ importing



function stripAccents(s) {
  return s.normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

// Leading integer after dropping everything but digits and '-', so that
// "1,000", "1.000" and "50 pts" all read. Values beyond the exact integer
// range count as unreadable: they would not survive the JSON store. A cell
// of plain digits, the usual one, is read without the regular expressions.
function readPoints(raw) {
  const n = raw.length;
  if (n > 0 && n < 16) {
    let v = 0;
    let i = 0;
    for (; i < n; i++) {
      const d = raw.charCodeAt(i) - 48;
      if (d < 0 || d > 9) break;
      v = v * 10 + d;
    }
    if (i === n) return v;
  }
  const m = /^-?\d+/.exec(raw.replace(/[^0-9-]/g, ''));
  if (!m) return null;
  const v = Number(m[0]);
  return Number.isSafeInteger(v) ? v + 0 : null;
}

const toNumber = Number;
function numericValue(text) {
  const v = toNumber(text);
  return v === v ? v : 0; // NaN counts as 0
}

// Sorting is stable: equal keys keep their order of appearance.
const byNumber = (a, b) => a.key - b.key;

const NOT_CSV = 'El archivo no parece un CSV de preguntas: guárdalo desde la hoja de cálculo como «CSV» y vuelve a importarlo.';

// A file that is not text (a picture, a spreadsheet's own format) or whose
// first line with something on it has no separator at all is not read as
// rows: its row messages would only mislead.
function notCsv(text) {
  const head = text.length > 8192 ? text.slice(0, 8192) : text;
  let control = 0;
  for (let i = 0; i < head.length; i++) {
    const c = head.charCodeAt(i);
    if (c === 0) return true;
    if ((c < 32 && c !== 9 && c !== 10 && c !== 13) || c === 127) control++;
  }
  if (control * 100 > head.length) return true;
  const line = head.split('\n').find((l) => l.replace(/^\uFEFF/, '').trim() !== '');
  return line !== undefined && !/[,;\t]/.test(line);
}

// Shared reader of both formats, building the bank as the rows come. `fmt`
// names the columns, the texts that differ and how an answer row becomes
// an answer (with its points at fmt.points).
function parseBank(text, fmt) {
  const col = {};
  fmt.columns.forEach(function (name, k) { col[name] = k; });
  const warnings = [];
  const groups = [];
  const groupByName = new Map();
  let first = true;
  let game = '';
  let number = '';
  let cg = 0, cn = 1, cq = 2, ca = 3, cp = 4, cv = 5;
  const cellAt = (cells, k) => (k < cells.length ? cells[k] : '');

  const source = typeof text === 'string' ? text : String(text == null ? '' : text);
  if (notCsv(source)) return { ok: false, error: NOT_CSV };
  const error = eachRow(source, function (cells, r) {
    if (first) {
      first = false;
      const head = cells.map(fmt.headerKey);
      if (head.indexOf('respuesta') >= 0) {
        fmt.columns.forEach(function (name) {
          const at = head.indexOf(name);
          if (at >= 0) col[name] = at;
        });
        cg = col.juego; cn = col[fmt.numberCol]; cq = col.pregunta; ca = col.respuesta; cp = col.puntos;
        cv = col.variantes;
        return undefined;
      }
    }
    game = cellAt(cells, cg).trim() || game;
    number = cellAt(cells, cn).trim() || number;
    if (!game) return 'Fila ' + r + ': falta el nombre del juego.';
    if (!number) return 'Fila ' + r + ': ' + fmt.noNumber;

    let group = groupByName.get(game);
    if (!group) {
      group = { name: game, qs: [], byNumber: new Map() };
      groupByName.set(game, group);
      groups.push(group);
    }
    let q = group.byNumber.get(number);
    if (!q) {
      q = { number: number, key: numericValue(number), text: '', answers: [] };
      group.byNumber.set(number, q);
      group.qs.push(q);
    }
    if (!q.text) q.text = cleanText(cellAt(cells, cq));
    const aText = cleanText(cellAt(cells, ca));
    if (!aText) return undefined;

    const p = readPoints(cellAt(cells, cp));
    if (p === null) return 'Fila ' + r + ': los puntos de "' + aText + '" no son un número.';
    q.answers.push(fmt.answer(aText, p, cellAt(cells, cv), function (w) {
      warnings.push(game + ', ' + fmt.qWord + ' ' + number + ', "' + aText + '": ' + w);
    }));
    return undefined;
  });
  if (error !== undefined) return { ok: false, error: error };
  if (first) return { ok: false, error: 'El archivo está vacío.' };

  const byPoints = fmt.byPoints;
  const bank = [];
  for (const group of groups) {
    const kept = [];
    for (const q of group.qs.sort(byNumber)) {
      if (!q.text) { warnings.push(group.name + ', ' + fmt.qWord + ' ' + q.number + ': ' + fmt.noText); continue; }
      let answers = q.answers;
      if (!answers.length) {
        warnings.push(group.name + ', ' + fmt.qWord + ' ' + q.number + ': no tiene respuestas (se omitió).');
        continue;
      }
      answers.sort(byPoints);
      if (answers.length > MAX_ANSWERS) {
        warnings.push(group.name + ', ' + fmt.qWord + ' ' + q.number + ': tiene ' + answers.length
          + ' respuestas; se usan las ' + MAX_ANSWERS + ' con más puntos.');
        answers = answers.slice(0, MAX_ANSWERS);
      }
      kept.push({ q: q.text, a: answers });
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
  answer: function (t, p) { return [t, p]; },
  byPoints: function (x, y) { return y[1] - x[1]; },
  group: function (name, rounds) { return { name: name, rounds: rounds }; },
};

const FM_FORMAT = {
  columns: ['juego', 'numero', 'pregunta', 'respuesta', 'puntos', 'variantes'],
  numberCol: 'numero',
  headerKey: function (c) { return stripAccents(c.trim().toLowerCase()); },
  noNumber: 'falta el número de pregunta.',
  qWord: 'pregunta',
  noText: 'no tiene texto de pregunta (se omitió).',
  answer: function (t, p, variants, warn) {
    const parsed = fmParseVariants(t, variants);
    for (const w of parsed.warnings) warn(w);
    return { t: t, p: p, v: parsed.v };
  },
  byPoints: function (x, y) { return y.p - x.p; },
  group: function (name, qs, warnings) {
    if (qs.length > FM_QUESTIONS) {
      warnings.push(name + ': tiene ' + qs.length + ' preguntas; Dinero rápido usa las primeras ' + FM_QUESTIONS + '.');
      qs = qs.slice(0, FM_QUESTIONS);
    } else if (qs.length < FM_QUESTIONS) {
      warnings.push(name + ': tiene ' + qs.length + ' pregunta(s); lo normal son ' + FM_QUESTIONS + '.');
    }
    return { name: name, qs: qs };
  },
};

export function parseBankCSV(text) {
  return parseBank(text, GAME_FORMAT);
}

export function parseFmCSV(text) {
  return parseBank(text, FM_FORMAT);
}

// ------------------------------------------------------------ exporting

function csvCell(value) {
  const s = value == null ? '' : String(value);
  return /[",;\r\n]/.test(s) ? '"' + s.replace(/"/g, '""') + '"' : s;
}

function csvText(header, rows) {
  return '\uFEFF' + [header].concat(rows).map(function (cells) {
    return cells.map(csvCell).join(',') + '\r\n';
  }).join('');
}

function answerPair(a) {
  return Array.isArray(a) ? { t: a[0], p: a[1] } : { t: a && a.t, p: a && a.p };
}

export function bankToCSV(bank) {
  const rows = [];
  (bank || []).forEach(function (game) {
    ((game && game.rounds) || []).forEach(function (q, qi) {
      const answers = (q && q.a) || [];
      // A question without answers still gets a row, so it is not lost.
      if (!answers.length) rows.push([game.name, qi + 1, q && q.q, '', '']);
      answers.forEach(function (a, ai) {
        const x = answerPair(a);
        rows.push([game.name, qi + 1, ai === 0 ? q.q : '', x.t, x.p]);
      });
    });
  });
  return csvText(['Juego', 'Ronda', 'Pregunta', 'Respuesta', 'Puntos'], rows);
}

export function fmBankToCSV(bank) {
  const rows = [];
  (bank || []).forEach(function (set) {
    ((set && set.qs) || []).forEach(function (q, qi) {
      const answers = (q && q.a) || [];
      if (!answers.length) rows.push([set.name, qi + 1, q && q.q, '', '', '']);
      answers.forEach(function (a, ai) {
        const v = Array.isArray(a && a.v) ? a.v.join(' / ') : '';
        rows.push([set.name, qi + 1, ai === 0 ? q.q : '', a && a.t, a && a.p, v]);
      });
    });
  });
  return csvText(['Juego', 'Número', 'Pregunta', 'Respuesta', 'Puntos', 'Variantes'], rows);
}

// Exposed for the tests.
export function readCSVRows(text) {
  const rows = [];
  eachRow(String(text == null ? '' : text), function (cells) { rows.push(cells); });
  return rows;
}
