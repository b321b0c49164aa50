import { TIMING } from '../rules/timing.js';

// What an effect sounds like: a list of steps in time order, each
// { at: ms, cue, arg } (play a cue; `arg` only for cues that take one) or
// { at: ms, hold: seconds } (keep the next music waiting). Steps at 0 run at
// once; the panel keeps the later ones as timers it can cancel.
function play(at, cue, arg) {
  const step = { at: at, cue: cue };
  if (arg !== undefined) step.arg = arg;
  return step;
}

const SIMPLE = {
  play: 'control',
  x0: 'cara',
  award: 'ganaRonda',
  newQuestion: 'nuevaPregunta',
  dupe: 'repetida',
  especificar: 'especificar',
  time: 'tiempo',
  fmIntro: 'drEntra',
  fmPlayer2: 'drJugador2',
  fmDupe: 'repetida',
};

export function cueSchedule(fx) {
  if (!fx || typeof fx !== 'object' || typeof fx.type !== 'string') return [];
  const t = fx.type;
  if (Object.prototype.hasOwnProperty.call(SIMPLE, t)) return [play(0, SIMPLE[t])];
  const out = [];
  switch (t) {
    case 'round':
      if (fx.reset) out.push(play(0, 'tablero', fx.n));
      else out.push(play(0, 'ronda', fx.mult));
      break;
    case 'reveal':
      if (fx.late) {
        out.push(play(0, 'revelarTarde'));
        break;
      }
      out.push(play(0, 'revelar', !!fx.top));
      out.push(play(380, 'puntos'));
      if (fx.award) out.push(play(TIMING.winAfterReveal, 'ganaRonda'));
      break;
    case 'strike':
      out.push(play(0, 'strike'));
      if (fx.steal) out.push(play(0, 'robo'));
      if (fx.award) out.push(play(TIMING.winAfterSteal, 'ganaRonda'));
      break;
    case 'gameOver':
      if (fx.winner === 'TIE') {
        out.push(play(0, 'empate'));
      } else {
        out.push({ at: 0, hold: 3.3 });
        out.push(play(0, 'ganador'));
      }
      break;
    case 'animate':
      out.push(play(0, 'tablero', fx.n));
      break;
    case 'waiting':
      out.push(play(0, fx.on ? 'esperaOn' : 'esperaOff'));
      break;
    case 'fmTimer':
      if (fx.op === 'start') out.push(play(0, 'drInicio'));
      break;
    case 'fmTimeUp':
      out.push(play(0, fx.early ? 'drListo' : 'drFin'));
      break;
    case 'fmReveal':
      if (fx.stage === 'text') out.push(play(0, 'drTexto'));
      else if (fx.points > 0) out.push(play(0, 'revelar', !!fx.top));
      else out.push(play(0, 'drCero'));
      if (fx.win) {
        out.push({ at: 0, hold: 4.3 });
        out.push(play(1000, 'drGana'));
      }
      if (fx.lose) out.push(play(900, 'drPierde'));
      break;
    default:
      break;
  }
  return out;
}
