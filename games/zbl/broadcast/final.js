// The final screen either game ends on: a title, a team line and a score.
(function (ZB) {
  'use strict';

  const B = ZB.bc;
  // the final screen's fade in (the stylesheet's transition)
  const FADE_MS = 1000;

  // Which final is up: '' for none, else its kind, with '+' when it throws confetti.
  B.lastFinal = '';

  // fin: { title, team, line (CSS colour), score, titleSize?, confetti } or null;
  // kind: which game's final it is ('game', 'fm').
  B.showFinal = function showFinal(fin, kind, reset) {
    const el = B.el;
    const id = fin ? kind + (fin.confetti ? '+' : '') : '';
    if (fin) {
      B.setText(el.fTitle, B.text(fin.title));
      B.setText(el.fTeam, B.text(fin.team));
      el.fTeam.hidden = !fin.team;
      el.fTeam.style.setProperty('--line', fin.line || '#fff');
      el.fTeam.style.color = fin.line && fin.line !== '#fff' ? fin.line : '';
      B.writeNumber(el.fScore, String(B.int(fin.score)));
      if (fin.titleSize) el.fTitle.style.fontSize = fin.titleSize + 'px';
      else el.fTitle.style.removeProperty('font-size');
    }
    if (id === B.lastFinal) return;
    const wasOn = B.lastFinal !== '';
    B.lastFinal = id;
    B.toggle(el.final, 'on', !!fin);
    B.afterIn('frozen', !!fin, reset, FADE_MS);
    if (fin && !wasOn) {
      if (reset) el.final.classList.remove('pop');
      else B.restart(el.final, 'pop');
    }
  };
})(globalThis.ZB = globalThis.ZB || {});
