// Question banks: limits, acceptance and storage of both banks, the answer
// normal form, variant lists and the validation of an edited question.
// Pure logic; localStorage is touched only inside the load/save/clear functions.
(function (ZB) {
  'use strict';

  ZB.MAX_ANSWERS = 8;     // answers per question, and positions on the board
  ZB.FM_QUESTIONS = 5;    // questions played from a Fast Money set
  ZB.FM_MIN_VARIANTS = 3; // fewer only gives a warning
  ZB.FM_MAX_VARIANTS = 10;

  const isList = (v) => Array.isArray(v) && v.length > 0;
  const isRecord = ZB.isRecord;
  const isQuestion = (q) => isRecord(q) && typeof q.q === 'string' && isList(q.a);
  const isPair = (a) => Array.isArray(a) && typeof a[0] === 'string' && Number.isFinite(a[1]);

  // A stored game bank is accepted when it is a non-empty list of games, each
  // with a non-empty `rounds` list of questions with a text `q` and a
  // non-empty list `a` of answers, each a pair of a text and a number: one
  // damaged answer would otherwise reach the board and every redraw.
  ZB.validBank = function validBank(bank) {
    return isList(bank) && bank.every((g) => isRecord(g) && isList(g.rounds)
      && g.rounds.every((q) => isQuestion(q) && q.a.every(isPair)));
  };

  // A stored Fast Money bank is accepted when it is a non-empty list of sets,
  // each with a non-empty `qs` list of questions with a text `q` and a
  // non-empty list `a` of answers with a text `t`, a number `p` and a list `v`.
  ZB.validFmBank = function validFmBank(bank) {
    const isAnswer = (a) => isRecord(a) && typeof a.t === 'string' && Number.isFinite(a.p) && Array.isArray(a.v);
    return isList(bank) && bank.every((s) => isRecord(s) && isList(s.qs)
      && s.qs.every((q) => isQuestion(q) && q.a.every(isAnswer)));
  };

  function loadFrom(key, accept, builtin) {
    const stored = ZB.readStored(key);
    if (accept(stored)) return { bank: stored, custom: true };
    return { bank: ZB.clone(builtin), custom: false };
  }

  function saveTo(key, bank) {
    try {
      localStorage.setItem(key, JSON.stringify(bank));
      return true;
    } catch (e) {
      return false;
    }
  }

  function clear(key) {
    try {
      localStorage.removeItem(key);
    } catch (e) {
      // A blocked store keeps its key; nothing else can be done.
    }
  }

  ZB.loadBank = () => loadFrom(ZB.KEYS.bank, ZB.validBank, ZB.DEFAULT_BANK);
  ZB.loadFmBank = () => loadFrom(ZB.KEYS.fmBank, ZB.validFmBank, ZB.DEFAULT_FM_BANK);
  ZB.saveBank = (bank) => saveTo(ZB.KEYS.bank, bank);
  ZB.saveFmBank = (bank) => saveTo(ZB.KEYS.fmBank, bank);
  ZB.clearBank = () => clear(ZB.KEYS.bank);
  ZB.clearFmBank = () => clear(ZB.KEYS.fmBank);

  const ARTICLES = new Set(['el', 'la', 'los', 'las', 'un', 'una', 'unos', 'unas', 'mi', 'mis', 'su', 'sus']);

  // The answer normal form: lower case, no accents, only letters and digits
  // separated by single spaces, leading articles dropped, one final "s"
  // removed from words longer than 3 characters.
  ZB.fmNorm = function fmNorm(text) {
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
  ZB.fmParseVariants = function fmParseVariants(answer, text) {
    const source = Array.isArray(text) ? text.join('/') : (text == null ? '' : String(text));
    const seen = new Set([ZB.fmNorm(answer)]);
    let v = [];
    for (const piece of source.split(/[/|]/)) {
      const item = cleanText(piece);
      const norm = ZB.fmNorm(item);
      if (!item || seen.has(norm)) continue;
      seen.add(norm);
      v.push(item);
    }
    const warnings = [];
    if (v.length < ZB.FM_MIN_VARIANTS) {
      warnings.push('tiene ' + v.length + ' variante(s); se recomiendan al menos ' + ZB.FM_MIN_VARIANTS + '.');
    } else if (v.length > ZB.FM_MAX_VARIANTS) {
      warnings.push('tiene ' + v.length + ' variantes; se usan las primeras ' + ZB.FM_MAX_VARIANTS + '.');
      v = v.slice(0, ZB.FM_MAX_VARIANTS);
    }
    return { v, warnings };
  };

  const fail = (error) => ({ ok: false, error });

  // Shared validation of the editor's form content { q, a: [{ t, p, v }] }
  // (a row may also be a list [t, p, v]); `live` is the LiveQuestionInfo of
  // the question when it is in play. Gives { ok: false, error } or { q, rows } with
  // cleaned texts and integer points, in the entered order.
  function checkQuestion(data, live, lockedMessage) {
    const form = isRecord(data) ? data : {};
    const q = cleanText(form.q);
    const rows = (Array.isArray(form.a) ? form.a : []).map((row) => {
      const r = Array.isArray(row) ? { t: row[0], p: row[1], v: row[2] } : (isRecord(row) ? row : {});
      return { t: cleanText(r.t), p: (r.p == null ? '' : String(r.p)).trim(), v: r.v };
    });
    if (!q) return fail('Escribe la pregunta.');
    if (rows.length === 0) return fail('La pregunta necesita al menos una respuesta.');
    if (rows.length > ZB.MAX_ANSWERS) return fail('Máximo ' + ZB.MAX_ANSWERS + ' respuestas por pregunta.');
    if (live && rows.length !== live.count) {
      return fail('La pregunta está en juego: no se pueden agregar ni quitar respuestas ahora.');
    }
    const locked = live && Array.isArray(live.locked) ? live.locked : [];
    for (let i = 0; i < rows.length; i++) {
      const row = rows[i];
      const pos = i + 1;
      if (!row.t) return fail('Respuesta ' + pos + ': falta el texto.');
      if (!/^[0-9]+$/.test(row.p)) {
        return fail('Respuesta ' + pos + ': los puntos deben ser un número entero (0 o más).');
      }
      // Kept exact, as everywhere else points are read.
      row.p = Math.min(Number(row.p), Number.MAX_SAFE_INTEGER);
      if (live && locked[i] != null && row.p !== locked[i]) {
        return fail('Respuesta ' + pos + ' («' + row.t + '»): ' + lockedMessage + '; sus puntos no se pueden cambiar.');
      }
    }
    return { q, rows };
  }

  // Most points first; equal points keep the entered order.
  const byPoints = (rows) => rows.slice().sort((x, y) => y.p - x.p);

  // Validates an edited game question: { ok: true, q: { q, a: [[t, p]] } }
  // (q is the bank record, as for Fast Money), or { ok: false, error }.
  ZB.editRound = function editRound(data, live) {
    const c = checkQuestion(data, live, 'ya salió en pantalla');
    if (c.error) return c;
    let rows = c.rows;
    if (live) {
      for (let i = 1; i < rows.length; i++) {
        if (rows[i].p > rows[i - 1].p) {
          return fail('La pregunta está en juego: el orden del tablero no puede cambiar (la respuesta ' + (i + 1)
            + ' no puede valer más que la ' + i + ').');
        }
      }
    } else {
      rows = byPoints(rows);
    }
    return { ok: true, q: { q: c.q, a: rows.map((r) => [r.t, r.p]) } };
  };

  // Validates an edited Fast Money question: { ok: true, q: { q, a: [{ t, p, v }] }, warnings },
  // or { ok: false, error }.
  ZB.editFmQuestion = function editFmQuestion(data, live) {
    const c = checkQuestion(data, live, 'ya se capturó en este Dinero rápido');
    if (c.error) return c;
    const warnings = [];
    let rows = c.rows.map((r) => {
      const parsed = ZB.fmParseVariants(r.t, r.v);
      for (const w of parsed.warnings) warnings.push('«' + r.t + '»: ' + w);
      return { t: r.t, p: r.p, v: parsed.v };
    });
    if (!live) rows = byPoints(rows);
    return { ok: true, q: { q: c.q, a: rows }, warnings };
  };
})(globalThis.ZB = globalThis.ZB || {});
