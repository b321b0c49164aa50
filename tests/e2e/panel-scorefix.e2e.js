'use strict';
// "Corregir puntos" in the real panel beside the real broadcast: a bad
// number is refused with its message and changes nothing, a good one asks
// first, and the broadcast counts to it without the round-win banner; undo
// takes it back.
const { test, expect } = require('@playwright/test');
const { state, winRound, expectToast } = require('./helpers/panel-helpers');

test('a corrected score: refused when bad, asked first, counted on the broadcast, undone', async ({ context }) => {
  const panel = await context.newPage();
  await panel.addInitScript(() => {
    window.__toasts = [];
    const seen = () => {
      const t = document.getElementById('toast');
      if (!t) return setTimeout(seen, 20);
      new MutationObserver(() => window.__toasts.push(t.textContent)).observe(t, { childList: true, characterData: true, subtree: true });
      return undefined;
    };
    seen();
  });
  await panel.goto('/games/zbl/control.html');
  await panel.waitForFunction(() => window.zblTest);
  const bc = await context.newPage();
  await bc.goto('/games/zbl/broadcast.html');
  await winRound(panel, 'B');
  const won = (await state(panel)).teams.B.score;
  await expect(bc.locator('#scoreB')).toHaveText(String(won));
  // the round's own banner is written; its text is cleared to see whether another comes
  await expect(bc.locator('#bTitle')).toHaveText('EQUIPO B', { timeout: 8000 });
  await bc.evaluate(() => { document.getElementById('bTitle').textContent = ''; });

  await panel.click('#btnFixScore');
  await expect(panel.locator('#scoreDlg')).toBeVisible();
  await expect(panel.locator('#scoreValue')).toBeFocused();
  await panel.selectOption('#scoreTeam', 'B');
  await expect(panel.locator('#scoreValue')).toHaveValue(String(won));
  await expect(panel.locator('#scoreNote')).toHaveText('Ahora tiene ' + won + ' puntos.');
  // a key of the game is typed into the field, not played
  for (const [typed, message] of [
    ['-20', 'Los puntos deben ser un número entero de 0 a 99,999.'],
    ['100000', 'Los puntos deben ser un número entero de 0 a 99,999.'],
    ['12,5', 'Los puntos deben ser un número entero de 0 a 99,999.'],
    ['x', 'Los puntos deben ser un número entero de 0 a 99,999.'],
    ['', 'Escribe los puntos del equipo.'],
    [String(won), 'EQUIPO B ya tiene ' + won + ' puntos.'],
  ]) {
    await panel.fill('#scoreValue', typed);
    await panel.click('#scoreApply');
    await expect(panel.locator('#scoreNote')).toHaveText(message);
    await expect(panel.locator('#scoreNote')).toHaveClass(/\bred\b/);
    await expect(panel.locator('#scoreDlg')).toBeVisible();
  }
  expect((await state(panel)).teams.B.score).toBe(won);

  // declined: nothing changes
  await panel.fill('#scoreValue', '15');
  await panel.click('#scoreApply');
  await expect(panel.locator('#confirmText')).toHaveText('¿Cambiar los puntos de EQUIPO B de ' + won + ' a 15? Puedes deshacer.');
  await panel.click('#confirmNo');
  expect((await state(panel)).teams.B.score).toBe(won);

  // accepted with Enter, from the field
  await panel.click('#btnFixScore');
  await panel.selectOption('#scoreTeam', 'A');
  await panel.fill('#scoreValue', '1250');
  await panel.press('#scoreValue', 'Enter');
  await expect(panel.locator('#confirmText')).toHaveText('¿Cambiar los puntos de EQUIPO A de 0 a 1250? Puedes deshacer.');
  await panel.keyboard.press('Enter');
  await expectToast(panel, 'Puntos corregidos: EQUIPO A tiene 1250');
  await expect(panel.locator('#scoreDlg')).toBeHidden();
  await expect(panel.locator('#scoreA')).toHaveText('1250');
  const s = await state(panel);
  expect([s.teams.A.score, s.teams.B.score, s.phase, s.log.length]).toEqual([1250, won, 'POST_ROUND', 1]);
  // the broadcast counts up to it, passing through the numbers between
  await expect.poll(() => bc.locator('#scoreA').textContent(), { timeout: 1000 }).not.toMatch(/^(0|1250)$/);
  await expect(bc.locator('#scoreA')).toHaveText('1250');
  await bc.waitForTimeout(500);
  await expect(bc.locator('#bTitle')).toHaveText('');

  await panel.click('#btnUndo');
  await expect(panel.locator('#scoreA')).toHaveText('0');
  await expect(bc.locator('#scoreA')).toHaveText('0');
});
