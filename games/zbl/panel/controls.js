// Every control of the panel, once: its button, its keys (by KeyboardEvent.code,
// so the key where a US layout has A performs A whatever the layout prints on
// it), what it runs, when its button is enabled and its line in the help. The
// keyboard, the click handlers and the help table are all built from here.
//
// run (P, arg) and enabled (P, arg) get the panel's operations. A row whose
// `enabled` is missing is always enabled. `count` rows stand for that many
// buttons (`id` + "1" … ), their position being the argument. Help texts
// write a key as [key].
(function (ZB) {
  'use strict';

  const digits = (from, to) => {
    const out = [];
    for (let n = from; n <= to; n++) out.push('Digit' + n, 'Numpad' + n);
    return out;
  };
  const act = (name, arg) => (P) => P.act(name, arg);
  const can = (name, arg) => (P) => P.can(name, arg);

  ZB.PANEL_CONTROLS = Object.freeze([
    {
      id: 'ans', count: ZB.MAX_ANSWERS,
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
    {
      id: 'btnMain', keys: ['Enter', 'NumpadEnter'], run: (P) => P.mainAction(),
      enabled: (P) => { const a = ZB.mainAction(P.state()).action; return !!a && P.can(a); },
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
    { id: 'btnNewGameFm', run: (P) => P.newGameAll() },
    { id: 'btnResetStrikes', run: act('resetStrikes'), enabled: can('resetStrikes') },
    { id: 'btnEditQ', run: (P) => P.openEditor() },
    { id: 'btnBroadcast', run: (P) => P.openBroadcast() },
    { id: 'btnSfx', run: (P) => P.toggleAudio('sfx') },
    { id: 'btnMusic', run: (P) => P.toggleAudio('music') },
    { id: 'btnCut', run: (P) => P.cutEffects() },

    // Fast Money: keys read by its capture view
    { section: 'Dinero rápido' },
    { help: ['[F2]', 'Iniciar / pausar el reloj'] },
    { help: ['[F3]', 'Terminar el tiempo (el jugador acabó antes)'] },
    { help: ['[F4]', 'Ocultar / mostrar el reloj en pantalla'] },
    { help: ['[Enter]', 'En la casilla: guarda la respuesta (la sugerencia marcada). Fuera de ella: revelar'] },
    { help: ['[Shift+Enter]', 'Guarda el texto tal cual lo escribiste'] },
    { help: ['[↑] [↓]', 'Cambiar de sugerencia'] },
    { help: ['[1] … [8] · [0]', 'Con la casilla vacía: elegir esa respuesta · No está'] },
    { help: ['[Tab]', 'Paso: saltar la pregunta'] },
    { help: ['[Esc]', 'Borrar lo escrito'] },
  ]);

  // code → { row, arg } for plain keys and for Ctrl/Meta combinations.
  ZB.panelKeyMap = function panelKeyMap(rows) {
    const plain = {};
    const ctrl = {};
    rows.forEach((row) => {
      (row.keys || []).forEach((code) => { plain[code] = { row, arg: row.keyArg ? row.keyArg(code) : undefined }; });
      (row.ctrlKeys || []).forEach((code) => { ctrl[code] = { row }; });
    });
    return { plain, ctrl };
  };

  // A help text as parts: plain text, and { key } for each [key].
  ZB.helpParts = function helpParts(text) {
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
  };
})(globalThis.ZB = globalThis.ZB || {});
