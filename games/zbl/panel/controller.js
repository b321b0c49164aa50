(function (ZB) {
  'use strict';

  var MAX_HISTORY = 300;
  var STRIKE_GUARD_MS = 700;
  var TICK_MS = 1000;
  var LOST_MS = 5000;

  // The audio engine may be missing (or not loaded yet): every call goes
  // through here, looks it up at the moment and swallows what it throws.
  function sound(name) {
    var S = ZB.Sound;
    if (!S || typeof S[name] !== 'function') return undefined;
    try {
      return S[name].apply(S, Array.prototype.slice.call(arguments, 1));
    } catch (e) {
      return undefined;
    }
  }

  function readMusicMode() {
    try {
      var v = localStorage.getItem(ZB.KEYS.musicMode);
      return typeof v === 'string' && v ? v : 'auto';
    } catch (e) {
      return 'auto';
    }
  }

  function errorText(err) {
    if (err && typeof err.message === 'string') return err.message;
    return String(err);
  }

  var started = false;

  ZB.startPanel = function (win, doc) {
    if (started) return ZB.Panel;
    started = true;
    win = win || window;
    doc = doc || document;

    // 1. settings and banks
    var cfg = ZB.loadConfig();
    var bankInfo = ZB.loadBank();
    var fmInfo = ZB.loadFmBank();

    // 2. the saved game, or a new one with the waiting screen on
    var saved;
    try { saved = localStorage.getItem(ZB.KEYS.state); } catch (e) { saved = null; }
    var state = saved ? ZB.restoreState(saved, cfg, bankInfo.bank) : null;
    var restored = !!state;
    if (!state) state = ZB.newGame(cfg, bankInfo.bank);
    var history = [];

    // 3. music mode
    var musicMode = readMusicMode();

    var lastPing = 0;
    var heard = false;
    var greeted = false;
    var lastStrike = -Infinity;
    var pendingCues = [];
    var connected = null; // null until the first check
    var hooks = { afterUndo: [], render: [], renderAudio: [] };

    function ctx() {
      return { cfg: cfg, bank: bankInfo.bank, fmBank: fmInfo.bank };
    }

    function runHooks(list, arg) {
      list.forEach(function (fn) {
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
      ZB.cueSchedule(fx).forEach(function (step) {
        if (!step.at) {
          runStep(step);
          return;
        }
        var id = setTimeout(function () {
          var i = pendingCues.indexOf(id);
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

    function updateMusic() {
      sound('setTheme', state.theme);
      sound('cue', ZB.musicCue(state, musicMode));
    }

    function renderAudio() {
      runHooks(hooks.renderAudio);
    }

    // --- state flow --------------------------------------------------------
    function save(json) {
      try {
        localStorage.setItem(ZB.KEYS.state, json === undefined ? JSON.stringify(state) : json);
      } catch (e) {
        // a full or blocked store: the game goes on unsaved
      }
    }

    function push(fx, reset) {
      link.send('update', { state: state, fx: fx || null, reset: !!reset, attract: !!cfg.attract });
    }

    function render() {
      if (view) view.render();
      runHooks(hooks.render);
    }

    function commit(fx, reset, json) {
      save(json);
      push(fx, reset);
      render();
      updateMusic();
    }

    function remember(json) {
      history.push(json);
      if (history.length > MAX_HISTORY) history.splice(0, history.length - MAX_HISTORY);
    }

    function act(name, arg) {
      var fn = ZB.actions && Object.prototype.hasOwnProperty.call(ZB.actions, name) ? ZB.actions[name] : null;
      if (typeof fn !== 'function') return undefined;
      var before = JSON.stringify(state);
      var fx;
      try {
        fx = fn(state, arg, ctx());
      } catch (e) {
        // a rule that trips over its input must not leave a half-changed game
        state = JSON.parse(before);
        return undefined;
      }
      var after = JSON.stringify(state);
      var changed = after !== before;
      if (!changed && !fx) return undefined;
      if (changed) remember(before);
      commit(fx, false, after);
      if (fx) playEffect(fx);
      return fx;
    }

    function undo() {
      if (!history.length) {
        ui.toast('No hay nada que deshacer');
        return;
      }
      state = JSON.parse(history.pop());
      cancelCues();
      runHooks(hooks.afterUndo);
      commit(null, true);
      ui.toast('Acción deshecha');
    }

    function newGameAll() {
      var text = '¿Empezar una NUEVA PARTIDA? Los puntos vuelven a 0 y se empieza desde la ronda 1' +
        (state.mode === 'fm' ? ' (se sale de Dinero rápido)' : '') +
        '. Los nombres de los equipos se conservan. Puedes deshacer.';
      return ui.confirm(text).then(function (ok) {
        if (!ok) return false;
        remember(JSON.stringify(state));
        cancelCues();
        sound('stopEffects');
        state = ZB.newGame(cfg, bankInfo.bank, state);
        commit(null, true);
        ui.toast('Nueva partida');
        return true;
      });
    }

    // A new game that cannot be undone (another game, new settings or bank).
    function replaceGame() {
      state = ZB.newGame(cfg, bankInfo.bank, state);
      history = [];
      commit(null, true);
    }

    function chooseGame(gi) {
      var bank = bankInfo.bank;
      if (gi === state.gameIndex || !bank[gi]) return Promise.resolve(false);
      var ask = state.round > 0
        ? ui.confirm('Cambiar de juego reinicia la partida (se pierden los puntos). ¿Continuar?')
        : Promise.resolve(true);
      return ask.then(function (ok) {
        if (!ok) {
          render(); // the selector goes back to the game in play
          return false;
        }
        cfg.gameIndex = gi;
        ZB.saveConfig(cfg);
        replaceGame();
        ui.toast('Juego: ' + bank[gi].name);
        return true;
      });
    }

    function strike() {
      var now = Date.now();
      if (now - lastStrike < STRIKE_GUARD_MS) return undefined;
      lastStrike = now;
      return act('strike');
    }

    function mainAction() {
      var ma = ZB.mainAction(state);
      if (ma.action === 'endGame') return act('endGame');
      if (ma.action !== 'startRound') return undefined;
      var fx = act('startRound');
      if (!fx && !ZB.questionAt(bankInfo.bank, state.nextRef)) ui.toast('Elige la pregunta para la siguiente ronda');
      return fx;
    }

    function cutEffects() {
      cancelCues();
      sound('stopEffects');
    }

    function setTeamName(t, name) {
      var clean = String(name == null ? '' : name).trim();
      if (!Array.isArray(cfg.teamNames) || cfg.teamNames.length !== 2) cfg.teamNames = ['', ''];
      cfg.teamNames[t === 'B' ? 1 : 0] = clean.slice(0, 40);
      ZB.saveConfig(cfg);
      return act('setName', { team: t, name: clean });
    }

    function chooseTheme(id) {
      cfg.theme = id;
      ZB.saveConfig(cfg);
      return act('setTheme', id);
    }

    function setMusicMode(mode) {
      musicMode = String(mode);
      try { localStorage.setItem(ZB.KEYS.musicMode, musicMode); } catch (e) { /* memory only */ }
      updateMusic();
    }

    function openBroadcast() {
      var host = win.velmora;
      if (host && typeof host.invoke === 'function') {
        var call = ZB.host && typeof ZB.host.openBroadcast === 'function'
          ? function () { return ZB.host.openBroadcast(); }
          : function () { return host.invoke('open_broadcast', { id: 'zbl' }); };
        Promise.resolve().then(call).catch(function (err) { ui.toast(errorText(err)); });
        return;
      }
      var w;
      try { w = win.open('broadcast.html', 'zbl_broadcast', 'width=1280,height=720'); } catch (e) { w = null; }
      if (!w) {
        ui.toast('El navegador bloqueó la ventana: permite las ventanas emergentes');
        return;
      }
      link.setPeer(w);
    }

    // --- broadcast connection ---------------------------------------------
    function onMessage(msg) {
      if (msg.type !== 'hello' && msg.type !== 'ping') return;
      if (msg.type === 'hello' || !greeted) {
        greeted = true;
        push(null, true);
      }
      lastPing = Date.now();
      heard = true;
    }

    function tick() {
      connected = heard && Date.now() - lastPing < LOST_MS;
      if (!connected) greeted = false;
      if (view) view.renderConnection(connected);
      updateMusic();
      renderAudio();
    }

    // Applying edited questions: the bank, the game and every snapshot.
    function saveEdited(kind, apply) {
      var info = kind === 'fm' ? fmInfo : bankInfo;
      apply(info.bank);
      var ok = kind === 'fm' ? ZB.saveFmBank(info.bank) : ZB.saveBank(info.bank);
      if (!ok) {
        ui.toast(kind === 'fm'
          ? 'Aviso: no se pudieron guardar las preguntas de Dinero rápido'
          : 'Aviso: no se pudieron guardar las preguntas en el navegador');
      }
      info.custom = true;
      var sync = kind === 'fm'
        ? function (s) { ZB.syncFmQuestions(s, fmInfo.bank); }
        : function (s) { ZB.syncGameQuestion(s, bankInfo.bank); };
      sync(state);
      history = history.map(function (json) {
        var s = JSON.parse(json);
        sync(s);
        return JSON.stringify(s);
      });
      commit(null, true);
    }

    // 4. the window link
    var ui = ZB.createPanelUi(doc);
    var link = ZB.createLink('control', onMessage);
    var view = null;

    var api = {
      // operations
      act: act,
      undo: undo,
      commit: function (fx, reset) { commit(fx, reset); },
      push: push,
      newGameAll: newGameAll,
      newGame: newGameAll,
      replaceGame: replaceGame,
      chooseGame: chooseGame,
      strike: strike,
      mainAction: mainAction,
      cutEffects: cutEffects,
      setTeamName: setTeamName,
      chooseTheme: chooseTheme,
      setMusicMode: setMusicMode,
      musicMode: function () { return musicMode; },
      openBroadcast: openBroadcast,
      updateMusic: updateMusic,
      toast: function (t) { ui.toast(t); },
      confirm: function (t) { return ui.confirm(t); },
      esc: function (t) {
        return String(t == null ? '' : t).replace(/[&<>"']/g, function (c) {
          return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' }[c];
        });
      },
      // reads
      state: function () { return state; },
      cfg: function () { return cfg; },
      bank: function () { return bankInfo.bank; },
      fmBank: function () { return fmInfo.bank; },
      bankInfo: function () { return bankInfo; },
      fmInfo: function () { return fmInfo; },
      setBank: function (info) { bankInfo = info; },
      setFmBank: function (info) { fmInfo = info; },
      canUndo: function () { return history.length > 0; },
      connected: function () { return connected; },
      theme: function () { return ZB.theme(state.theme); },
      // for the editor and the personalization window
      saveRound: function (gi, ri, round) {
        saveEdited('game', function (bank) { if (bank[gi] && Array.isArray(bank[gi].rounds)) bank[gi].rounds[ri] = round; });
      },
      saveFm: function (gi, qi, q) {
        saveEdited('fm', function (bank) { if (bank[gi] && Array.isArray(bank[gi].qs)) bank[gi].qs[qi] = q; });
      },
      send: function (type, payload) { link.send(type, payload); },
      renderAudio: renderAudio,
      render: render,
      // regions added by other parts of the panel
      onRender: function (fn) { hooks.render.push(fn); },
      onRenderAudio: function (fn) { hooks.renderAudio.push(fn); },
      onUndo: function (fn) { hooks.afterUndo.push(fn); },
      // a click handler that also drops the button's focus
      on: function (el, fn) {
        el.addEventListener('click', function (ev) {
          if (ev.currentTarget && ev.currentTarget.blur) ev.currentTarget.blur();
          fn(ev);
        });
      },
      ui: ui,
    };

    // the audio engine as it is now (it may load after the panel)
    Object.defineProperty(api, 'Sound', { enumerable: true, get: function () { return ZB.Sound; } });

    // The first press anywhere unlocks the audio; registered before the
    // keyboard so that it is seen first.
    function unlockAudio() {
      if (!ZB.Sound || sound('unlocked')) return;
      sound('unlock');
      setTimeout(function () {
        updateMusic();
        renderAudio();
      }, 150);
    }
    win.addEventListener('pointerdown', unlockAudio, true);
    win.addEventListener('keydown', unlockAudio, true);

    // 5. the panel, then what the other regions need
    function wire(part) {
      if (part && typeof part.wire === 'function') {
        try { part.wire(api); } catch (e) { /* the rest of the panel still works */ }
      }
    }
    view = ZB.createPanelView(doc, api);
    ZB.wirePanelKeys(win, doc, api, ui);
    wire(ZB.Settings);
    wire(ZB.FmPanel);
    // the editor and the personalization window find the panel published
    ZB.Panel = api;
    wire(ZB.Editor);
    wire(ZB.Personalize);

    // 6. first drawing and first message
    applyBrand();
    render();
    renderAudio();
    push(null, true);
    link.send('brand', {});
    updateMusic();
    if (restored && state.round > 0) ui.toast('Partida restaurada');
    setInterval(tick, TICK_MS);

    function applyBrand() {
      var name = 'Zumbalo';
      var logo = null;
      if (ZB.Brand) {
        try {
          if (typeof ZB.Brand.showName === 'function') name = ZB.Brand.showName();
          if (typeof ZB.Brand.logoFor === 'function') logo = ZB.Brand.logoFor();
        } catch (e) { /* defaults */ }
      }
      doc.title = name + ' — Panel de control';
      var nameEl = doc.getElementById('hdrName');
      if (nameEl) nameEl.textContent = String(name).toUpperCase();
      var img = doc.getElementById('hdrLogo');
      if (img && logo) {
        img.hidden = logo.mode === 'texto';
        var src = logo.mode === 'imagen' && logo.src ? logo.src : 'img/ZBLv.png';
        if (img.getAttribute('src') !== src) img.setAttribute('src', src);
      }
    }
    api.applyBrand = applyBrand;

    return api;
  };
})(globalThis.ZB = globalThis.ZB || {});
