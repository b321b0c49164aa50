// The main-game layer: round box, team panels with their strikes, the pool,
// the eight-slot board, the question banner, the waiting screen's text and,
// while the main game is on screen, its lights and its final.
import { afterIn, B, int, later, restart, setSituation, setText, text, toggle } from './stage.js';
import { TIMING } from '../rules/timing.js';
import { bcBoard } from './board.js';
import { bcTyping } from './typing.js';
import { charCount, isRecord } from '../common.js';
import { heldPrize, num, releasePrize } from './counters.js';
import { multLabel, teamName } from '../rules/game.js';
import { fitText } from './fit.js';
import { showFinal } from './final.js';

const TEAMS = ['A', 'B'];
const WAIT_TEXT = 'Empezaremos en un momento…';
const WAIT_NEXT_TEXT = 'Preparándonos para la siguiente ronda…';
// the waiting screen's fade in (the stylesheet's transition)
const WAIT_IN_MS = 700;
// a card's flip (.6 s in the stylesheet) and a margin
const SETTLE_MS = 750;



// The size a question starts from, by its length; it is then fitted to its
// box as measured (fit.js), on as many lines as the box holds. Team names
// take the largest size that fits their area.
const NAME_MAX = 40;

function questionSize(n) {
  if (n <= 40) return 52;
  if (n <= 60) return 44;
  if (n <= 85) return 38;
  return 32;
}

function scoreOf(s, t) {
  return isRecord(s.teams) && isRecord(s.teams[t]) ? int(s.teams[t].score) : 0;
}

function writeName(t, name) {
  const e = B.el['name' + t];
  if (e.textContent === name && e.style.fontSize) return;
  e.textContent = name;
  fitText(e, { max: NAME_MAX, min: 14, wrap: true });
}

function renderTeams(s, reset) {
  const phase = s.phase;
  const hold = heldPrize();
  TEAMS.forEach((t) => {
    const panel = B.el['team' + t];
    writeName(t, teamName(s, t));
    const held = hold && hold.team === t ? hold.points : 0;
    num(t, B.el['score' + t], scoreOf(s, t) - held, reset, 1400);
    toggle(panel, 'active', (phase === 'PLAY' || phase === 'STEAL') && s.control === t);
    toggle(panel, 'dim', phase === 'STEAL' && s.control !== t);
    toggle(panel, 'champ', !B.fmOn && phase === 'GAME_OVER' && s.winner === t);
    let lit = 0;
    if (s.starter === 'A' || s.starter === 'B') {
      lit = s.starter === t ? int(s.strikes) : s.stealFailed === true ? 1 : 0;
    }
    B.el['strikes' + t].forEach((slot, i) => {
      const on = i < lit;
      if (on && !slot.classList.contains('on') && !reset) restart(slot, 'pop');
      if (reset) slot.classList.remove('pop');
      toggle(slot, 'on', on);
    });
  });
}

function renderPool(s, reset) {
  const hold = heldPrize();
  if (num('pool', B.el.poolValue, hold ? hold.points : int(s.pool), reset) > 0) restart(B.el.pool, 'bump');
}

// Rebuilds the eight slots for the question in play when the board identity changed.
export function buildBoard(q) {
  return bcBoard.build(B, q, B.layout);
}

function renderBoard(s, reset) {
  const q = isRecord(s.q) ? s.q : null;
  // a row already shown on the board before a rebuild is not typed again
  const rebuilt = buildBoard(q);
  const answers = bcBoard.answersOf(q);
  B.tiles.forEach((tile, i) => {
    const a = answers[i];
    if (!a) {
      toggle(tile, 'empty', !!q || !B.attract);
      toggle(tile, 'shown', false);
      toggle(tile, 'late', false);
      toggle(tile.parts.card, 'settled', false);
      return;
    }
    toggle(tile, 'empty', false);
    const turning = a.shown && !tile.classList.contains('shown') && !reset;
    // A card turned over glows; the list board has no cards to turn.
    if (turning && B.layout !== 'lista') restart(tile.parts.hot, 'glow');
    if (reset) tile.parts.hot.classList.remove('glow');
    if (!a.shown) bcTyping.stop(tile);
    else if (turning && B.layout === 'lista' && !rebuilt) bcTyping.start(tile);
    // flat at once on a reset; after its flip otherwise (board.js), and at
    // the latest once the flip's time is over: a page that gets no frames
    // never hears the transition end
    if (!a.shown || turning) toggle(tile.parts.card, 'settled', false);
    else if (reset) toggle(tile.parts.card, 'settled', true);
    if (turning) {
      later(SETTLE_MS, () => { if (tile.classList.contains('shown')) toggle(tile.parts.card, 'settled', true); });
    }
    toggle(tile, 'shown', a.shown);
    toggle(tile, 'late', a.late);
  });
}

function renderQuestion(s) {
  const q = isRecord(s.q) ? s.q : null;
  const qt = q ? text(q.text) : '';
  if (q && qt !== B.qShown) {
    B.qShown = qt;
    B.el.qText.textContent = qt;
    fitText(B.el.qText, { max: questionSize(charCount(qt)), min: 18, wrap: true });
  }
  toggle(B.el.question, 'on', s.showQuestion === true && !!q);
}

function renderRound(s, reset) {
  const phase = s.phase;
  toggle(B.el.waiting, 'off', s.waiting !== true);
  afterIn('covered', s.waiting === true, reset, WAIT_IN_MS);
  const between = int(s.round) > 0 && phase !== 'GAME_OVER';
  setText(B.el.wText, between ? B.theme.waitNext || WAIT_NEXT_TEXT : B.theme.wait || WAIT_TEXT);

  const tiebreak = int(s.round) > int(s.totalRounds);
  const mult = isRecord(s.q) && int(s.q.mult) >= 1 ? int(s.q.mult) : 1;
  setText(B.el.roundNum, tiebreak ? 'D' : String(Math.max(1, int(s.round))));
  setText(B.el.roundType, tiebreak ? 'DESEMPATE' : multLabel(mult));
  toggle(B.el.roundType, 'x2', mult === 2);
  toggle(B.el.roundType, 'x3', mult >= 3);
}

function finalOf(s) {
  if (s.phase !== 'GAME_OVER') return null;
  if (s.winner === 'A' || s.winner === 'B') {
    const t = s.winner;
    return {
      title: '¡GANADOR!', team: teamName(s, t), line: t === 'A' ? 'var(--team-a)' : 'var(--team-b)',
      score: scoreOf(s, t), confetti: true,
    };
  }
  return {
    title: '¡EMPATE!', team: teamName(s, 'A') + '  ·  ' + teamName(s, 'B'), tie: [teamName(s, 'A'), teamName(s, 'B')], line: '#fff',
    score: scoreOf(s, 'A'), confetti: false,
  };
}

export const mainBoard = {
  render(s, reset) {
    if (!B.fmOn) setSituation(s.phase === 'STEAL', s.phase === 'GAME_OVER' && s.winner !== 'TIE', reset);
    renderRound(s, reset);
    renderTeams(s, reset);
    renderPool(s, reset);
    renderBoard(s, reset);
    renderQuestion(s);
    if (!B.fmOn) showFinal(finalOf(s), 'game', reset);
  },

  // The round-win moment: right after an award by hand, a little after the
  // reveal or the failed-steal strike that closed the round.
  effect(fx) {
    if (!isRecord(fx.award)) return;
    if (fx.type === 'reveal') later(TIMING.winAfterReveal, releasePrize);
    else if (fx.type === 'strike') later(TIMING.winAfterSteal, releasePrize);
    else if (fx.type === 'award') releasePrize();
  },

  // Ends at once the looks of strikes that pending steps would have ended.
  reset() {
    B.el.board.classList.remove('xglow');
    B.el.xLayer.replaceChildren();
  },

  // The picture before the first update: default names, eight dark slots.
  idle() {
    writeName('A', 'EQUIPO A');
    writeName('B', 'EQUIPO B');
    num('pool', B.el.poolValue, 0, true);
    TEAMS.forEach((t) => num(t, B.el['score' + t], 0, true));
    buildBoard(null);
    B.tiles.forEach((tile) => tile.classList.add('empty'));
  },
};
