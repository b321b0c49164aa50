'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { musicCue } = require('../../games/zbl/audio/musiccue.js');

test('the music follows the game in automatic mode', () => {
  const cases = [
    ['waiting screen over everything', { waiting: true, phase: 'PLAY', mode: 'game' }, 'espera'],
    ['waiting screen in Fast Money', { waiting: true, mode: 'fm', fm: { result: 'win', showResult: true } }, 'espera'],
    ['setup', { waiting: false, phase: 'SETUP', mode: 'game' }, 'tema'],
    ['face-off', { phase: 'FACEOFF', mode: 'game' }, 'fondo'],
    ['play', { phase: 'PLAY', mode: 'game' }, 'fondo'],
    ['steal', { phase: 'STEAL', mode: 'game' }, 'fondo'],
    ['after a round', { phase: 'POST_ROUND', mode: 'game' }, 'fondo'],
    ['game over with a winner', { phase: 'GAME_OVER', winner: 'B', mode: 'game' }, 'victoria'],
    ['game over tied', { phase: 'GAME_OVER', winner: 'TIE', mode: 'game' }, 'fondo'],
    ['Fast Money running', { phase: 'GAME_OVER', mode: 'fm', fm: { result: null, showResult: false } }, 'fondo'],
    ['Fast Money win not shown', { mode: 'fm', fm: { result: 'win', showResult: false } }, 'fondo'],
    ['Fast Money win shown', { mode: 'fm', fm: { result: 'win', showResult: true } }, 'victoria'],
    ['Fast Money loss shown', { mode: 'fm', fm: { result: 'lose', showResult: true } }, 'fondo'],
    ['Fast Money without its record', { mode: 'fm', fm: null, phase: 'SETUP' }, 'fondo'],
  ];
  for (const [name, state, want] of cases) assert.equal(musicCue(state, 'auto'), want, name);
});

test('a fixed mode wins over the game, whatever it is', () => {
  const state = { waiting: true, phase: 'SETUP', mode: 'game' };
  for (const mode of ['tema', 'espera', 'fondo', 'victoria', 'suspenso', 'off', 'cualquiera']) {
    assert.equal(musicCue(state, mode), mode);
  }
  assert.equal(musicCue(state, undefined), 'espera', 'no mode counts as automatic');
});
