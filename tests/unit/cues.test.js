'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { cueSchedule } = require('../../games/zbl/panel/cues.js');

const award = { team: 'A', points: 90, how: 'board' };

test('every effect turns into its cues, delays and holds', () => {
  const cases = [
    [{ type: 'round', n: 1, mult: 1, tiebreak: false }, [{ at: 0, cue: 'ronda', arg: 1 }]],
    [{ type: 'round', n: 5, mult: 3, tiebreak: true }, [{ at: 0, cue: 'ronda', arg: 3 }]],
    [{ type: 'round', n: 6, mult: 2, reset: true }, [{ at: 0, cue: 'tablero', arg: 6 }]],
    [{ type: 'reveal', n: 1, top: true },
      [{ at: 0, cue: 'revelar', arg: true }, { at: 380, cue: 'puntos' }]],
    [{ type: 'reveal', n: 3, top: false },
      [{ at: 0, cue: 'revelar', arg: false }, { at: 380, cue: 'puntos' }]],
    // the closing reveal carries award, not top: no brass even at position 1
    [{ type: 'reveal', n: 1, award },
      [{ at: 0, cue: 'revelar', arg: false }, { at: 380, cue: 'puntos' }, { at: 1100, cue: 'ganaRonda' }]],
    [{ type: 'reveal', n: 4, late: true }, [{ at: 0, cue: 'revelarTarde' }]],
    [{ type: 'play', team: 'B' }, [{ at: 0, cue: 'control' }]],
    [{ type: 'strike', count: 2 }, [{ at: 0, cue: 'strike' }]],
    [{ type: 'strike', count: 3, steal: 'B' }, [{ at: 0, cue: 'strike' }, { at: 0, cue: 'robo' }]],
    [{ type: 'strike', count: 1, award: { ...award, how: 'stealFail' } },
      [{ at: 0, cue: 'strike' }, { at: 1500, cue: 'ganaRonda' }]],
    [{ type: 'x0' }, [{ at: 0, cue: 'cara' }]],
    [{ type: 'award', award }, [{ at: 0, cue: 'ganaRonda' }]],
    [{ type: 'gameOver', winner: 'TIE' }, [{ at: 0, cue: 'empate' }]],
    [{ type: 'gameOver', winner: 'A' }, [{ at: 0, hold: 3.3 }, { at: 0, cue: 'ganador' }]],
    [{ type: 'animate', n: 7 }, [{ at: 0, cue: 'tablero', arg: 7 }]],
    [{ type: 'newQuestion' }, [{ at: 0, cue: 'nuevaPregunta' }]],
    [{ type: 'dupe' }, [{ at: 0, cue: 'repetida' }]],
    [{ type: 'especificar' }, [{ at: 0, cue: 'especificar' }]],
    [{ type: 'time' }, [{ at: 0, cue: 'tiempo' }]],
    [{ type: 'waiting', on: true }, [{ at: 0, cue: 'esperaOn' }]],
    [{ type: 'waiting', on: false }, [{ at: 0, cue: 'esperaOff' }]],
    [{ type: 'fmIntro', goal: 200 }, [{ at: 0, cue: 'drEntra' }]],
    [{ type: 'fmPlayer2' }, [{ at: 0, cue: 'drJugador2' }]],
    [{ type: 'fmTimer', op: 'start' }, [{ at: 0, cue: 'drInicio' }]],
    [{ type: 'fmTimer', op: 'pause' }, []],
    [{ type: 'fmTimeUp', early: true }, [{ at: 0, cue: 'drListo' }]],
    [{ type: 'fmTimeUp' }, [{ at: 0, cue: 'drFin' }]],
    [{ type: 'fmDupe', row: 2 }, [{ at: 0, cue: 'repetida' }]],
    [{ type: 'fmReveal', p: 0, i: 0, stage: 'text' }, [{ at: 0, cue: 'drTexto' }]],
    [{ type: 'fmReveal', p: 0, i: 0, stage: 'points', points: 32, top: true }, [{ at: 0, cue: 'revelar', arg: true }]],
    [{ type: 'fmReveal', p: 0, i: 1, stage: 'points', points: 0, top: false }, [{ at: 0, cue: 'drCero' }]],
    [{ type: 'fmReveal', p: 1, i: 4, stage: 'blank', points: 0 }, [{ at: 0, cue: 'drCero' }]],
    [{ type: 'fmReveal', p: 1, i: 2, stage: 'points', points: 40, top: false, win: true },
      [{ at: 0, cue: 'revelar', arg: false }, { at: 0, hold: 4.3 }, { at: 1000, cue: 'drGana' }]],
    [{ type: 'fmReveal', p: 1, i: 4, stage: 'blank', points: 0, lose: true },
      [{ at: 0, cue: 'drCero' }, { at: 900, cue: 'drPierde' }]],
    [{ type: 'fmExit' }, []],
  ];
  for (const [fx, want] of cases) assert.deepEqual(plain(cueSchedule(fx)), want, JSON.stringify(fx));
});

test('anything that is not an effect sounds like nothing', () => {
  for (const fx of [undefined, null, 'reveal', 42, {}, { type: 7 }, { type: 'desconocido' }]) {
    assert.deepEqual(plain(cueSchedule(fx)), []);
  }
});
