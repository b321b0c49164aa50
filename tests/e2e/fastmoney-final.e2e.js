'use strict';
// Fast Money on both windows: the real panel and the real broadcast in one
// context, sharing one controlled clock. The finals are played by keyboard as
// an operator would; what the audience sees is read from the broadcast, what
// sounds from the sound engine's own calls and the oscillators it starts.
const { test, expect } = require('@playwright/test');
const path = require('node:path');
const { standInSound } = require('./helpers/panel-helpers');

const OUT = path.join(__dirname, '..', '..', 'test-results', 'fastmoney');

// The built-in questions, "Algo que se maneja" first.
const fmq = (q, answers) => ({ q, a: answers.map(([t, p, v]) => ({ t, p, v })) });
const BANK = [{
  name: 'Final de prueba',
  qs: [
    fmq('Algo que se maneja', [['Coche', 42, ['carro', 'automóvil', 'auto', 'camioneta', 'vehículo']],
      ['Moto', 25, ['motocicleta', 'motoneta', 'scooter', 'cuatrimoto']], ['Bicicleta', 15, ['bici', 'cicla', 'bicicleta de montaña']],
      ['Camión', 8, ['tráiler', 'autobús', 'camión de carga', 'pesero', 'microbús']], ['Tractor', 5, ['maquinaria', 'montacargas', 'grúa', 'excavadora']]]),
    fmq('Algo que llevas a la playa', [['Bloqueador', 38, ['protector solar', 'bronceador', 'crema']], ['Toalla', 24, ['toalla de playa', 'manta']],
      ['Traje de baño', 16, ['bikini', 'short']], ['Lentes de sol', 12, ['lentes', 'gafas']], ['Sombrilla', 6, ['paraguas', 'sombrero']]]),
    fmq('Una fruta de color amarillo', [['Plátano', 45, ['banana', 'banano']], ['Piña', 20, ['ananá']], ['Mango', 14, ['mango manila']],
      ['Limón', 9, ['lima']], ['Durazno', 7, ['melocotón']]]),
    fmq('Algo que haces antes de dormir', [['Lavarse los dientes', 36, ['cepillarme']], ['Rezar', 22, ['orar']],
      ['Ver la tele', 17, ['tele', 'ver series']], ['Ponerse la pijama', 12, ['pijama']], ['Ver el celular', 8, ['celular']]]),
    fmq('Un animal que vive en la granja', [['Vaca', 35, ['toro']], ['Gallina', 26, ['gallo']], ['Cerdo', 18, ['puerco']],
      ['Caballo', 11, ['yegua']], ['Borrego', 6, ['oveja']]]),
  ],
}];

// Before the panel's scripts: the stored settings and bank (once), and a
// look at the sound engine: every play() with the page's time, and every
// oscillator the engine starts, with its waveform.
function initPanel({ store }) {
  if (!sessionStorage.getItem('__seeded')) {
    sessionStorage.setItem('__seeded', '1');
    for (const [k, v] of Object.entries(store)) localStorage.setItem(k, v);
  }
  // the oscillators a play() call starts, by waveform
  const heard = (window.__heard = []);
  let started = null;
  const start = OscillatorNode.prototype.start;
  OscillatorNode.prototype.start = function (...args) {
    if (started) started.push(this.type);
    return start.apply(this, args);
  };
  // the engine the panel is given (served by standInSound)
  window.__soundStandIn = (engine) => engine && {
    ...engine,
    play(cue, arg) {
      started = [];
      try {
        return engine.play(cue, arg);
      } finally {
        heard.push({ t: Date.now(), cue, osc: started });
        started = null;
      }
    },
  };
}

async function pauseSoon(page) {
  for (let tries = 0; ; tries++) {
    try {
      await page.clock.pauseAt(await page.evaluate(() => Date.now() + 300));
      return;
    } catch (e) {
      if (tries >= 5 || !/past/.test(String(e.message))) throw e;
    }
  }
}

// Opens the panel (front) and the broadcast, with the clock installed on
// both and still running, so that clicks work until it is paused.
async function openFinal(context, { config = {}, bank = BANK, state } = {}) {
  await context.clock.install();
  const store = { 'zbl.config': JSON.stringify({ fmTime1: 25, fmTime2: 25, ...config }), 'zbl.fmbank': JSON.stringify(bank) };
  if (state) store['zbl.state'] = JSON.stringify(state);
  const errors = [];
  const bc = await context.newPage();
  await bc.setViewportSize({ width: 1920, height: 1080 });
  const panel = await context.newPage();
  await panel.setViewportSize({ width: 1400, height: 1100 });
  for (const p of [panel, bc]) p.on('pageerror', (e) => errors.push(e.message));
  await standInSound(panel);
  await panel.addInitScript(initPanel, { store });
  await panel.goto('/games/zbl/control.html');
  await panel.waitForFunction(() => window.zblTest);
  await bc.goto('/games/zbl/broadcast.html');
  await bc.waitForFunction(() => window.zblTest);
  await bc.evaluate(() => document.fonts.ready);
  await panel.bringToFront();
  // the first press unlocks the engine
  await panel.mouse.click(5, 30);
  await expect.poll(() => bc.evaluate(() => window.zblTest.B.updates)).toBeGreaterThan(0);
  return { panel, bc, errors };
}

const fmState = (panel) => panel.evaluate(() => JSON.parse(JSON.stringify(window.zblTest.panel.state().fm)));
const cellOf = async (panel, p, i) => (await fmState(panel)).cells[p][i];

// The broadcast's board, as classes and texts per player and question.
function board(bc) {
  return bc.evaluate(() => [0, 1].map((p) => [...document.querySelectorAll('.fm-row')].map((row) => {
    const cell = row.children[p];
    const [ans, pts] = cell.children;
    const on = (c) => (c.classList.contains('on') ? '+' : '-');
    return on(ans) + on(pts) + (ans.classList.contains('blank') ? 'b' : '') + (pts.classList.contains('zero') ? 'z' : '')
      + (cell.classList.contains('covered') ? 'c' : '') + '|' + ans.querySelector('.v').textContent
      + '|' + pts.querySelector('.v').textContent;
  })));
}
const bcText = (bc, id) => bc.evaluate((i) => document.getElementById(i).textContent, id);
const bcClass = (bc, id) => bc.evaluate((i) => [...document.getElementById(i).classList].filter((c) => c !== 'instant' && c !== 'tick').sort().join(' '), id);

// Runs the shared clock forward and lets both windows catch up.
async function run(page, ms) {
  await page.clock.runFor(ms);
}

// A page in the background draws no frames: the broadcast comes to the
// front for its picture, long enough for its flips and fades to end.
async function shot(bc, panel, name) {
  await bc.bringToFront();
  await bc.waitForTimeout(2400);
  await bc.screenshot({ path: path.join(OUT, name + '.png') });
  await panel.bringToFront();
}

test.describe('Fast Money on both windows', () => {
  test('a whole final by keyboard: capture, clock, reveal, player 2 and the loss', async ({ context }) => {
    const { panel, bc, errors } = await openFinal(context);
    const box = panel.locator('#fmInput');
    const main = panel.locator('#fmMain');
    const warn = panel.locator('#fmWarn');

    // the side card: without a team, the first set
    await expect(panel.locator('#fmSetSel option')).toHaveText(['Final de prueba (5 preg.)']);
    await expect(panel.locator('#fmTeamSel option')).toHaveText(['— sin equipo —', 'EQUIPO A', 'EQUIPO B']);
    await panel.click('#fmGo');
    await expect(panel.locator('body')).toHaveClass(/mode-fm/);
    await expect(box).toBeFocused();
    await pauseSoon(panel);

    // P1 untouched: every card hidden, the big clock with the full time
    await expect.poll(() => bcClass(bc, 'fmClock')).toBe('big');
    expect(await bcText(bc, 'fmTime')).toBe('25');
    expect(await bcText(bc, 'fmTeam')).toBe('¡A JUGAR!');
    expect((await board(bc))[0][0]).toBe('--||0');
    await shot(bc, panel, 'p1-untouched');

    // carr + Enter: the highlighted suggestion "carro" → Coche; next empty row
    await panel.keyboard.type('carr');
    await expect(panel.locator('.fm-sugg-row')).toHaveCount(1);
    await expect(panel.locator('.fm-sugg-row.hi')).toContainText('carro→ Coche42');
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 0, 0)).toEqual({ t: 'carro', g: 0, shown: 0 });
    await expect(panel.locator('#fmQn')).toHaveText('2');
    await expect(box).toHaveValue('');

    // a word with no suggestion: saved unassigned, warned, yellow
    await panel.keyboard.type('qwerty');
    await expect(panel.locator('#fmSugg')).toHaveText('Sin coincidencias · Enter la guarda sin asignar (la asignas después)');
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 0, 1)).toEqual({ t: 'qwerty', g: null, shown: 0 });
    await expect(warn).toHaveText('Guardada sin asignar: «qwerty». Asígnala antes de revelar.');
    await expect(warn).toHaveClass(/pending/);
    await expect(panel.locator('.fm-cell.pending')).toHaveText('qwertysin asignar');
    await expect(main).toHaveText('ASIGNA LA RESPUESTA PENDIENTE');
    await expect(main).toBeDisabled();

    // the clock starts; the box keeps the focus
    await panel.keyboard.press('F2');
    const t0 = (await fmState(panel)).timer.startedAt;
    expect(t0).not.toBeNull();
    await expect(main).toHaveText('RELOJ CORRIENDO…');
    await expect(box).toBeFocused();

    // Shift+Enter: the text as typed, with the strong match or none
    await panel.keyboard.type('platan');
    await panel.keyboard.press('Shift+Enter');
    expect(await cellOf(panel, 0, 2)).toEqual({ t: 'platan', g: 0, shown: 0 });
    await panel.keyboard.type('ve');
    await expect(panel.locator('.fm-sugg-row')).toHaveCount(3);
    await panel.keyboard.press('Shift+Enter');
    expect(await cellOf(panel, 0, 3)).toEqual({ t: 've', g: null, shown: 0 });

    // 3 with an empty box: answer 3 with its survey text; every row is
    // filled now, so the cursor goes to the first pending row after it
    await panel.keyboard.press('Digit3');
    expect(await cellOf(panel, 0, 4)).toEqual({ t: 'Cerdo', g: 2, shown: 0 });
    await expect(panel.locator('#fmQn')).toHaveText('2');
    await expect(panel.locator('#fmCapNote')).toHaveText('ya tiene: «qwerty» — escribe para reemplazarla o elige otra respuesta');
    // a pending answer is assigned by number; its captured text stays
    await panel.keyboard.press('Numpad2');
    expect(await cellOf(panel, 0, 1)).toEqual({ t: 'qwerty', g: 1, shown: 0 });
    await expect(panel.locator('#fmQn')).toHaveText('4');
    await panel.keyboard.press('Digit9');
    expect(await cellOf(panel, 0, 3)).toEqual({ t: 've', g: null, shown: 0 });
    await expect(box).toHaveValue('');
    await panel.keyboard.press('Digit0');
    expect(await cellOf(panel, 0, 3)).toEqual({ t: 've', g: -1, shown: 0 });

    // the clock, sampled by the panel and counted by the broadcast
    const at = async (ms) => {
      const now = await panel.evaluate(() => Date.now());
      await run(panel, t0 + ms - now);
    };
    await at(999);
    expect(await bcText(bc, 'fmTime')).toBe('25');
    await shot(bc, panel, 'p1-running');
    // (the broadcast writes on display frames, 16 ms apart here)
    await at(24100);
    expect(await bcText(bc, 'fmTime')).toBe('1');
    await expect.poll(() => bcClass(bc, 'fmClock')).toMatch(/low/);
    await at(24999);
    expect(await bcText(bc, 'fmTime')).toBe('1');
    expect((await fmState(panel)).timer.startedAt).toBe(t0);
    await at(25150);
    const over = await fmState(panel);
    expect([over.timer.left, over.timer.startedAt, over.phase]).toEqual([0, null, 'P1']);
    await expect.poll(() => bcText(bc, 'fmTime')).toBe('0');
    await expect.poll(() => bcClass(bc, 'fmClock')).toBe('big zero');

    // one tick per new second: normal down to 6, high at 5 … 1, the horn at 0
    const heard = (await panel.evaluate(() => window.__heard)).filter((h) => /^drTick|^drFin/.test(h.cue));
    const sounds = heard.map((h) => h.cue + '@' + Math.ceil((t0 + 25000 - h.t) / 1000));
    const want = [];
    for (let s = 24; s >= 1; s--) want.push((s <= 5 ? 'drTickHi' : 'drTick') + '@' + s);
    expect(sounds).toEqual([...want, 'drFin@0']);
    // … through the engine: a sine for a tick, a square for a high tick, the
    // horn's two squares and a sawtooth
    const byCue = (cue, s) => heard.find((x) => x.cue === cue && Math.ceil((t0 + 25000 - x.t) / 1000) === s).osc.sort().join(' ');
    expect([byCue('drTick', 6), byCue('drTickHi', 5), byCue('drTickHi', 1), byCue('drFin', 0)])
      .toEqual(['sine', 'square', 'square', 'sawtooth square square']);

    // time over: hiding the clock shows the board at full strength
    await expect(main).toHaveText('REVELAR RESPUESTAS JUGADOR 1');
    await panel.keyboard.press('F4');
    await expect.poll(() => bcClass(bc, 'fmClock')).toBe('gone zero');
    await expect.poll(() => bcClass(bc, 'fm')).toBe('');
    // the reveal: Enter in the empty box runs the main button once the
    // capture is complete, then Enter step by step
    await expect(box).toBeFocused();
    expect((await fmState(panel)).phase).toBe('P1');
    await panel.keyboard.press('Enter');
    await expect(box).toBeDisabled();
    await expect(panel.locator('#fmCapture')).toHaveClass(/off/);
    const p1 = async () => (await board(bc))[0];
    await expect.poll(p1).toEqual(['+-|carro|42', '--|qwerty|24', '--|platan|45', '--|ve|0', '--|Cerdo|18']);
    await expect(main).toHaveText('REVELAR PUNTOS 1');
    await panel.keyboard.press('Enter');
    await expect.poll(async () => (await p1())[0]).toBe('++|carro|42');
    await run(panel, 1000);
    expect(await bcText(bc, 'fmTotalV')).toBe('42');
    await panel.keyboard.press('Enter');
    await panel.keyboard.press('Enter');
    await panel.keyboard.press('Enter');
    await expect.poll(p1).toEqual(['++|carro|42', '++|qwerty|24', '+-|platan|45', '--|ve|0', '--|Cerdo|18']);
    await run(panel, 300);
    await shot(bc, panel, 'r1-mid-reveal');
    for (let k = 0; k < 5; k++) await panel.keyboard.press('Enter');
    await expect.poll(p1).toEqual(['++|carro|42', '++|qwerty|24', '++|platan|45', '++z|ve|0', '++|Cerdo|18']);
    await run(panel, 1000);
    expect(await bcText(bc, 'fmTotalV')).toBe('129');
    await expect(main).toHaveText('PASAR AL JUGADOR 2');
    await expect(panel.locator('#hint')).toHaveText('Jugador 1 terminado (129 puntos). Pulsa PASAR AL JUGADOR 2: sus respuestas se tapan en pantalla.');

    // player 2: player 1 covered, the big clock back with player 2's time
    await panel.keyboard.press('Enter');
    await expect(box).toBeFocused();
    await expect(panel.locator('#fmQn')).toHaveText('1');
    await expect(panel.locator('#fmTableNote')).toHaveText('jugador 1 tapado en pantalla');
    await expect.poll(p1).toEqual(['--c|carro|42', '--c|qwerty|24', '--c|platan|45', '--c|ve|0', '--c|Cerdo|18']);
    await expect.poll(() => bcClass(bc, 'fmClock')).toBe('big');
    expect([await bcText(bc, 'fmTime'), await bcText(bc, 'fmTag')]).toEqual(['25', 'JUGADOR 2']);
    await run(panel, 700);
    await shot(bc, panel, 'p2-covered');

    // a repeat of player 1's answer while the clock runs: refused, named
    await panel.keyboard.press('F2');
    await panel.keyboard.type('coche');
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 1, 0)).toBeNull();
    await expect(warn).toHaveText('¡REPETIDA! El jugador 1 ya dijo «carro». Pide otra respuesta.');
    await expect(warn).toHaveClass(/repeat/);
    await expect(panel.locator('#fmQn')).toHaveText('1');
    await expect(box).toHaveValue('');
    await expect.poll(() => bcText(bc, 'fmTag')).toBe('¡REPETIDA!');
    await expect.poll(() => bcClass(bc, 'fmTag')).toBe('alert');
    // the answer buttons mark player 1's answer for this row
    await expect(panel.locator('#btnFmAns1')).toHaveClass(/j1/);

    // Tab on row 3 with rows 4 and 5 filled and row 1 empty goes to row 1
    await panel.keyboard.press('Tab');
    await panel.keyboard.press('Tab');
    await panel.keyboard.press('Tab');
    await expect(panel.locator('#fmQn')).toHaveText('4');
    await panel.keyboard.type('rezar');
    await panel.keyboard.press('Enter');
    await panel.keyboard.type('vaca');
    await panel.keyboard.press('Enter');
    await expect(panel.locator('#fmQn')).toHaveText('1');
    await panel.keyboard.press('Tab');
    await panel.keyboard.press('Tab');
    await expect(panel.locator('#fmQn')).toHaveText('3');
    await panel.keyboard.press('Tab');
    await expect(panel.locator('#fmQn')).toHaveText('1');
    // 0 with nothing typed: an empty "NO ESTÁ"
    await panel.keyboard.press('Digit0');
    expect(await cellOf(panel, 1, 0)).toEqual({ t: '', g: -1, shown: 0 });
    await expect(panel.locator('#fmQn')).toHaveText('2');
    await panel.keyboard.type('toalla');
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 1, 1)).toBeNull();

    // the player finishes early (F3); after it the same repeat is kept, worth 0
    await panel.keyboard.press('F3');
    expect((await fmState(panel)).timer.ended).toBe(true);
    await expect.poll(() => bcText(bc, 'fmTag')).toBe('¡TERMINÓ!');
    await panel.keyboard.type('toalla');
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 1, 1)).toEqual({ t: 'Toalla', g: 1, shown: 0 });
    await expect(warn).toHaveText('Es la misma respuesta del jugador 1: vale 0 (repetida).');
    await expect(panel.locator('#fmTable .fm-cell').nth(3)).toHaveText('Toallarepetida · 0');
    // the tag comes back to the player 2.2 s after the alert
    await run(panel, 2300);
    expect(await bcText(bc, 'fmTag')).toBe('JUGADOR 2');

    // the reveal of player 2 uncovers player 1 at once
    await main.dispatchEvent('click');
    await expect.poll(p1).toEqual(['++|carro|42', '++|qwerty|24', '++|platan|45', '++z|ve|0', '++|Cerdo|18']);
    const p2 = async () => (await board(bc))[1];
    await expect.poll(p2).toEqual(['++bz||0', '--|Toalla|0', '--||0', '--|Rezar|22', '--|Vaca|35']);
    for (let k = 0; k < 7; k++) await panel.keyboard.press('Enter');
    await expect.poll(p2).toEqual(['++bz||0', '++z|Toalla|0', '++bz||0', '++|Rezar|22', '++|Vaca|35']);
    const end = await fmState(panel);
    expect([end.phase, end.result, end.showResult]).toEqual(['END', 'lose', true]);
    await expect(panel.locator('#hint')).toHaveText('No llegaron a la meta (186 de 200). El mensaje se muestra en pantalla.');
    await expect(panel.locator('#fmTable .sum')).toHaveText(['', 'Puntos', '129', '57']);

    // the result waits 1.5 s after the deciding reveal; no team, no team line
    await run(panel, 1400);
    expect(await bcClass(bc, 'final')).not.toMatch(/\bon\b/);
    await run(panel, 300);
    await expect.poll(() => bcClass(bc, 'final')).toMatch(/\bon\b/);
    expect(await bcText(bc, 'fTitle')).toBe('Lástima, sigan participando');
    expect(await bc.locator('#fTeam').isHidden()).toBe(true);
    expect(await bcText(bc, 'fScore')).toBe('186');
    expect(await bcClass(bc, 'stage')).not.toMatch(/theme-gold/);
    await run(panel, 1500);
    await shot(bc, panel, 'end-lose');
    expect(errors).toEqual([]);
  });

  test('keyboard only from the capture box: undo from the empty box, leaving it for D and W, Enter reveals once capture is complete', async ({ context }) => {
    const { panel, errors } = await openFinal(context);
    await panel.click('#fmGo');
    await pauseSoon(panel);
    const focus = () => panel.evaluate(() => document.activeElement && document.activeElement.id);
    const ended = async () => (await fmState(panel)).timer.ended === true;
    await panel.keyboard.type('auto');
    await panel.keyboard.press('Enter');
    await panel.keyboard.type('bloqueador');
    await panel.keyboard.press('Enter');
    await panel.keyboard.press('F2');
    await run(panel, 3000);
    await panel.keyboard.press('F3');
    expect([await focus(), await ended()]).toEqual(['fmInput', true]);
    // Ctrl+Z and Backspace in the empty box undo (here: the end of the time)
    for (const key of ['Control+KeyZ', 'Backspace']) {
      await panel.keyboard.press(key);
      expect(await ended(), key).toBe(false);
      await panel.keyboard.press('F3');
      expect(await ended(), key).toBe(true);
    }
    // with text in the box Backspace deletes, and undoes nothing
    await panel.keyboard.type('xy');
    await panel.keyboard.press('Backspace');
    await expect(panel.locator('#fmInput')).toHaveValue('x');
    // Escape clears the box, a second one leaves it: W is the waiting screen again
    await panel.keyboard.press('Escape');
    await expect(panel.locator('#fmInput')).toHaveValue('');
    await panel.keyboard.press('Escape');
    expect(await focus()).not.toBe('fmInput');
    await panel.keyboard.press('KeyW');
    expect(await panel.evaluate(() => window.zblTest.panel.state().waiting)).toBe(true);
    await panel.keyboard.press('KeyW');
    expect(await panel.evaluate(() => window.zblTest.panel.state().waiting)).toBe(false);
    // a letter goes back to the box; emptied, Enter there reveals
    await panel.keyboard.type('a');
    expect([await focus(), await panel.locator('#fmInput').inputValue()]).toEqual(['fmInput', 'a']);
    await panel.keyboard.press('Escape');
    await panel.keyboard.press('Enter');
    expect((await fmState(panel)).phase).toBe('R1');
    expect(await cellOf(panel, 0, 0)).toMatchObject({ t: 'auto', shown: 1 });
    // every way is in the help
    await panel.keyboard.press('F1');
    await expect(panel.locator('#helpDlg')).toContainText('con ella vacía, lo que diga el botón principal');
    await expect(panel.locator('#helpDlg')).toContainText('Deshacer (en la casilla, con ella vacía)');
    await expect(panel.locator('#helpDlg')).toContainText('salir de ella (para usar [D], [W]…)'.replace(/\[|\]/g, ''));
    expect(errors).toEqual([]);
  });

  test('typed on the broadcast window, the answers reach the capture box once', async ({ context }) => {
    const { panel, bc, errors } = await openFinal(context);
    await panel.click('#fmGo');
    await pauseSoon(panel);
    const box = panel.locator('#fmInput');
    await bc.bringToFront();
    await bc.keyboard.type('autx');
    await expect(box).toHaveValue('autx');
    await bc.keyboard.press('Backspace');
    await bc.keyboard.type('o');
    await expect(box).toHaveValue('auto');
    await bc.keyboard.press('Enter');
    // saved as typed, matched to the first answer (Coche)
    await expect.poll(() => cellOf(panel, 0, 0)).toMatchObject({ t: 'auto', g: 0 });
    await expect(box).toHaveValue('');
    // the clock's key too, once: started (twice would have paused it again)
    await bc.keyboard.press('F2');
    await expect.poll(async () => (await fmState(panel)).timer.startedAt).not.toBeNull();
    expect(errors).toEqual([]);
  });

  test('player 1 reaches the goal during R1: the result after 1.5 s, gone at once on undo', async ({ context }) => {
    const { panel, bc, errors } = await openFinal(context, { config: { fmGoal: 80 } });
    await panel.selectOption('#fmTeamSel', 'B');
    await panel.click('#fmGo');
    await pauseSoon(panel);
    expect(await bcText(bc, 'fmTeam')).toBe('EQUIPO B');
    await panel.keyboard.type('auto');
    await panel.keyboard.press('Enter');
    await panel.keyboard.type('bloqueador');
    await panel.keyboard.press('Enter');
    await panel.keyboard.press('F2');
    await run(panel, 3000);
    await panel.keyboard.press('F3');
    await panel.locator('#fmMain').dispatchEvent('click');
    await panel.keyboard.press('Enter');
    await panel.keyboard.press('Enter');
    await panel.keyboard.press('Enter');
    const f = await fmState(panel);
    expect([f.phase, f.result]).toEqual(['END', 'win']);
    await expect(panel.locator('#hint')).toHaveText('¡Llegaron a la meta con 80 puntos! El resultado se muestra en pantalla.');
    await expect(panel.locator('#fmTotal')).toHaveClass(/goal/);
    await expect(panel.locator('#fmMain')).toHaveText('REVELAR RESPUESTA 3 (vacía)');

    await run(panel, 1400);
    expect(await bcClass(bc, 'final')).not.toMatch(/\bon\b/);
    expect(await bcClass(bc, 'fmTotal')).toMatch(/goal/);
    await run(panel, 300);
    await expect.poll(() => bcClass(bc, 'final')).toMatch(/\bon\b/);
    expect([await bcText(bc, 'fTitle'), await bcText(bc, 'fTeam'), await bcText(bc, 'fScore')])
      .toEqual(['¡Ganaron 1,000,000!', 'EQUIPO B', '80']);
    expect(await bcClass(bc, 'stage')).toMatch(/theme-gold/);
    // a prize of 19 characters: 1650 ÷ (0.8 × 19) px
    expect(await bc.evaluate(() => parseFloat(document.getElementById('fTitle').style.fontSize))).toBeCloseTo(1650 / (0.8 * 19), 2);
    await run(panel, 1500);
    await shot(bc, panel, 'end-win');

    // undo of the deciding reveal: the result goes at once, without a fade
    await panel.keyboard.press('Backspace');
    await expect.poll(() => bcClass(bc, 'final')).not.toMatch(/\bon\b/);
    expect(await bc.evaluate(() => getComputedStyle(document.getElementById('final')).opacity)).toBe('0');
    expect(await bcClass(bc, 'stage')).not.toMatch(/theme-gold/);
    expect((await board(bc))[0][1]).toBe('+-|Bloqueador|38');
    expect(errors).toEqual([]);
  });

  test('repeat, leave and start ask first; a round in progress asks before the final', async ({ context }) => {
    const { panel, errors } = await openFinal(context);
    const confirm = panel.locator('#confirmText');
    // a round in progress
    await panel.keyboard.press('Enter');
    await panel.click('#fmGo');
    await expect(confirm).toHaveText('Hay una ronda en curso. ¿Ir a Dinero rápido de todos modos? (el juego queda como está y puedes volver)');
    await panel.keyboard.press('Escape');
    await expect(panel.locator('body')).not.toHaveClass(/mode-fm/);
    await panel.click('#fmGo');
    await panel.keyboard.press('Enter');
    await expect(panel.locator('body')).toHaveClass(/mode-fm/);

    await panel.keyboard.type('carro');
    await panel.keyboard.press('Enter');
    await panel.click('#fmRestart');
    await expect(confirm).toHaveText('¿Repetir el Dinero rápido desde el principio? Se borra lo capturado (puedes deshacer).');
    await panel.keyboard.press('Escape');
    expect(await cellOf(panel, 0, 0)).toEqual({ t: 'carro', g: 0, shown: 0 });
    await expect(panel.locator('#fmQn')).toHaveText('2');
    await panel.click('#fmRestart');
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 0, 0)).toBeNull();
    await expect(panel.locator('#fmQn')).toHaveText('1');

    await panel.click('#fmExit');
    await expect(confirm).toHaveText('¿Salir de Dinero rápido y volver al juego? (se pierde lo capturado; puedes deshacer)');
    await panel.keyboard.press('Escape');
    await expect(panel.locator('body')).toHaveClass(/mode-fm/);
    await panel.click('#fmExit');
    await panel.keyboard.press('Enter');
    await expect(panel.locator('body')).not.toHaveClass(/mode-fm/);
    expect((await panel.evaluate(() => window.zblTest.panel.state())).phase).toBe('FACEOFF');
    expect(errors).toEqual([]);
  });

  test('after the main game, the side card proposes the winner and its start button pulses', async ({ context }) => {
    const { panel, errors } = await openFinal(context, { config: { teamNames: ['Leones', 'Tigres'] } });
    await expect(panel.locator('#fmGo')).not.toHaveClass(/pulse/);
    await panel.evaluate(() => {
      const P = window.zblTest.panel;
      P.mainAction();
      P.act('reveal', 1);
      P.act('play', 'B');
      const n = P.state().q.answers.length;
      for (let i = 2; i <= n; i++) P.act('reveal', i);
      P.act('endGame');
    });
    await expect(panel.locator('#fmTeamSel')).toHaveValue('B');
    await expect(panel.locator('#fmTeamSel option')).toHaveText(['— sin equipo —', 'Leones', 'Tigres']);
    await expect(panel.locator('#fmGo')).toHaveClass(/pulse/);
    await panel.click('#fmGo');
    expect((await fmState(panel)).team).toBe('B');
    await expect(panel.locator('#fmTeamSel')).toHaveValue('B');
    await expect(panel.locator('#fmSetSel')).toBeHidden();
    // the team can change during the final
    await panel.selectOption('#fmTeamSel', '');
    expect((await fmState(panel)).team).toBeNull();
    await expect(panel.locator('#fmInput')).toBeFocused();
    expect(errors).toEqual([]);
  });

  test('with the question editor open the box leaves it the focus and the Fast Money keys do nothing', async ({ context }) => {
    const { panel, errors } = await openFinal(context);
    await panel.click('#fmGo');
    await panel.keyboard.type('carro');
    await panel.keyboard.press('Enter');
    await panel.click('#fmEditQ');
    await expect(panel.locator('#editorDlg')).toBeVisible();
    await expect(panel.locator('#edTabFm')).toHaveClass(/cur/);
    await panel.click('#edQ');
    const before = JSON.stringify(await fmState(panel));
    for (const key of ['F2', 'F3', 'F4', 'Digit3', 'Numpad0', 'KeyD', 'KeyW']) await panel.keyboard.press(key);
    // a commit while it is open: the view redraws, the focus stays
    await panel.evaluate(() => window.zblTest.panel.act('fmTeam', 'A'));
    await expect(panel.locator('#edQ')).toBeFocused();
    const after = await fmState(panel);
    expect(JSON.stringify({ ...after, team: null })).toBe(before);
    expect(await panel.evaluate(() => window.zblTest.panel.state().waiting)).toBe(false);
    expect(errors).toEqual([]);
  });

  test('by mouse: a suggestion on press, a table cell, an answer button, BORRAR; undo leaves a filled row', async ({ context }) => {
    const { panel, errors } = await openFinal(context);
    await panel.click('#fmGo');
    const qn = panel.locator('#fmQn');
    await panel.keyboard.type('mo');
    await expect(panel.locator('.fm-sugg-row')).toHaveCount(3);
    await panel.locator('.fm-sugg-row').nth(1).dispatchEvent('mousedown');
    expect(await cellOf(panel, 0, 0)).toEqual({ t: 'motoneta', g: 1, shown: 0 });
    await expect(qn).toHaveText('2');
    await expect(panel.locator('#fmInput')).toBeFocused();
    // the answer button of the row: its text, its survey answer
    await expect(panel.locator('#btnFmAns4')).toHaveAttribute('title', 'Lentes de sol / lentes / gafas');
    await panel.click('#btnFmAns4');
    expect(await cellOf(panel, 0, 1)).toEqual({ t: 'Lentes de sol', g: 3, shown: 0 });
    await expect(panel.locator('#btnFmAns6')).toBeHidden();
    // a click on the player's cell puts the cursor on its row; BORRAR empties it
    await panel.locator('#fmTable .fm-cell.mine').first().click();
    await expect(qn).toHaveText('1');
    await expect(panel.locator('#btnFmAns2')).toHaveClass(/\bon\b/);
    await expect(panel.locator('#btnFmClear')).toBeEnabled();
    await panel.click('#btnFmClear');
    expect(await cellOf(panel, 0, 0)).toBeNull();
    await expect(qn).toHaveText('1');
    await expect(panel.locator('#btnFmClear')).toBeDisabled();
    // undo brings the cell back: the cursor leaves the filled row
    await panel.click('#fmUndo');
    expect(await cellOf(panel, 0, 0)).toEqual({ t: 'motoneta', g: 1, shown: 0 });
    await expect(qn).toHaveText('3');
    expect(errors).toEqual([]);
  });

  test('bad input: any text is text, cut as the rules cut it; keys behind a dialog do nothing', async ({ context }) => {
    const { panel, bc, errors } = await openFinal(context);
    await panel.click('#fmGo');
    const box = panel.locator('#fmInput');
    const typed = '<b>negrita</b><img src=x onerror="window.__x=1">😀🎉' + 'ñ'.repeat(500);
    await box.focus();
    await panel.keyboard.insertText(typed);
    const cut = Array.from(typed).slice(0, 60).join('');
    await expect(box).toHaveValue(cut);
    await panel.keyboard.press('Enter');
    expect(await cellOf(panel, 0, 0)).toEqual({ t: cut, g: null, shown: 0 });
    await expect(panel.locator('.fm-cell.pending .main')).toHaveText(cut);
    await expect(panel.locator('#fmWarn')).toHaveText('Guardada sin asignar: «' + cut + '». Asígnala antes de revelar.');
    expect(await panel.evaluate(() => [document.querySelectorAll('#fmView img').length, window.__x])).toEqual([0, undefined]);

    // a dialog of the panel: the box leaves it the focus, no key acts
    await panel.evaluate(() => {
      const veil = document.createElement('div');
      veil.className = 'veil';
      veil.id = 'fakeDialog';
      veil.innerHTML = '<input id="fakeField">';
      document.body.appendChild(veil);
      document.getElementById('fakeField').focus();
      window.zblTest.panel.act('setWaiting', true);
    });
    await expect(panel.locator('#fakeField')).toBeFocused();
    const before = JSON.stringify(await fmState(panel));
    for (const key of ['F2', 'F3', 'F4', 'Digit3', 'Enter', 'Tab', 'Backspace', 'KeyD']) await panel.keyboard.press(key);
    expect(JSON.stringify(await fmState(panel))).toBe(before);
    await panel.evaluate(() => document.getElementById('fakeDialog').remove());

    // a half-broken final sent to the broadcast draws what it can
    await panel.evaluate(() => {
      const P = window.zblTest.panel;
      const s = JSON.parse(JSON.stringify(P.state()));
      s.fm.cells = [[{ t: 7, g: 'x', shown: 2 }], 'nada'];
      s.fm.qs[1] = null;
      s.fm.timer = { left: 'mucho' };
      P.send('update', { state: s, fx: null, reset: true, attract: false });
    });
    await expect.poll(() => board(bc)).toEqual([
      ['++z|7|0', '--||0', '--||0', '--||0', '--||0'],
      ['--||0', '--||0', '--||0', '--||0', '--||0'],
    ]);
    expect(await bcText(bc, 'fmTime')).toBe('0');
    expect(errors).toEqual([]);
  });
});
