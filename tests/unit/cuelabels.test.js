'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { plain } = require('./helpers/load');
const { createSound } = require('../../games/zbl/audio/engine.js');
const { SOUND_FILE_IDS } = require('../../games/zbl/audio/sources.js');
const { CUE_GROUPS, cueSourceParts } = require('../../games/zbl/panel/cuelabels.js');

test('the personalization list holds every effect cue of the engine, then the five music tracks', () => {
  const groups = CUE_GROUPS.map((g) => [g.title, g.cues.length]);
  assert.deepEqual(plain(groups), [['Juego', 19], ['Dinero rápido', 11], ['Música', 5]]);
  const ids = CUE_GROUPS.flatMap((g) => g.cues.map((c) => c[0]));
  const effects = Object.keys(createSound({ storage: null }).kit.SFX);
  assert.deepEqual(plain(ids.slice(0, 30).sort()), plain(effects.sort()));
  assert.deepEqual(plain(ids.slice(30)), ['musica-tema', 'musica-espera', 'musica-fondo', 'musica-victoria', 'musica-suspenso']);
  assert.equal(new Set(ids).size, 35);
  if (SOUND_FILE_IDS) assert.deepEqual(plain([...ids].sort()), plain([...SOUND_FILE_IDS].sort()));
});

test('source texts', () => {
  const cases = [
    [{ kind: 'subido', scope: 'navidad', name: 'mi<b>.mp3' }, [{ text: 'Tuyo', own: true }, { text: ' (este tema)' }, { text: ': mi<b>.mp3' }]],
    [{ kind: 'subido', scope: '*', name: 'x.wav' }, [{ text: 'Tuyo', own: true }, { text: ': x.wav' }]],
    [{ kind: 'carpeta', scope: 'navidad', name: 'strike.wav' }, [{ text: 'Archivo de sonidos/navidad/strike.wav' }]],
    [{ kind: 'carpeta', scope: '*', name: 'strike.mp3' }, [{ text: 'Archivo de sonidos/strike.mp3' }]],
    [{ kind: 'tema', scope: 'navidad' }, [{ text: 'Del tema Navidad' }]],
    [{ kind: 'igual', of: 'repetida' }, [{ text: 'Igual que «Respuesta repetida»' }]],
    [{ kind: 'generado' }, [{ text: 'Original' }]],
    [null, [{ text: 'Original' }]],
  ];
  for (const [src, want] of cases) assert.deepEqual(plain(cueSourceParts(src, 'navidad', 'Navidad')), want, JSON.stringify(src));
});
