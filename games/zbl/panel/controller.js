// The panel window's start-up: the core (state, history, commits) wired to
// the view, the keyboard, the window link, the sound engine and the dialogs.
(function (ZB) {
  'use strict';

  const TICK_MS = 1000;
  const LOST_MS = 5000;
  const UNLOCK_FOLLOW_MS = 150;

  // The audio engine may be missing (or not loaded yet): every call goes
  // through here, looks it up at the moment and swallows what it throws.
  function sound(name, ...args) {
    const S = ZB.Sound;
    if (!S || typeof S[name] !== 'function') return undefined;
    try {
      return S[name](...args);
    } catch (e) {
      return undefined;
    }
  }

  function readMusicMode() {
    try {
      // a value the select does not offer is "auto"
      return ZB.musicModeOf(localStorage.getItem(ZB.KEYS.musicMode));
    } catch (e) {
      return 'auto';
    }
  }

  const errorText = (err) => (err && typeof err.message === 'string' ? err.message : String(err));

  const esc = (t) => String(t == null ? '' : t).replace(/[&<>"']/g, (c) => (
    { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c]));

  let started = false;

  ZB.startPanel = function (win, doc, store) {
    if (started) return ZB.Panel;
    started = true;
    win = win || window;
    doc = doc || document;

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
      ZB.cueSchedule(fx).forEach((step) => {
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
      sound('cue', ZB.musicCue(core.state(), musicMode));
    }

    const renderAudio = () => runHooks(hooks.renderAudio);

    function render() {
      try {
        if (view) view.render();
      } catch (e) {
        // a state or bank the view cannot draw must not stop the panel
      }
      runHooks(hooks.render);
    }

    // --- the core, the link and the panel interface ------------------------
    function onMessage(msg) {
      if (msg.type !== 'hello' && msg.type !== 'ping') return;
      if (msg.type === 'hello' || !greeted) {
        greeted = true;
        core.push(null, true);
      }
      lastPing = Date.now();
      heard = true;
    }

    const ui = ZB.createPanelUi(doc);
    const link = ZB.createLink('control', onMessage);
    const core = ZB.createPanelCore({
      store: store || ZB.localStateStore(),
      link,
      now: Date.now,
      onCommit() {
        render();
        updateMusic();
      },
      onEffect: playEffect,
      onUndo() {
        cancelCues();
        runHooks(hooks.afterUndo);
      },
    });

    const api = {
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
      theme: () => ZB.theme(core.state().theme),

      undo() {
        if (!core.undo()) {
          ui.toast('No hay nada que deshacer');
          return;
        }
        ui.toast('Acción deshecha');
      },

      mainAction() {
        const action = ZB.mainAction(core.state()).action;
        if (action === 'endGame') return core.act('endGame');
        if (action !== 'startRound') return undefined;
        const fx = core.act('startRound');
        if (!fx && !ZB.questionAt(api.bank(), core.state().nextRef)) ui.toast('Elige la pregunta para la siguiente ronda');
        return fx;
      },

      newGameAll() {
        const text = '¿Empezar una NUEVA PARTIDA? Los puntos vuelven a 0 y se empieza desde la ronda 1' +
          (core.state().mode === 'fm' ? ' (se sale de Dinero rápido)' : '') +
          '. Los nombres de los equipos se conservan. Puedes deshacer.';
        return ui.confirm(text).then((ok) => {
          if (!ok) return false;
          cutEffects();
          core.newGame();
          ui.toast('Nueva partida');
          return true;
        });
      },

      awardTo(t) {
        const s = core.state();
        return ui.confirm('¿Cerrar la ronda y dar el pool (' + s.pool + ') a ' + ZB.teamName(s, t) + '?').then((ok) => {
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
        const bank = api.bank();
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

      setMusicMode(mode) {
        musicMode = String(mode);
        try { localStorage.setItem(ZB.KEYS.musicMode, musicMode); } catch (e) { /* memory only */ }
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

      openBroadcast() {
        ZB.host.openBroadcast().then((w) => { if (w) link.setPeer(w); }, (err) => ui.toast(errorText(err)));
      },
      // `tab`: 'fm' opens it on the Fast Money questions
      openEditor(tab) {
        if (ZB.Editor && typeof ZB.Editor.open === 'function') ZB.Editor.open(tab);
      },
      toggleHelp: () => ui.help.toggle(),

      // for the editor and the personalization window
      saveRound(gi, ri, round) {
        if (!core.saveRound(gi, ri, round)) ui.toast('Aviso: no se pudieron guardar las preguntas en el navegador');
      },
      saveFm(gi, qi, q) {
        if (!core.saveFm(gi, qi, q)) ui.toast('Aviso: no se pudieron guardar las preguntas de Dinero rápido');
      },
      send: (type, payload) => link.send(type, payload),
      // the show's name and logo in the title and header, read again
      applyBrand: () => applyBrand(),
      toast: (t) => ui.toast(t),
      confirm: (t) => ui.confirm(t),
      esc,
      renderAudio,
      // regions added by other parts of the panel
      onRender: (fn) => { hooks.render.push(fn); },
      onRenderAudio: (fn) => { hooks.renderAudio.push(fn); },
      onUndo: (fn) => { hooks.afterUndo.push(fn); },
      // a click handler that also drops the button's focus
      on(el, fn) {
        el.addEventListener('click', (ev) => {
          if (ev.currentTarget && ev.currentTarget.blur) ev.currentTarget.blur();
          fn(ev);
        });
      },
    };
    // the audio engine as it is now (it may load after the panel)
    Object.defineProperty(api, 'Sound', { enumerable: true, get: () => ZB.Sound });

    // The first press anywhere unlocks the audio; registered before the
    // keyboard so that it is seen first.
    function unlockAudio() {
      if (!ZB.Sound || sound('unlocked')) return;
      sound('unlock');
      setTimeout(() => {
        updateMusic();
        renderAudio();
      }, UNLOCK_FOLLOW_MS);
    }
    win.addEventListener('pointerdown', unlockAudio, true);
    win.addEventListener('keydown', unlockAudio, true);

    // --- the panel, then what the other regions need -------------------------
    function wire(part) {
      if (part && typeof part.wire === 'function') {
        try { part.wire(api); } catch (e) { /* the rest of the panel still works */ }
      }
    }
    view = ZB.createPanelView(doc, api);
    api.onRenderAudio(ZB.createAudioCard(doc, api).render);
    ZB.wirePanelKeys(win, doc, api, ui);
    wire(ZB.Settings);
    wire(ZB.FmPanel);
    // the editor and the personalization window find the panel published
    ZB.Panel = api;
    wire(ZB.Editor);
    wire(ZB.Personalize);

    function applyBrand() {
      let name = 'Zumbalo';
      let logo = null;
      if (ZB.Brand) {
        try {
          if (typeof ZB.Brand.showName === 'function') name = ZB.Brand.showName();
          if (typeof ZB.Brand.logoFor === 'function') logo = ZB.Brand.logoFor();
        } catch (e) { /* defaults */ }
      }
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
    link.send('brand', {});
    updateMusic();
    if (core.restored && core.state().round > 0) ui.toast('Partida restaurada');
    setInterval(tick, TICK_MS);

    return api;
  };
})(globalThis.ZB = globalThis.ZB || {});
