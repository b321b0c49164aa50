'use strict';
// Whole games on the control panel, by keyboard and by buttons, watched from
// a second page that holds the broadcast's end of the window link.
const { test, expect } = require('@playwright/test');
const { openPanel, openPeer, state } = require('./helpers/panel-helpers');

const lastUpdate = (peer) => peer.evaluate(() => {
  const u = window.__got.filter((m) => m.type === 'update');
  return u[u.length - 1];
});

test('a whole game by keys, from SETUP to GAME_OVER', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  const { errors } = await openPanel(page, { clock: true });
  await expect(page.locator('#btnMain')).toHaveText('EMPEZAR RONDA 1');

  // Round 1: A wins the face-off and clears the board.
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  await page.keyboard.press('KeyA');
  for (const k of ['Digit2', 'Numpad3', 'Digit4']) await page.keyboard.press(k);
  let s = await state(page);
  expect(s.phase).toBe('POST_ROUND');
  expect(s.log[0]).toMatchObject({ round: 1, team: 'A', how: 'board' });

  // Round 2: A takes three strikes, B steals with one answer.
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit2');
  await page.keyboard.press('KeyA');
  for (let i = 0; i < 3; i++) {
    await page.keyboard.press('KeyX');
    await page.clock.runFor(800);
  }
  await expect(page.locator('#chPhase')).toHaveText('Robo');
  await expect(page.locator('#hint')).toHaveClass(/steal/);
  await page.keyboard.press('Digit5');
  s = await state(page);
  expect(s.log[1]).toMatchObject({ round: 2, team: 'B', how: 'steal' });

  // Round 3 (double): B wins the face-off, then a failed steal by A.
  await page.keyboard.press('Enter');
  await expect(page.locator('#chType')).toHaveText('DOBLE');
  await page.keyboard.press('Digit1');
  await page.keyboard.press('KeyB');
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('KeyX');
    await page.clock.runFor(800);
  }
  s = await state(page);
  expect(s.log[2]).toMatchObject({ round: 3, team: 'B', how: 'stealFail' });

  // Round 4 (triple): A clears the board; scores differ, so Enter ends the game.
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  await page.keyboard.press('KeyA');
  for (const k of ['Digit2', 'Digit3', 'Digit4']) await page.keyboard.press(k);
  await expect(page.locator('#btnMain')).toHaveText('FIN DEL JUEGO');
  await page.keyboard.press('NumpadEnter');
  s = await state(page);
  expect(s.phase).toBe('GAME_OVER');
  const w = s.teams.A.score > s.teams.B.score ? 'A' : 'B';
  await expect(page.locator('#hint')).toHaveText(`Fin del juego. Ganó EQUIPO ${w} con ${s.teams[w].score} puntos. Para la final, pulsa 💰 INICIAR DINERO RÁPIDO.`);
  await expect(page.locator('#sbLog .sb-line')).toHaveCount(4);

  const u = await lastUpdate(peer);
  expect(u.payload.state.phase).toBe('GAME_OVER');
  expect(u.payload.fx).toEqual({ type: 'gameOver', winner: w });
  expect(errors).toEqual([]);
});

test('a whole game by buttons, ending early with TERMINAR JUEGO', async ({ page, context, baseURL }) => {
  const peer = await openPeer(context, baseURL);
  const { errors } = await openPanel(page);
  const ans = (n) => page.locator(`#answers .ans:nth-child(${n}) button`);

  await page.click('#btnWaiting'); // the waiting screen of a fresh start goes away
  await expect(page.locator('#btnWaiting')).toHaveText('PANTALLA DE ESPERA');
  await page.click('#btnMain');
  await ans(3).click();
  await page.click('#btnX0');
  await ans(2).click();
  // It pulses, so it is never "stable" and needs a forced click; scroll it out
  // from under the sticky header first, or the forced click lands there.
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.click('#btnPlayB', { force: true });
  await ans(1).click();
  await page.click('#btnStrike');
  await page.click('#btnResetStrikes');
  await expect(page.locator('#chStrikes')).toHaveText('0');
  await ans(4).click();
  let s = await state(page);
  expect(s.phase).toBe('POST_ROUND');
  expect(s.teams.B.score).toBe(140);

  // Round 2, closed by hand for A.
  await page.click('#btnMain');
  await page.click('#btnToggleQ');
  await expect(page.locator('#btnToggleQ')).toContainText('OCULTAR PREGUNTA');
  await ans(1).click();
  await page.click('#btnPoolA');
  await expect(page.locator('#confirmText')).toHaveText(/^¿Cerrar la ronda y dar el pool \(\d+\) a EQUIPO A\?$/);
  await page.click('#confirmYes');
  s = await state(page);
  expect(s.log[1]).toMatchObject({ team: 'A', how: 'manual' });

  await page.click('#btnEndGame');
  await expect(page.locator('#confirmText')).toHaveText('Aún quedan 2 ronda(s). ¿Terminar el juego ahora?');
  await page.click('#confirmYes');
  await expect(page.locator('#chPhase')).toHaveText('Fin del juego');
  await expect(page.locator('#btnMain')).toHaveText('JUEGO TERMINADO');
  await expect(page.locator('#btnMain')).toBeDisabled();
  expect((await lastUpdate(peer)).payload.state.phase).toBe('GAME_OVER');
  expect(errors).toEqual([]);
});
