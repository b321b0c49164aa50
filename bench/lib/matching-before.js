'use strict';
// fmSuggest as it was before the normal forms were kept per question and the
// edit distance was bounded: every form normalised again on each call, the
// whole distance table filled. Kept only so the benchmark can print the
// figure it is compared with, and check that both give the same lists.
// `banks`: the exports of games/zbl/banks/banks.js (fmNorm).
function makeBefore(banks) {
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
  const round6 = (x) => Math.round(x * 1e6) / 1e6;
  const allowanceFor = (n) => (n >= 8 ? 2 : n >= 4 ? 1 : 0);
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
    if (Array.isArray(answer.v)) for (const x of answer.v) forms.push(x == null ? '' : String(x));
    return forms;
  }
  return function fmSuggest(question, typed, max) {
    let limit = Math.floor(Number(max));
    if (!(limit > 0)) limit = 6;
    if (!question || !Array.isArray(question.a)) return [];
    const nt = banks.fmNorm(typed);
    if (!nt) return [];
    const n = nt.length;
    const allowance = allowanceFor(n);
    const found = [];
    question.a.forEach((answer, g) => {
      formsOf(answer).forEach((form, k) => {
        const m = matchForm(nt, n, allowance, banks.fmNorm(form));
        if (!m) return;
        found.push({ g, v: form, kind: m.kind, score: round6(m.score + (k >= 1 ? 0.001 : 0)), order: found.length });
      });
    });
    found.sort((x, y) => (x.score - y.score) || (x.g - y.g) || (x.order - y.order));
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
}

module.exports = { makeBefore };
