// Every control of the panel, once: its button, its keys (by KeyboardEvent.code,
// so the key where a US layout has A performs A whatever the layout prints on
// it), what it runs, when its button is enabled and its line in the help. The
// keyboard, the click handlers and the help table are all built from here.
//
// run (P, arg) and enabled (P, arg) get the panel's operations. A row whose
// `enabled` is missing is always enabled. `count` rows stand for that many
// buttons (`id` + "1" … ), their position being the argument. Help texts
// write a key as [key].
//
// Rows with `mode: 'fm'` act only in Fast Money, where the main game's keys
// do not apply: `fmKeys` are read while no field has the focus (`typing`
// rows also while one has it, but never behind a dialog), `boxKeys` while the
// capture box has it ("Shift+" before the code when Shift is held; with
// `boxEmpty`, only while the box is empty). They reach the capture view,
// P.fm, for what is not a plain action. The dialogs open through P too: the
// panel hands over their openers when it wires its parts.
import { MAX_ANSWERS } from '../banks/banks.js';
import { fmMain, fmRunning } from '../rules/fastmoney.js';
import { mainAction } from '../rules/game.js';

const digits = (from, to) => {
  const out = [];
  for (let n = from; n <= to; n++) out.push('Digit' + n, 'Numpad' + n);
  return out;
};
const act = (name, arg) => (P) => P.act(name, arg);
const can = (name, arg) => (P) => P.can(name, arg);
// The capture view, a DOM part the panel hands over (absent in Node).
const fm = (fn) => (P, arg) => (P.fm ? fn(P.fm, P, arg) : undefined);
const fmCan = (fn) => (P, arg) => !!P.fm && !!fn(P.fm, P, arg);
const running = (P) => { const s = P.state(); return !!s.fm && fmRunning(s.fm); };
// Fast Money buttons are asked about only while there is a final (the
// rules would refuse anyway; this spares trying them in the main game).
const inFm = (fn) => (P, arg) => !!P.state().fm && fn(P, arg);

export const PANEL_CONTROLS = Object.freeze([
  {
    id: 'ans', count: MAX_ANSWERS,
    // 9 is a position like any other: the rules find no answer there
    keys: digits(1, 9), keyArg: (code) => Number(code.slice(-1)),
    run: (P, n) => P.act('reveal', n), enabled: (P, n) => P.can('reveal', n),
    help: ['[1] … [8]', 'Revelar respuesta'],
  },
  { id: 'btnPlayA', keys: ['KeyA'], run: act('play', 'A'), enabled: can('play', 'A'), help: ['[A] / [B]', 'Dar el control al equipo A / B (cara a cara)'] },
  { id: 'btnPlayB', keys: ['KeyB'], run: act('play', 'B'), enabled: can('play', 'B') },
  { id: 'btnStrike', keys: ['KeyX'], run: (P) => P.strike(), enabled: can('strike'), help: ['[X]', 'Strike'] },
  { id: 'btnX0', keys: ['Digit0', 'Numpad0'], run: act('strike0'), enabled: can('strike0'), help: ['[0]', 'Strike 0 (X en pantalla que no cuenta)'] },
  { id: 'btnDupe', keys: ['KeyD'], run: act('dupe'), help: ['[D] / [T]', 'Repetida / Tiempo'] },
  { id: 'btnTime', keys: ['KeyT'], run: act('time') },
  { id: 'btnEsp', keys: ['KeyE'], run: act('especificar'), help: ['[E]', 'Especificar: la respuesta es ambigua (solo suena, no sale nada en pantalla)'] },
  { id: 'btnToggleQ', keys: ['KeyQ'], run: act('toggleQuestion'), enabled: can('toggleQuestion'), help: ['[Q]', 'Mostrar u ocultar la pregunta'] },
  { id: 'btnAnimate', keys: ['KeyM'], run: act('animate'), enabled: can('animate'), help: ['[M]', 'Animar tablero'] },
  { id: 'btnWaiting', keys: ['KeyW'], run: (P) => P.act('setWaiting', !P.state().waiting), help: ['[W]', 'Pantalla de espera'] },
  // the phones' buzzers open again; only while the network controls are on
  {
    id: 'btnBuzzReset', keys: ['KeyP'], run: (P) => (P.buzzReset ? P.buzzReset() : undefined), enabled: (P) => !!P.buzzOn && P.buzzOn(),
    help: ['[P]', 'Reiniciar pulsadores (mandos en red)'],
  },
  {
    id: 'btnMain', keys: ['Enter', 'NumpadEnter'], run: (P) => P.mainAction(),
    enabled: (P) => { const a = mainAction(P.state()).action; return !!a && P.can(a); },
    help: ['[Enter]', 'Botón principal (empezar / siguiente ronda / fin)'],
  },
  // Ctrl+Z is read apart: it also works in Fast Money
  { id: 'btnUndo', keys: ['Backspace'], ctrlKeys: ['KeyZ'], run: (P) => P.undo(), enabled: (P) => P.canUndo(), help: ['[Ctrl+Z] · [Retroceso]', 'Deshacer'] },
  // F1 works everywhere, also while typing
  { id: 'btnHelp', keys: ['F1'], anywhere: true, run: (P) => P.toggleHelp(), help: ['[F1]', 'Esta ayuda'] },
  // left to the web view, which zooms the page
  { help: ['[Ctrl+−] / [Ctrl++]', 'Achicar / agrandar el panel ([Ctrl+0] lo deja normal); útil en pantallas chicas'] },

  // buttons without a key
  { id: 'btnPoolA', run: (P) => P.awardTo('A'), enabled: can('awardTo', 'A') },
  { id: 'btnPoolB', run: (P) => P.awardTo('B'), enabled: can('awardTo', 'B') },
  { id: 'btnResetRound', run: (P) => P.resetRound(), enabled: can('resetRound') },
  { id: 'btnEndGame', run: (P) => P.endGame(), enabled: can('endGame') },
  { id: 'btnNewGame', run: (P) => P.newGameAll() },
  // the same, on the Fast Money card: a new game is always within reach
  { id: 'fmNewGame', run: (P) => P.newGameAll() },
  { id: 'btnResetStrikes', run: act('resetStrikes'), enabled: can('resetStrikes') },
  // a score set by hand: a dialog, then a yes/no question; the main game only
  { id: 'btnFixScore', run: (P) => P.fixScore(), enabled: (P) => P.state().mode === 'game' },
  { id: 'btnEditQ', run: (P) => P.openEditor() },
  { id: 'btnBroadcast', run: (P) => P.openBroadcast() },
  // the broadcast's test card and a sound test; Esc or the button again ends it
  { id: 'btnCheck', run: (P) => P.toggleSignalCheck() },
  // offered when a monitor came and it may be the projector
  { id: 'btnProjector', run: (P) => P.sendToProjector() },
  // the settings dialog and the personalization window; no key
  { id: 'btnSettings', run: (P) => P.openSettings() },
  { id: 'btnPersonalize', run: (P) => P.openPersonalize() },
  { id: 'btnSfx', run: (P) => P.toggleAudio('sfx') },
  { id: 'btnMusic', run: (P) => P.toggleAudio('music') },
  { id: 'btnCut', run: (P) => P.cutEffects() },

  // Fast Money: the capture view's controls, its keys in the help first
  { section: 'Dinero rápido' },
  {
    id: 'fmTimerBtn', mode: 'fm', fmKeys: ['F2'], typing: true, run: fm((V) => V.timerButton()),
    enabled: inFm((P) => P.can('fmTimer', running(P) ? 'pause' : 'start')), help: ['[F2]', 'Iniciar / pausar el reloj'],
  },
  {
    id: 'fmTimerEnd', mode: 'fm', fmKeys: ['F3'], typing: true, run: fm((V) => V.timerEnd()),
    enabled: inFm(can('fmTimer', 'end')), help: ['[F3]', 'Terminar el tiempo (el jugador acabó antes)'],
  },
  {
    id: 'fmClockHide', mode: 'fm', fmKeys: ['F4'], typing: true, run: act('fmToggle', 'hideClock'),
    enabled: inFm(can('fmToggle', 'hideClock')), help: ['[F4]', 'Ocultar / mostrar el reloj en pantalla'],
  },
  {
    id: 'fmMain', mode: 'fm', fmKeys: ['Enter', 'NumpadEnter'], run: fm((V) => V.main()),
    enabled: inFm((P) => { const a = fmMain(P.state()).action; return !!a && P.can(a); }),
    help: ['[Enter]', 'En la casilla: guarda la respuesta (la sugerencia marcada); con ella vacía, lo que diga el botón principal (revelar). Fuera de ella: revelar'],
  },
  // (in the empty box, once the capture is complete, the main button)
  { mode: 'fm', boxKeys: ['Enter', 'NumpadEnter'], run: fm((V) => (V.boxEmpty() ? V.main() : V.enter(false))) },
  {
    mode: 'fm', boxKeys: ['Shift+Enter', 'Shift+NumpadEnter'], run: fm((V) => V.enter(true)),
    help: ['[Shift+Enter]', 'Guarda el texto tal cual lo escribiste'],
  },
  {
    mode: 'fm', boxKeys: ['ArrowDown', 'ArrowUp'], keyArg: (code) => (code === 'ArrowDown' ? 1 : -1), repeat: true,
    when: fmCan((V) => V.suggestions().length > 0), run: fm((V, P, step) => V.highlight(step)),
    help: ['[↑] [↓]', 'Cambiar de sugerencia'],
  },
  {
    // 9 finds no answer: it does nothing, and is not typed either
    mode: 'fm', fmKeys: digits(1, 9), boxKeys: digits(1, 9), boxEmpty: true, keyArg: (code) => Number(code.slice(-1)) - 1,
    run: fm((V, P, g) => V.pick(g)), help: ['[1] … [8] · [0]', 'Con la casilla vacía: elegir esa respuesta · No está'],
  },
  {
    id: 'btnFmNotOn', mode: 'fm', fmKeys: ['Digit0', 'Numpad0'], boxKeys: ['Digit0', 'Numpad0'], boxEmpty: true,
    run: fm((V) => V.pick(-1)), enabled: inFm(fmCan((V) => V.capturing())),
  },
  {
    id: 'btnFmPass', mode: 'fm', boxKeys: ['Tab'], run: fm((V) => V.pass()), enabled: inFm(fmCan((V) => V.capturing())),
    help: ['[Tab]', 'Paso: saltar la pregunta'],
  },
  {
    mode: 'fm', boxKeys: ['Escape'], run: fm((V) => (V.boxEmpty() ? V.leaveBox() : V.clearBox())),
    help: ['[Esc]', 'Borrar lo escrito; con la casilla vacía, salir de ella (para usar [D], [W]…)'],
  },
  {
    id: 'fmUndo', mode: 'fm', fmKeys: ['Backspace'], boxKeys: ['Backspace'], boxEmpty: true, run: (P) => P.undo(),
    enabled: inFm((P) => P.canUndo()), help: ['[Ctrl+Z] · [Retroceso]', 'Deshacer (en la casilla, con ella vacía)'],
  },
  { id: 'fmDupe', mode: 'fm', fmKeys: ['KeyD'], run: act('dupe'), help: ['[D] / [W]', 'Repetida / Pantalla de espera (fuera de la casilla)'] },
  { id: 'fmWaiting', mode: 'fm', fmKeys: ['KeyW'], run: (P) => P.act('setWaiting', !P.state().waiting) },

  // Fast Money buttons whose keys are the main game's ones, or none
  ...Array.from({ length: MAX_ANSWERS }, (_, g) => ({
    id: 'btnFmAns' + (g + 1), mode: 'fm', run: fm((V) => V.pick(g)), enabled: inFm(fmCan((V) => V.capturing() && g < V.answerCount())),
  })),
  { id: 'btnFmClear', mode: 'fm', run: fm((V) => V.clearRow()), enabled: inFm(fmCan((V, P) => P.can('fmSet', { row: V.cursor(), clear: true }))) },
  { id: 'fmTimerReset', mode: 'fm', run: act('fmTimer', 'reset'), enabled: inFm((P) => !running(P) && P.can('fmTimer', 'reset')) },
  { id: 'fmHideP1', mode: 'fm', run: act('fmToggle', 'hideP1'), enabled: inFm(can('fmToggle', 'hideP1')) },
  { id: 'fmPrize', mode: 'fm', run: act('fmToggle', 'showPrize'), enabled: inFm(can('fmToggle', 'showPrize')) },
  { id: 'fmResult', mode: 'fm', run: act('fmToggle', 'showResult'), enabled: inFm(can('fmToggle', 'showResult')) },
  { id: 'fmEditQ', mode: 'fm', run: (P) => P.openEditor('fm') },
  { id: 'fmRestart', mode: 'fm', run: fm((V) => V.restart()), enabled: inFm(can('fmRestart')) },
  { id: 'fmExit', mode: 'fm', run: fm((V) => V.exit()), enabled: inFm(can('fmExit')) },
  // the side card's start button, shown in the main game
  { id: 'fmGo', run: fm((V) => V.start()), enabled: fmCan((V, P) => P.can('fmStart', V.startArg())) },
]);

// code → { row, arg } for plain keys and for Ctrl/Meta combinations.
export function panelKeyMap(rows) {
  const plain = {};
  const ctrl = {};
  rows.forEach((row) => {
    (row.keys || []).forEach((code) => { plain[code] = { row, arg: row.keyArg ? row.keyArg(code) : undefined }; });
    (row.ctrlKeys || []).forEach((code) => { ctrl[code] = { row }; });
  });
  return { plain, ctrl };
}

// The Fast Money keys: { plain, box }, each name → { row, arg }.
export function fmKeyMap(rows) {
  const plain = {};
  const box = {};
  const add = (map, row, name) => {
    const code = name.replace(/^Shift\+/, '');
    map[name] = { row, arg: row.keyArg ? row.keyArg(code) : undefined };
  };
  rows.forEach((row) => {
    if (row.mode !== 'fm') return;
    (row.fmKeys || []).forEach((name) => add(plain, row, name));
    (row.boxKeys || []).forEach((name) => add(box, row, name));
  });
  return { plain, box };
}

// A help text as parts: plain text, and { key } for each [key].
export function helpParts(text) {
  const out = [];
  const re = /\[([^\]]+)\]/g;
  let at = 0;
  let m;
  while ((m = re.exec(text))) {
    if (m.index > at) out.push(text.slice(at, m.index));
    out.push({ key: m[1] });
    at = re.lastIndex;
  }
  if (at < text.length) out.push(text.slice(at));
  return out;
}
