'use strict';
// The settings dialog in the real panel, with the broadcast where it shows:
// validation of the fields, CSV import and export of both banks, the pending
// banks, Guardar in its order, the built-in questions, bad files and a full
// store.
const { test, expect } = require('@playwright/test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { openPanel, state, act, winRound, expectToast } = require('./helpers/panel-helpers');

const FIXTURES = path.join(__dirname, '..', 'fixtures', 'csv');
const fixture = (name) => path.join(FIXTURES, name);
const IMPORT = fixture('dialog-import.csv');
const FM_IMPORT = fixture('dialog-fm-import.csv');

const bank = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.zblTest.panel.bank())));
const fmBank = (page) => page.evaluate(() => JSON.parse(JSON.stringify(window.zblTest.panel.fmBank())));
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
const builtin = (page, name) => page.evaluate(async (n) => JSON.parse(JSON.stringify((await import('/games/zbl/banks/builtin.js'))[n])), name);

async function openSettings(page) {
  await page.click('#btnSettings');
  await expect(page.locator('#settingsDlg')).toBeVisible();
}

// Through the dialog's button and the page's own file chooser.
async function importFile(page, kind, file) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click(kind === 'fm' ? '#setFmImport' : '#setImport')]);
  await chooser.setFiles(file);
}

async function save(page) {
  await page.click('#setSave');
}

async function expectMessage(page, text) {
  await expect(page.locator('#msgDlg')).toBeVisible();
  await expect(page.locator('#msgText')).toHaveText(text);
}

async function closeMessage(page) {
  await page.click('#msgOk');
  await expect(page.locator('#msgDlg')).toBeHidden();
}

// A game file of `n` questions in one game, written here.
function gameCsv(name, n) {
  let out = 'Juego,Ronda,Pregunta,Respuesta,Puntos\r\n';
  for (let r = 1; r <= n; r++) out += `${name},${r},Pregunta nueva ${r},Uno,50\r\n,,,Dos,30\r\n`;
  return { name: 'nuevo.csv', mimeType: 'text/csv', buffer: Buffer.from(out, 'utf8') };
}

test('multipliers: "2; 2 3" is taken, "1, 0, 2" and an empty field are refused with the notice', async ({ page }) => {
  await openPanel(page);
  const cases = [
    ['2; 2 3', [2, 2, 3]],
    ['1, 0, 2', null],
    ['', null],
    ['3,11', null],
  ];
  for (const [typed, want] of cases) {
    await openSettings(page);
    const before = await page.evaluate(() => window.zblTest.panel.cfg().multipliers.slice());
    await page.fill('#setMult', typed);
    await save(page);
    if (want) {
      await expect(page.locator('#settingsDlg')).toBeHidden();
      expect(await page.evaluate(() => window.zblTest.panel.cfg().multipliers)).toEqual(want);
      expect(JSON.parse(await stored(page, 'zbl.config')).multipliers).toEqual(want);
    } else {
      await expectToast(page, 'Los multiplicadores deben ser números del 1 al 10 separados por coma');
      await expect(page.locator('#settingsDlg')).toBeVisible();
      await expect(page.locator('#setMult')).toHaveValue(typed);
      expect(await page.evaluate(() => window.zblTest.panel.cfg().multipliers)).toEqual(before);
      await page.click('#setCancel');
    }
  }
  // the first failing check of the other fields, each with its notice
  const others = [
    ['#setFaceoff', '9', 'Las respuestas del cara a cara deben ser de 1 a 8'],
    ['#setFmGoal', '0', 'La meta de Dinero rápido debe ser un número mayor que 0'],
    ['#setFmTime2', '301', 'Los segundos de Dinero rápido deben ser de 5 a 300'],
  ];
  for (const [field, value, notice] of others) {
    await openSettings(page);
    await page.fill(field, value);
    await save(page);
    await expectToast(page, notice);
    await page.click('#setCancel');
  }
  // reopening fills the fields again from the settings
  await openSettings(page);
  await expect(page.locator('#setMult')).toHaveValue('2, 2, 3');
  await expect(page.locator('#setFaceoff')).toHaveValue('2');
});

test('an imported file stays pending: Cancelar leaves the bank in use, its cells are shown as text', async ({ page }) => {
  await openPanel(page);
  const inUse = await bank(page);
  await openSettings(page);
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas originales: 3 juego(s), 12 pregunta(s).');
  await importFile(page, 'game', IMPORT);
  await expectToast(page, 'Archivo leído: 2 juego(s). Pulsa Guardar para usarlo.');
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas importadas: 2 juego(s), 3 pregunta(s). Pulsa Guardar para usarlas.');
  await expect(page.locator('#setBankLine .gold')).toHaveText(' Pulsa Guardar para usarlas.');
  const list = page.locator('#setBankList');
  await expect(list.locator('.bl-head')).toHaveText(['Prueba Ñandú', '<b>Otro</b> juego']);
  await expect(list.locator('.bl-line').nth(0)).toHaveText('R1 · ¿Qué llevas a un "picnic", o a la playa? (3 resp.)');
  expect(await list.locator('b, img').count()).toBe(0);
  await page.click('#setCancel');
  await expect(page.locator('#settingsDlg')).toBeHidden();
  expect(await bank(page)).toEqual(inUse);
  expect(await stored(page, 'zbl.bank')).toBeNull();
  await openSettings(page);
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas originales: 3 juego(s), 12 pregunta(s).');
});

test('import then "Exportar CSV" downloads the imported questions, byte for byte, for both banks', async ({ page }) => {
  await openPanel(page);
  await openSettings(page);
  const cases = [
    ['game', IMPORT, '#setExport', 'preguntas-ZBL.csv'],
    ['fm', FM_IMPORT, '#setFmExport', 'dinero-rapido-ZBL.csv'],
  ];
  for (const [kind, file, button, name] of cases) {
    await importFile(page, kind, file);
    await expect(page.locator(kind === 'fm' ? '#setFmBankLine' : '#setBankLine')).toContainText('Preguntas importadas');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click(button)]);
    expect(download.suggestedFilename()).toBe(name);
    expect(fs.readFileSync(await download.path()).equals(fs.readFileSync(file))).toBe(true);
  }
  // without a pending bank, the bank in use; nothing was applied meanwhile
  await page.click('#setCancel');
  await openSettings(page);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#setExport')]);
  const text = fs.readFileSync(await download.path(), 'utf8');
  expect(text).toBe(await page.evaluate(async () => {
    const [{ bankToCSV }, { DEFAULT_BANK }] = await Promise.all([import('/games/zbl/banks/csv.js'), import('/games/zbl/banks/builtin.js')]);
    return bankToCSV(DEFAULT_BANK);
  }));
});

test('in the launcher, export goes through save_text_file; a path is told, a failure shown, a cancel silent', async ({ page }) => {
  await page.addInitScript(() => {
    window.__saves = [];
    window.__answer = 'path';
    window.velmora = {
      invoke(name, args) {
        if (name !== 'save_text_file') return Promise.resolve(null);
        window.__saves.push(args);
        if (window.__answer === 'fail') return Promise.reject(new Error('No se pudo escribir el archivo.'));
        return Promise.resolve(window.__answer === 'path' ? '/home/ana/Documentos/' + args.name : null);
      },
    };
  });
  await openPanel(page);
  await openSettings(page);
  await page.click('#setFmExport');
  await expectToast(page, 'Archivo guardado en: /home/ana/Documentos/dinero-rapido-ZBL.csv');
  const saves = await page.evaluate(() => window.__saves);
  expect(saves[0].name).toBe('dinero-rapido-ZBL.csv');
  expect(saves[0].contents).toBe(await page.evaluate(async () => {
    const [{ fmBankToCSV }, { DEFAULT_FM_BANK }] = await Promise.all([import('/games/zbl/banks/csv.js'), import('/games/zbl/banks/builtin.js')]);
    return fmBankToCSV(DEFAULT_FM_BANK);
  }));
  await page.evaluate(() => { window.__answer = 'fail'; });
  await page.click('#setExport');
  await expectMessage(page, 'No se pudo guardar el archivo:\n\nNo se pudo escribir el archivo.');
  await closeMessage(page);
  await page.evaluate(() => { window.__answer = 'cancel'; window.__toasts.length = 0; });
  await page.click('#setExport');
  await expect.poll(() => page.evaluate(() => window.__saves.length)).toBe(3);
  await page.waitForTimeout(200);
  expect(await page.evaluate(() => window.__toasts)).toEqual([]);
  await expect(page.locator('#settingsDlg')).toBeVisible();
});

test('a new bank in round 2, restart declined: scores and round stay, the next round takes the new question', async ({ page }) => {
  await openPanel(page);
  await winRound(page, 'A');
  await page.evaluate(() => window.zblTest.panel.mainAction());
  const before = await state(page);
  expect([before.round, before.phase]).toEqual([2, 'FACEOFF']);
  await openSettings(page);
  await page.setInputFiles('#setFile', gameCsv('Nuevo', 4));
  await expect(page.locator('#setBankLine')).toContainText('1 juego(s), 4 pregunta(s)');
  await save(page);
  await expect(page.locator('#confirmText')).toHaveText(
    'Las preguntas cambiaron. ¿Reiniciar la partida para usarlas ahora?\n(Si eliges Cancelar, se usarán al reiniciar el juego.)');
  await page.click('#confirmNo');
  await expectToast(page, 'Guardado. Las preguntas nuevas se usan al reiniciar el juego.');
  const after = await state(page);
  expect([after.round, after.phase, after.teams, after.q.text]).toEqual([2, 'FACEOFF', before.teams, before.q.text]);
  expect((await bank(page))[0].name).toBe('Nuevo');
  expect(JSON.parse(await stored(page, 'zbl.bank'))[0].name).toBe('Nuevo');
  // the round ends as it was; the next one reads the new bank at nextRef
  await act(page, 'reveal', 1);
  await act(page, 'play', 'B');
  await act(page, 'awardTo', 'B');
  await page.evaluate(() => window.zblTest.panel.mainAction());
  const third = await state(page);
  expect([third.round, third.q.text]).toEqual([3, 'Pregunta nueva 3']);
});

test('accepting the restart starts a fresh game on the new bank; the undo history is gone', async ({ page }) => {
  await openPanel(page);
  await winRound(page, 'A');
  await openSettings(page);
  await importFile(page, 'game', IMPORT);
  await save(page);
  await page.click('#confirmYes');
  await expectToast(page, 'Configuración guardada y aplicada');
  const s = await state(page);
  expect([s.round, s.phase, s.gameName, s.teams.A.score]).toEqual([0, 'SETUP', 'Prueba Ñandú', 0]);
  await expect(page.locator('#btnUndo')).toBeDisabled();
});

test('saving in SETUP starts a fresh game and clears the undo history, even for a Fast Money message only', async ({ page }) => {
  await openPanel(page);
  await act(page, 'setWaiting', false);
  await act(page, 'setName', { team: 'A', name: 'Leones' });
  await expect(page.locator('#btnUndo')).toBeEnabled();
  await openSettings(page);
  await page.fill('#setFmFail', '  Otra vez será  ');
  await save(page);
  await expectToast(page, 'Configuración guardada y aplicada');
  await expect(page.locator('#btnUndo')).toBeDisabled();
  const s = await state(page);
  expect([s.phase, s.waiting]).toEqual(['SETUP', false]);
  expect(await page.evaluate(() => window.zblTest.panel.cfg().fmFail)).toBe('Otra vez será');
});

test('with a stored bank whose games are fewer, saving in SETUP puts the chosen game back to the first', async ({ page }) => {
  await openPanel(page, { config: { gameIndex: 2 } });
  expect((await state(page)).gameIndex).toBe(2);
  await openSettings(page);
  await importFile(page, 'game', IMPORT);
  await save(page);
  await expectToast(page, 'Configuración guardada y aplicada');
  expect([(await state(page)).gameIndex, JSON.parse(await stored(page, 'zbl.config')).gameIndex]).toEqual([0, 0]);
});

test('"Restaurar preguntas originales" then Guardar removes the stored banks; a reload uses the built-in ones', async ({ page }) => {
  await openPanel(page, {
    store: {
      'zbl.bank': JSON.stringify([{ name: 'Mío', rounds: [{ q: 'Algo', a: [['Sí', 10]] }] }]),
      'zbl.fmbank': JSON.stringify([{ name: 'Mío FM', qs: [{ q: 'Algo', a: [{ t: 'Sí', p: 10, v: [] }] }] }]),
    },
  });
  expect(await page.evaluate(() => window.zblTest.panel.bankInfo().custom)).toBe(true);
  await openSettings(page);
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas importadas: 1 juego(s), 1 pregunta(s).');
  await expect(page.locator('#setFmBankLine')).toHaveText('Preguntas importadas: 1 juego(s) de Dinero rápido.');
  await page.click('#setRestore');
  await expectToast(page, 'Preguntas originales cargadas. Pulsa Guardar para usarlas.');
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas originales: 3 juego(s), 12 pregunta(s). Pulsa Guardar para usarlas.');
  await page.click('#setFmRestore');
  await expect(page.locator('#setFmBankLine')).toHaveText('Preguntas originales: 1 juego(s) de Dinero rápido. Pulsa Guardar para usarlas.');
  await save(page);
  await expectToast(page, 'Configuración guardada y aplicada');
  expect([await stored(page, 'zbl.bank'), await stored(page, 'zbl.fmbank')]).toEqual([null, null]);
  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  expect(await page.evaluate(() => [window.zblTest.panel.bankInfo().custom, window.zblTest.panel.fmInfo().custom])).toEqual([false, false]);
  expect(await bank(page)).toEqual(await builtin(page, 'DEFAULT_BANK'));
  expect(await fmBank(page)).toEqual(await builtin(page, 'DEFAULT_FM_BANK'));
});

test('a file with an error on its 7th row says "Fila 7"; nothing becomes pending', async ({ page }) => {
  await openPanel(page);
  await openSettings(page);
  await importFile(page, 'game', fixture('dialog-row7.csv'));
  await expectMessage(page, 'No se pudo importar el archivo:\n\nFila 7: los puntos de "Sol" no son un número.');
  // the game keys stay off behind the message box; Enter closes it
  await page.keyboard.press('Enter');
  await expect(page.locator('#msgDlg')).toBeHidden();
  await expect(page.locator('#settingsDlg')).toBeVisible();
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas originales: 3 juego(s), 12 pregunta(s).');
});

test.describe('bad files', () => {
  const binary = Buffer.alloc(4096);
  for (let i = 0; i < binary.length; i++) binary[i] = (i * 131 + 7) % 256;
  const cases = [
    // not a CSV at all: said so, not as a row's fault
    ['binary', 'game', { name: 'foto.csv', mimeType: 'text/csv', buffer: binary },
      /^No se pudo importar el archivo:\n\nEl archivo no parece un CSV de preguntas: /],
    ['empty', 'game', { name: 'vacio.csv', mimeType: 'text/csv', buffer: Buffer.alloc(0) }, /^No se pudo importar el archivo:\n\nEl archivo está vacío\.$/],
    ['blank lines only', 'fm', { name: 'blancos.csv', mimeType: 'text/csv', buffer: Buffer.from(' , \r\n\t,\r\n\r\n') },
      /^No se pudo importar el archivo:\n\nEl archivo está vacío\.$/],
    ['a game file on the Fast Money button', 'fm', IMPORT,
      /^Avisos al importar:\n\nPrueba Ñandú, pregunta 1, "Sándwich": tiene 0 variante\(s\); se recomiendan al menos 3\.\n/],
  ];
  for (const [label, kind, file, message] of cases) {
    test(label + ': a clear message, the bank in use untouched', async ({ page }) => {
      const { errors } = await openPanel(page);
      const inUse = kind === 'fm' ? await fmBank(page) : await bank(page);
      await openSettings(page);
      await importFile(page, kind, file);
      await expect(page.locator('#msgDlg')).toBeVisible();
      expect(await page.locator('#msgText').textContent()).toMatch(message);
      await closeMessage(page);
      await page.click('#setCancel');
      expect(kind === 'fm' ? await fmBank(page) : await bank(page)).toEqual(inUse);
      expect(errors).toEqual([]);
    });
  }

  test('a 50 MB file is read whole, its warnings listed in part, and Cancelar keeps the bank in use', async ({ page }) => {
    test.setTimeout(120_000);
    const file = path.join(os.tmpdir(), 'velmora-50mb-' + process.pid + '.csv');
    const rows = [];
    for (let g = 1; g <= 300; g++) {
      for (let r = 1; r <= 4; r++) rows.push(`Juego ${g},${r},¿Pregunta ${r} del juego ${g}?,Primera respuesta,90`);
      for (let k = 0; k < 9; k++) rows.push(`Juego ${g},1,,Otra respuesta más ${k},${k}`);
    }
    const block = rows.join('\r\n') + '\r\n';
    const fd = fs.openSync(file, 'w');
    fs.writeSync(fd, 'Juego,Ronda,Pregunta,Respuesta,Puntos\r\n');
    let size = 0;
    for (let n = 0; size < 50 * 1024 * 1024; n++) size += fs.writeSync(fd, block.replace(/Juego (\d+)/g, `Juego $1-${n}`));
    fs.closeSync(fd);
    try {
      await openPanel(page);
      const inUse = await bank(page);
      await openSettings(page);
      await importFile(page, 'game', file);
      await expect(page.locator('#msgDlg')).toBeVisible({ timeout: 60_000 });
      const text = await page.locator('#msgText').textContent();
      expect(text).toMatch(/^Avisos al importar:\n\nJuego 1-0, ronda 1: tiene 10 respuestas; se usan las 8 con más puntos\.\n/);
      expect(text).toMatch(/\n… y \d+ avisos más\.$/);
      await closeMessage(page);
      await expect(page.locator('#setBankLine')).toContainText('Preguntas importadas');
      expect(await page.locator('#setBankList > div').count()).toBeLessThanOrEqual(1501);
      await page.click('#setCancel');
      expect(await bank(page)).toEqual(inUse);
    } finally {
      fs.rmSync(file, { force: true });
    }
  });
});

test('a store that refuses the banks: the warning notice, and the new banks in use until the panel closes', async ({ page }) => {
  await page.addInitScript(() => {
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function (k, v) {
      if (k === 'zbl.bank' || k === 'zbl.fmbank') throw new DOMException('lleno', 'QuotaExceededError');
      return set.call(this, k, v);
    };
  });
  await openPanel(page);
  await openSettings(page);
  await importFile(page, 'fm', FM_IMPORT);
  await save(page);
  await expectToast(page, 'Aviso: no se pudieron guardar las preguntas de Dinero rápido');
  expect((await fmBank(page))[0].name).toBe('Playa <i>y</i> sol');
  await openSettings(page);
  await importFile(page, 'game', IMPORT);
  await save(page);
  await expectToast(page, 'Aviso: no se pudieron guardar las preguntas en el navegador');
  expect((await state(page)).gameName).toBe('Prueba Ñandú');
  await page.reload();
  await page.waitForFunction(() => window.zblTest);
  expect((await bank(page))[0].name).toBe('Juego 1');
  expect((await fmBank(page))[0].name).toBe('Juego 1');
});

test('"Valores por defecto" fills the fields only; nothing is saved until Guardar', async ({ page }) => {
  await openPanel(page, { config: { multipliers: [3, 3], faceoffMax: 5, fmGoal: 90, attract: true, fmShowPrize: false } });
  await openSettings(page);
  await expect(page.locator('#setMult')).toHaveValue('3, 3');
  await page.click('#setDefaults');
  await expectToast(page, 'Valores por defecto cargados. Pulsa Guardar para aplicarlos.');
  const values = await page.evaluate(() => ['#setMult', '#setFaceoff', '#setFmGoal', '#setFmTime1', '#setFmPrize', '#setFmFail']
    .map((s) => document.querySelector(s).value).concat(['#setAttract', '#setFmShowPrize'].map((s) => document.querySelector(s).checked)));
  expect(values).toEqual(['1, 1, 2, 3', '2', '200', '25', '¡Ganaron 1,000,000!', 'Lástima, sigan participando', false, true]);
  expect(await page.evaluate(() => window.zblTest.panel.cfg().multipliers)).toEqual([3, 3]);
  await page.click('#setCancel');
  await openSettings(page);
  await expect(page.locator('#setFaceoff')).toHaveValue('5');
});

test('the game keys are off while the dialog is open and back once it closes; F1 still opens the help', async ({ page }) => {
  await openPanel(page);
  const waiting = (await state(page)).waiting;
  await openSettings(page);
  await page.keyboard.press('KeyW');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await expect(page.locator('#settingsDlg')).toBeVisible();
  expect([(await state(page)).waiting, (await state(page)).phase]).toEqual([waiting, 'SETUP']);
  await page.keyboard.press('F1');
  await expect(page.locator('#helpDlg')).toBeVisible();
  await page.keyboard.press('F1');
  await page.click('#setCancel');
  await page.keyboard.press('KeyW');
  await expect.poll(async () => (await state(page)).waiting).toBe(!waiting);
});

test.describe('a Fast Money final on', () => {
  test('started before any round: saving keeps the final and its undo history, with or without a new bank', async ({ page }) => {
    await openPanel(page);
    await act(page, 'fmStart', { set: 0, team: null });
    await act(page, 'fmSet', { row: 0, t: 'sol', g: 0 });
    const s0 = await state(page);
    expect([s0.mode, s0.phase]).toEqual(['fm', 'SETUP']);
    await openSettings(page);
    await page.fill('#setFmGoal', '150');
    await page.fill('#setFmPrize', '¡Ganaron el viaje!');
    await save(page);
    await expectToast(page, 'Guardado. Los multiplicadores nuevos aplican desde la siguiente ronda.');
    let s = await state(page);
    expect([s.mode, s.fm.goal, s.fm.prize, s.fm.cells[0][0].t]).toEqual(['fm', 150, '¡Ganaron el viaje!', 'sol']);
    expect(await page.evaluate(() => window.zblTest.panel.canUndo())).toBe(true);
    await openSettings(page);
    await importFile(page, 'game', IMPORT);
    await save(page);
    await expectToast(page, 'Guardado. Las preguntas nuevas se usan al reiniciar el juego.');
    s = await state(page);
    expect([s.mode, s.fm.cells[0][0].t]).toEqual(['fm', 'sol']);
    expect(await page.evaluate(() => window.zblTest.panel.canUndo())).toBe(true);
    expect((await bank(page))[0].name).toBe('Prueba Ñandú');
  });

  test('in the middle of a game: the new values reach the final, which goes on with the game', async ({ page }) => {
    await openPanel(page);
    await winRound(page, 'A');
    await act(page, 'fmStart', { set: 0, team: 'A' });
    await openSettings(page);
    await page.fill('#setFmTime1', '40');
    await page.fill('#setMult', '2');
    await page.uncheck('#setFmShowPrize');
    await save(page);
    await expectToast(page, 'Guardado. Los multiplicadores nuevos aplican desde la siguiente ronda.');
    const s = await state(page);
    expect([s.mode, s.round, s.fm.times[0], s.fm.timer.dur, s.fm.showPrize]).toEqual(['fm', 1, 40, 40000, false]);
    expect(s.teams.A.score).toBeGreaterThan(0);
  });
});

test('the animated mode reaches the broadcast at once', async ({ page, context }) => {
  await openPanel(page);
  const bc = await context.newPage();
  await bc.goto('/games/zbl/broadcast.html');
  await expect(bc.locator('#stage')).not.toHaveClass(/\battract\b/);
  await page.bringToFront();
  await openSettings(page);
  await page.check('#setAttract');
  await save(page);
  await expect(bc.locator('#stage')).toHaveClass(/\battract\b/);
});

test('"Paquetes incluidos…": a pack becomes pending like a file, Guardar uses it, and a round plays from it', async ({ page }) => {
  await openPanel(page);
  await openSettings(page);
  await page.click('#setPacks');
  const packs = page.locator('#setPackList .pack');
  await expect(packs.locator('b')).toHaveText(['Familia', 'Fiestas', 'Oficina', 'XV años y bodas', 'Navidad']);
  await expect(packs.locator('.pack-what')).toHaveText(Array(5).fill('5 juego(s), 20 pregunta(s)'));
  // nothing is pending until one is chosen
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas originales: 3 juego(s), 12 pregunta(s).');
  await packs.filter({ hasText: 'Fiestas' }).click();
  await expectToast(page, 'Archivo leído: 5 juego(s). Pulsa Guardar para usarlo.');
  await expect(page.locator('#setPackList')).toBeHidden();
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas importadas: 5 juego(s), 20 pregunta(s). Pulsa Guardar para usarlas.');
  await expect(page.locator('#setBankList .bl-head').first()).toHaveText('Fiestas 1');

  await page.click('#setFmPacks');
  const fmPacks = page.locator('#setFmPackList .pack');
  await expect(fmPacks.locator('.pack-what')).toHaveText(Array(5).fill('2 juego(s) de Dinero rápido, 10 pregunta(s)'));
  await fmPacks.filter({ hasText: 'Navidad' }).click();
  await expectToast(page, 'Archivo leído: 2 juego(s) de Dinero rápido. Pulsa Guardar para usarlo.');
  await save(page);
  await expectToast(page, 'Configuración guardada y aplicada');

  // what is in use and stored is the pack read as an import
  const read = await page.evaluate(async () => {
    const { decodeCSV, parseBankCSV, parseFmCSV } = await import('/games/zbl/banks/csv.js');
    const get = async (f) => decodeCSV(new Uint8Array(await (await fetch('/games/zbl/paquetes/' + f)).arrayBuffer()));
    return { game: parseBankCSV(await get('preguntas-fiestas.csv')).bank, fm: parseFmCSV(await get('dinero-rapido-navidad.csv')).bank };
  });
  expect(await bank(page)).toEqual(read.game);
  expect(await fmBank(page)).toEqual(read.fm);
  expect(JSON.parse(await stored(page, 'zbl.bank'))).toEqual(read.game);
  expect(JSON.parse(await stored(page, 'zbl.fmbank'))).toEqual(read.fm);
  await expect(page.locator('#gameSel option')).toHaveText(read.game.map((g) => g.name + ' (4 rondas)'));
  await expect(page.locator('#fmSetSel option').first()).toContainText('Navidad 1');

  // a round from the pack, by keys
  const first = read.game[0].rounds[0];
  await expect(page.locator('#qText')).toHaveText(first.q);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Digit1');
  await page.keyboard.press('KeyA');
  for (let n = 2; n <= first.a.length; n++) await page.keyboard.press('Digit' + n);
  const s = await state(page);
  expect([s.phase, s.gameName, s.q.text]).toEqual(['POST_ROUND', 'Fiestas 1', first.q]);
  expect(s.teams.A.score).toBe(first.a.reduce((n, a) => n + a[1], 0));
  expect(s.log).toEqual([{ round: 1, mult: 1, team: 'A', points: s.teams.A.score, how: 'board' }]);
});

test('a pack that cannot be read is shown so and cannot be chosen; one that does not parse gets the import message', async ({ page }) => {
  await page.route('**/paquetes/preguntas-oficina.csv', (r) => r.fulfill({ status: 404, body: '' }));
  await page.route('**/paquetes/preguntas-navidad.csv', (r) => r.fulfill({ status: 200, contentType: 'text/csv', body: 'Juego,Ronda,Pregunta,Respuesta,Puntos\r\n' }));
  await openPanel(page);
  const inUse = await bank(page);
  await openSettings(page);
  await page.click('#setPacks');
  const row = (name) => page.locator('#setPackList .pack').filter({ hasText: name });
  await expect(row('Oficina').locator('.pack-what')).toHaveText('no se pudo leer');
  await expect(row('Oficina')).toBeDisabled();
  await expect(row('Navidad').locator('.pack-what')).toHaveText('No se encontró ninguna pregunta válida.');
  await row('Navidad').click();
  await expectMessage(page, 'No se pudo importar el archivo:\n\nNo se encontró ninguna pregunta válida.');
  await closeMessage(page);
  await expect(page.locator('#setBankLine')).toHaveText('Preguntas originales: 3 juego(s), 12 pregunta(s).');
  // the button shows and hides the list
  await page.click('#setPacks');
  await expect(page.locator('#setPackList')).toBeVisible();
  await page.click('#setPacks');
  await expect(page.locator('#setPackList')).toBeHidden();
  await save(page);
  expect(await bank(page)).toEqual(inUse);
  expect(await stored(page, 'zbl.bank')).toBeNull();
});
