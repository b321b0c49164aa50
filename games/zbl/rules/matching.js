(function (ZB) {
  'use strict';

  // Levenshtein distance keeping only two rows of the table; texts are short
  // (a normalised answer), so the quadratic cost is immaterial.
  function editDistance(a, b) {
    if (a === b) return 0;
    if (!a.length) return b.length;
    if (!b.length) return a.length;
    let prev = new Array(b.length + 1);
    let cur = new Array(b.length + 1);
    for (let j = 0; j <= b.length; j++) prev[j] = j;
    for (let i = 1; i <= a.length; i++) {
      cur[0] = i;
      const ca = a.charCodeAt(i - 1);
      for (let j = 1; j <= b.length; j++) {
        const cost = ca === b.charCodeAt(j - 1) ? 0 : 1;
        const del = prev[j] + 1;
        const ins = cur[j - 1] + 1;
        const sub = prev[j - 1] + cost;
        cur[j] = del < ins ? (del < sub ? del : sub) : (ins < sub ? ins : sub);
      }
      const t = prev; prev = cur; cur = t;
    }
    return prev[b.length];
  }

  // Scores are sums of tenths, hundredths and thousandths; rounding gives the
  // plain decimal value (2.031, not 2.0309999…) so equal scores compare equal.
  function round6(x) {
    return Math.round(x * 1e6) / 1e6;
  }

  function allowanceFor(n) {
    if (n >= 8) return 2;
    if (n >= 4) return 1;
    return 0;
  }

  // Matches one normalised form against the normalised typed text, trying the
  // tests in their order of quality; null when none holds.
  function matchForm(nt, n, allowance, nv) {
    if (nv === nt) return { kind: 'exact', score: 0 };
    if (allowance > 0 && Math.abs(nv.length - n) <= allowance) {
      const d = editDistance(nt, nv);
      if (d <= allowance) return { kind: 'fuzzy', score: 1 + 0.1 * d };
    }
    if (n >= 2 && nv.startsWith(nt)) return { kind: 'prefix', score: 2 + (nv.length - n) / 100 };
    if (n >= 3 && nv.includes(' ' + nt)) return { kind: 'prefix', score: 2.5 };
    return null;
  }

  function formsOf(answer) {
    if (!answer || typeof answer !== 'object') return [];
    const forms = [answer.t == null ? '' : String(answer.t)];
    if (Array.isArray(answer.v)) {
      for (const x of answer.v) forms.push(x == null ? '' : String(x));
    }
    return forms;
  }

  ZB.fmSuggest = function (question, typed, max) {
    let limit = Math.floor(Number(max));
    if (!(limit > 0)) limit = 6;
    if (!question || !Array.isArray(question.a)) return [];
    const nt = ZB.fmNorm(typed);
    if (!nt) return [];
    const n = nt.length;
    const allowance = allowanceFor(n);

    const found = [];
    question.a.forEach(function (answer, g) {
      formsOf(answer).forEach(function (form, k) {
        const m = matchForm(nt, n, allowance, ZB.fmNorm(form));
        if (!m) return;
        const score = round6(m.score + (k >= 1 ? 0.001 : 0));
        found.push({ g: g, v: form, kind: m.kind, score: score, order: found.length });
      });
    });

    found.sort(function (x, y) {
      return (x.score - y.score) || (x.g - y.g) || (x.order - y.order);
    });

    const out = [];
    const perAnswer = {};
    for (const m of found) {
      if (out.length >= limit) break;
      const kept = perAnswer[m.g] || 0;
      if (kept >= 2) continue;
      perAnswer[m.g] = kept + 1;
      out.push({ g: m.g, v: m.v, kind: m.kind, score: m.score });
    }
    return out;
  };

  ZB.fmStrong = function (question, typed) {
    const best = ZB.fmSuggest(question, typed, 1)[0];
    return best && (best.kind === 'exact' || best.kind === 'fuzzy') ? best : null;
  };

  // Exposed for the tests and the benchmark.
  ZB.editDistance = editDistance;
})(globalThis.ZB = globalThis.ZB || {});
