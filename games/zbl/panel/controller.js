// The panel window's wiring: the core (state, history, commits) joined to
// the view, the keyboard, the window link, the sound engine and the dialogs.
// Each part is handed only the operations it uses.
import { Brand } from '../banks/brand.js';
import { FmPanel } from './fmview.js';
import { KEYS } from '../banks/settings.js';
import { createAudioCard } from './audiocard.js';
import { replayKey, showScreen, watchKeyboard } from './broadcastwin.js';
import { createLink } from '../broadcast/link.js';
import { createMandos } from './mandoscard.js';
import { createPanelCore, localStateStore } from './core.js';
import { createPanelUi } from './ui.js';
import { createPanelView } from './view.js';
import { createScoreFix } from './scorefix.js';
import { createSignalCheck } from './signalcheck.js';
import { cueSchedule } from './cues.js';
import { host } from '../host.js';
import { mainAction, questionAt, teamName } from '../rules/game.js';
import { musicCue, musicModeOf } from '../audio/musiccue.js';
import { startPart } from '../parts.js';
import { theme } from '../banks/themes.js';
import { dialogOpen, wirePanelKeys } from './keys.js';

const TICK_MS = 1000;
const LOST_MS = 5000;
const UNLOCK_FOLLOW_MS = 150;
const NOTICE_MS = 2800;
const SEND_FAILED = 'Aviso: no se pudo enviar la partida al broadcast';
const RESTORED_OTHER = 'Partida restaurada de la copia anterior: la más reciente no se pudo leer';
const SAVE_UNREADABLE = 'Aviso: la partida guardada no se pudo leer; empieza una partida nueva';

function readMusicMode() {
  try {
    // a value the select does not offer is "auto"
    return musicModeOf(localStorage.getItem(KEYS.musicMode));
  } catch (e) {
    return 'auto';
  }
}

const errorText = (err) => (err && typeof err.message === 'string' ? err.message : String(err));

const esc = (t) => String(t == null ? '' : t).replace(/[&<>"']/g, (c) => (
  { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));

// The fields of `from` named in `names`, as a record of their own.
const pick = (from, names) => Object.fromEntries(names.map((n) => [n, from[n]]));

// Runs `fn` once when the task that asked for it ends, however often it was
// asked: an action, a dialog's save or a message is drawn once, and before
// the next key or click is handled, so that it never meets buttons of the
// state before.
function batched(fn) {
  let queued = false;
  return () => {
    if (queued) return;
    queued = true;
    queueMicrotask(() => {
      queued = false;
      fn();
    });
  };
}

// What each dialog is handed of the panel's operations.
const DIALOG_USES = Object.freeze({
  settings: ['on', 'toast', 'confirm', 'state', 'cfg', 'commit', 'act', 'bank', 'bankInfo', 'fmInfo', 'setBank',
    'setFmBank', 'replaceGame'],
  editor: ['on', 'toast', 'confirm', 'state', 'bank', 'fmBank', 'saveRound', 'saveFm', 'fmStartSet'],
  personalize: ['on', 'toast', 'state', 'theme', 'send', 'applyBrand', 'Sound', 'renderAudio', 'onRender'],
});

let started = null;

// parts: the optional modules the page loaded ({ sound, settings, editor,
// personalize }, each null when it failed): `sound` is the engine, the others
// are dialogs with wire(operations) and open().
export function startPanel(win, doc, store, parts = {}) {
  if (started) return started;
  win = win || window;
  doc = doc || document;
  const Sound = parts.sound || null;
  // a dialog that could not start is not offered half-made
  const dialogs = pick(parts, Object.keys(DIALOG_USES));

  // The audio engine may be missing: every call goes through here and
  // swallows what it throws.
  function sound(name, ...args) {
    if (!Sound || typeof Sound[name] !== 'function') return undefined;
    try {
      return Sound[name](...args);
    } catch (e) {
      return undefined;
    }
  }

  let musicMode = readMusicMode();
  let lastPing = 0;
  let heard = false;
  let greeted = false;
  let pendingCues = [];
  const hooks = { afterUndo: [], render: [], renderAudio: [] };
  let view = null;

  function runHooks(list, arg) {
    list.forEach((fn) => {
      try { fn(arg); } catch (e) { /* a failing region must not stop the panel */ }
    });
  }

  // --- sound -------------------------------------------------------------
  function runStep(step) {
    if (step.hold !== undefined) sound('holdMusic', step.hold);
    else if (step.arg !== undefined) sound('play', step.cue, step.arg);
    else sound('play', step.cue);
  }

  function playEffect(fx) {
    cueSchedule(fx).forEach((step) => {
      if (!step.at) {
        runStep(step);
        return;
      }
      const id = setTimeout(() => {
        const i = pendingCues.indexOf(id);
        if (i >= 0) pendingCues.splice(i, 1);
        runStep(step);
      }, step.at);
      pendingCues.push(id);
    });
  }

  function cancelCues() {
    pendingCues.forEach(clearTimeout);
    pendingCues = [];
  }

  function cutEffects() {
    cancelCues();
    sound('stopEffects');
  }

  function updateMusic() {
    sound('setTheme', core.state().theme);
    sound('cue', musicCue(core.state(), musicMode));
  }

  const renderAudio = batched(() => runHooks(hooks.renderAudio));

  const render = batched(() => {
    try {
      if (view) view.render();
    } catch (e) {
      // a state or bank the view cannot draw must not stop the panel
    }
    runHooks(hooks.render);
  });

  // --- the core, the link and the panel interface ------------------------
  let check = null; // the screen-and-sound check, made with the parts below
  let phones = null; // the network controls, made with the parts below
  function onMessage(msg) {
    if (msg.type === 'key') {
      replayKey(win, doc, msg.payload);
      return;
    }
    if (msg.type !== 'hello' && msg.type !== 'ping') return;
    if (msg.type === 'hello' && check) check.hello();
    if (msg.type === 'hello' && phones) phones.hello();
    if (msg.type === 'hello' || !greeted) {
      greeted = true;
      core.push(null, true);
    }
    lastPing = Date.now();
    heard = true;
  }

  const ui = createPanelUi(doc);
  const link = createLink('control', onMessage);
  // A message the link could not send (logged there) is said once, until
  // one goes through again: the broadcast would otherwise stay behind unseen.
  let sendFailed = false;
  const sender = {
    send(type, payload) {
      const ok = link.send(type, payload);
      if (!ok && !sendFailed) ui.toast(SEND_FAILED);
      sendFailed = !ok;
      return ok;
    },
  };
  const saves = store || localStateStore();
  const core = createPanelCore({
    store: saves,
    link: sender,
    now: Date.now,
    onCommit() {
      render();
      updateMusic();
    },
    onEffect(fx) {
      playEffect(fx);
      if (phones) phones.effect(fx);
    },
    onUndo() {
      cancelCues();
      runHooks(hooks.afterUndo);
    },
  });

  // The panel's operations in four shares: each part is handed what it uses
  // (DIALOG_USES); the controls table's rows, run by the keyboard and the
  // buttons, reach all of them.
  // - the game, its banks and the window link
  const ops = {
    act: core.act,
    can: core.can,
    commit: core.commit,
    strike: core.strike,
    canUndo: core.canUndo,
    setTeamName: core.setTeamName,
    chooseTheme: core.chooseTheme,
    replaceGame: core.replaceGame,
    setBank: core.setBank,
    setFmBank: core.setFmBank,
    state: core.state,
    cfg: () => core.cfg,
    bank: () => core.bankInfo().bank,
    fmBank: () => core.fmInfo().bank,
    bankInfo: core.bankInfo,
    fmInfo: core.fmInfo,
    theme: () => theme(core.state().theme),

    undo() {
      if (!core.undo()) {
        ui.toast('No hay nada que deshacer');
        return;
      }
      ui.toast('Acción deshecha');
    },

    mainAction() {
      const action = mainAction(core.state()).action;
      if (action === 'endGame') return core.act('endGame');
      if (action !== 'startRound') return undefined;
      const fx = core.act('startRound');
      if (!fx && !questionAt(ops.bank(), core.state().nextRef)) ui.toast('Elige la pregunta para la siguiente ronda');
      return fx;
    },

    newGameAll() {
      const text = '¿Empezar una NUEVA PARTIDA? Los puntos vuelven a 0 y se empieza desde la ronda 1' +
        (core.state().mode === 'fm' ? ' (se sale de Dinero rápido)' : '') +
        '. Los nombres de los equipos se conservan. Puedes deshacer.';
      return ui.confirm(text).then((ok) => {
        if (!ok) return false;
        cutEffects();
        // after a finished game the next game of the bank is proposed
        ui.toast(core.newGame() ? 'Nueva partida: ' + core.state().gameName : 'Nueva partida');
        return true;
      });
    },

    awardTo(t) {
      const s = core.state();
      return ui.confirm('¿Cerrar la ronda y dar el pool (' + s.pool + ') a ' + teamName(s, t) + '?').then((ok) => {
        if (ok) core.act('awardTo', t);
      });
    },

    resetRound() {
      return ui.confirm('¿Reiniciar la ronda ' + core.state().round +
        '? Se ocultan las respuestas y se quitan los puntos que dio esta ronda.').then((ok) => {
        if (ok) core.act('resetRound');
      });
    },

    endGame() {
      const s = core.state();
      const left = s.totalRounds - s.round;
      if (left <= 0) {
        core.act('endGame');
        return Promise.resolve();
      }
      return ui.confirm('Aún quedan ' + left + ' ronda(s). ¿Terminar el juego ahora?').then((ok) => {
        if (ok) core.act('endGame');
      });
    },

    chooseGame(gi) {
      const bank = ops.bank();
      if (gi === core.state().gameIndex || !bank[gi]) return Promise.resolve(false);
      const ask = core.state().round > 0
        ? ui.confirm('Cambiar de juego reinicia la partida (se pierden los puntos). ¿Continuar?')
        : Promise.resolve(true);
      return ask.then((ok) => {
        if (!ok) {
          render(); // the selector goes back to the game in play
          return false;
        }
        core.chooseGame(gi);
        ui.toast('Juego: ' + bank[gi].name);
        return true;
      });
    },

    // for the editor and the personalization window
    saveRound(gi, ri, round) {
      if (!core.saveRound(gi, ri, round)) ui.toast('Aviso: no se pudieron guardar las preguntas en el navegador');
    },
    saveFm(gi, qi, q) {
      if (!core.saveFm(gi, qi, q)) ui.toast('Aviso: no se pudieron guardar las preguntas de Dinero rápido');
    },
    send: (type, payload) => sender.send(type, payload),
    // the phones' buzzers: open them again; whether the phones are on
    buzzReset: () => (phones ? phones.reset() : undefined),
    buzzOn: () => !!phones && phones.on(),
  };
  // - the window itself: messages, the help, the other windows and dialogs,
  //   the capture view
  const viewOps = {
    // the show's name and logo in the title and header, read again
    applyBrand: () => applyBrand(),
    toast: (t) => ui.toast(t),
    confirm: (t) => ui.confirm(t),
    esc,
    // a click handler that also drops the button's focus
    on(el, fn) {
      el.addEventListener('click', (ev) => {
        if (ev.currentTarget && ev.currentTarget.blur) ev.currentTarget.blur();
        fn(ev);
      });
    },
    openBroadcast() {
      host.openBroadcast().then((w) => {
        if (w) link.setPeer(w);
        if (host.placementHint()) ui.toast(host.placementHint());
      }, (err) => ui.toast(errorText(err)));
    },
    toggleSignalCheck() {
      if (check) check.toggle();
    },
    sendToProjector() {
      host.broadcastToProjector().catch((err) => ui.toast(errorText(err)));
    },
    // `tab`: 'fm' opens it on the Fast Money questions
    openEditor(tab) {
      if (dialogs.editor) dialogs.editor.open(tab);
    },
    openSettings() {
      if (dialogs.settings) dialogs.settings.open();
    },
    openPersonalize() {
      if (dialogs.personalize) dialogs.personalize.open();
    },
    toggleHelp: () => ui.help.toggle(),
    fixScore: () => scoreFix.open(),

    // the capture view, for the controls table's Fast Money rows and the editor
    fm: FmPanel,
    fmStartSet: () => FmPanel.startArg().set,
  };
  // - sound
  const audioOps = {
    Sound,
    setMusicMode(mode) {
      musicMode = String(mode);
      try { localStorage.setItem(KEYS.musicMode, musicMode); } catch (e) { /* memory only */ }
      updateMusic();
    },
    musicMode: () => musicMode,
    cutEffects,
    toggleAudio(kind) {
      sound('setEnabled', kind, sound('get', kind) === false);
      renderAudio();
    },
    setVolume(v) {
      sound('setVolume', v);
      renderAudio();
    },

    renderAudio,
  };
  // - redraws: regions other parts add
  const hookOps = {
    onRender: (fn) => { hooks.render.push(fn); },
    onRenderAudio: (fn) => { hooks.renderAudio.push(fn); },
    onUndo: (fn) => { hooks.afterUndo.push(fn); },
  };
  const api = Object.freeze({ ...ops, ...viewOps, ...audioOps, ...hookOps });

  // The first press anywhere unlocks the audio; registered before the
  // keyboard so that it is seen first.
  function unlockAudio() {
    if (!Sound || sound('unlocked')) return;
    sound('unlock');
    setTimeout(() => {
      updateMusic();
      renderAudio();
    }, UNLOCK_FOLLOW_MS);
  }
  win.addEventListener('pointerdown', unlockAudio, true);
  win.addEventListener('keydown', unlockAudio, true);
  watchKeyboard(win, doc);
  // the card and the sound test travel apart from the game's state
  check = createSignalCheck(doc, { Sound, send: (type, payload) => link.send(type, payload) });
  host.onPlacement((where) => {
    if (where && typeof where.label === 'string' && where.label.endsWith('-broadcast')) showScreen(doc, where);
  });

  // --- the parts, in the order they need each other ---------------------------
  // What each part is handed: the controls table's rows get `api` whole, as
  // the keyboard and the buttons run them; every other part its own share.
  view = createPanelView(doc, api);
  const scoreFix = createScoreFix(doc, pick(api, ['on', 'state', 'act', 'confirm', 'toast']));
  api.onRenderAudio(createAudioCard(doc, pick(audioOps, ['Sound', 'musicMode', 'setMusicMode', 'setVolume'])).render);
  // (before the game's keys: a buzzer's key is read first)
  startPart('panel/mandoscard.js', () => {
    // (the remotes' commands run controls-table rows, which get `api` whole)
    phones = createMandos(doc, api, {
      send: (type, payload) => link.send(type, payload),
      play: (cue) => sound('play', cue),
      busy: () => ui.confirmOpen() || ui.help.isOpen() || dialogOpen(doc),
    });
    api.onRender(phones.sync);
  });
  wirePanelKeys(win, doc, api, ui);
  startPart('panel/fmview.js', () => FmPanel.wire({
    // can, canUndo and fm: the view asks the controls table's Fast Money rows whether they are enabled
    ...pick(api, ['act', 'state', 'can', 'canUndo', 'fm', 'fmBank', 'confirm', 'Sound', 'onRender', 'onUndo']),
  }));
  for (const [key, uses] of Object.entries(DIALOG_USES)) {
    const part = dialogs[key];
    if (part && !startPart('panel/' + key + '.js', () => part.wire(pick(api, uses)))) dialogs[key] = null;
  }

  function applyBrand() {
    let name = 'Zumbalo';
    let logo = null;
    try {
      name = Brand.showName();
      logo = Brand.logoFor();
    } catch (e) { /* defaults */ }
    doc.title = name + ' — Panel de control';
    const nameEl = doc.getElementById('hdrName');
    if (nameEl) nameEl.textContent = String(name).toUpperCase();
    const img = doc.getElementById('hdrLogo');
    if (img && logo) {
      img.hidden = logo.mode === 'texto';
      const src = logo.mode === 'imagen' && logo.src ? logo.src : 'img/ZBLv.png';
      if (img.getAttribute('src') !== src) img.setAttribute('src', src);
    }
  }

  function tick() {
    const connected = heard && Date.now() - lastPing < LOST_MS;
    if (!connected) greeted = false;
    view.renderConnection(connected);
    updateMusic();
    renderAudio();
  }

  // --- first drawing and first message -------------------------------------
  applyBrand();
  render();
  renderAudio();
  core.push(null, true);
  sender.send('brand', {});
  updateMusic();
  let startNotice = true;
  if (core.unreadable && core.restored) ui.toast(RESTORED_OTHER);
  else if (core.unreadable) ui.toast(SAVE_UNREADABLE);
  else if (core.restored && core.state().round > 0) ui.toast('Partida restaurada');
  else startNotice = false;
  // a failing backup copy is said after the start notice, not over it
  if (typeof saves.onProblem === 'function') {
    setTimeout(() => saves.onProblem((t) => ui.toast(t)), startNotice ? NOTICE_MS : 0);
  }
  setInterval(tick, TICK_MS);

  started = api;
  return api;
}
