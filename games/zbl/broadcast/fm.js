// The Fast Money layer. Its regions (title and team boxes, board, total bar,
// clock) are in place in the page; while Fast Money is on screen it sets the
// stage's lights and takes the final screen, which has no result yet.
(function (ZB) {
  'use strict';

  // The result waits this long after the reveal that decided it.
  const RESULT_HOLD_MS = 1500;

  const B = ZB.bc;

  let resultHoldUntil = 0;
  let takenFrom = null;

  // Taken once from each update's effect, like the round prize.
  function holdResult() {
    if (B.fx === takenFrom) return;
    takenFrom = B.fx;
    if (takenFrom && (takenFrom.win || takenFrom.lose)) resultHoldUntil = Date.now() + RESULT_HOLD_MS;
  }

  function resultVisible(fm) {
    return !!fm.showResult && !!fm.result && Date.now() >= resultHoldUntil;
  }

  B.addLayer({
    render(s, reset) {
      holdResult();
      if (!B.fmOn) return;
      B.toggle(B.el.stage, 'theme-steal', false);
      B.toggle(B.el.stage, 'theme-gold', resultVisible(s.fm) && s.fm.result === 'win');
      B.showFinal(null, 'fm', reset);
    },
    effect() {},
    reset() {
      resultHoldUntil = 0;
    },
  });
})(globalThis.ZB = globalThis.ZB || {});
