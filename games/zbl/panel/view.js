(function (ZB) {
  'use strict';

  var HOW_LABEL = { board: 'tablero', steal: 'robo', stealFail: 'robo fallido', manual: 'manual' };

  // The panel's regions: built once, redrawn from the state after every
  // commit. Every text that comes from outside goes in as text.
  ZB.createPanelView = function (doc, P) {
    function $(id) { return doc.getElementById(id); }
    var el = {};
    ['btnMain', 'btnWaiting', 'btnUndo', 'btnPoolA', 'btnPoolB', 'btnResetRound', 'btnEndGame', 'btnNewGame',
      'faceoffNote', 'faceoffText', 'faceoffA', 'faceoffB', 'teamBoxA', 'teamBoxB', 'btnPlayA', 'btnPlayB',
      'nameA', 'nameB', 'scoreA', 'scoreB', 'gameSel', 'qSel', 'qSelCap', 'qText', 'btnToggleQ', 'btnAnimate',
      'btnEditQ', 'ansNote', 'answers', 'btnStrike', 'btnResetStrikes', 'btnX0', 'btnDupe', 'btnEsp', 'btnTime',
      'themeSel', 'sbNameA', 'sbNameB', 'sbScoreA', 'sbScoreB', 'sbLog', 'chGame', 'chRound', 'chType',
      'chPhase', 'chControlBox', 'chControl', 'chStrikes', 'chPool', 'hint', 'conn', 'connTxt', 'btnBroadcast',
    ].forEach(function (id) { el[id] = $(id); });

    function withKey(btn, label, key) {
      btn.textContent = label + ' ';
      var k = doc.createElement('kbd');
      k.textContent = key;
      btn.appendChild(k);
    }
    function setText(node, text) {
      var t = String(text);
      if (node.textContent !== t) node.textContent = t;
    }
    function enable(btn, on) { btn.disabled = !on; }
    function name(t) { return ZB.teamName(P.state(), t); }

    // --- answer rows: 1–4 left, 5–8 right ------------------------------
    var rows = [];
    for (var i = 0; i < 8; i++) {
      var row = doc.createElement('div');
      row.className = 'ans';
      var b = doc.createElement('button');
      b.className = 'btn num';
      b.textContent = String(i + 1);
      b.dataset.n = String(i + 1);
      var txt = doc.createElement('span');
      txt.className = 'txt';
      var pts = doc.createElement('span');
      pts.className = 'pts';
      row.appendChild(b);
      row.appendChild(txt);
      row.appendChild(pts);
      el.answers.appendChild(row);
      rows.push({ row: row, btn: b, txt: txt, pts: pts });
    }

    // --- wiring ------------------------------------------------------------
    var on = P.on;
    on(el.btnMain, function () { P.mainAction(); });
    on(el.btnWaiting, function () { P.act('setWaiting', !P.state().waiting); });
    on(el.btnUndo, function () { P.undo(); });
    ['A', 'B'].forEach(function (t) {
      on(el['btnPool' + t], function () {
        var s = P.state();
        P.confirm('¿Cerrar la ronda y dar el pool (' + s.pool + ') a ' + name(t) + '?').then(function (ok) {
          if (ok) P.act('awardTo', t);
        });
      });
      on(el['btnPlay' + t], function () { P.act('play', t); });
      var input = el['name' + t];
      input.addEventListener('keydown', function (ev) {
        if (ev.key === 'Enter') {
          ev.preventDefault();
          input.blur();
        }
      });
      input.addEventListener('blur', function () {
        P.setTeamName(t, input.value);
        render();
      });
    });
    on(el.btnResetRound, function () {
      P.confirm('¿Reiniciar la ronda ' + P.state().round +
        '? Se ocultan las respuestas y se quitan los puntos que dio esta ronda.').then(function (ok) {
        if (ok) P.act('resetRound');
      });
    });
    on(el.btnEndGame, function () { endGame(); });
    on(el.btnNewGame, function () { P.newGameAll(); });
    on(el.btnToggleQ, function () { P.act('toggleQuestion'); });
    on(el.btnAnimate, function () { P.act('animate'); });
    on(el.btnEditQ, function () {
      if (ZB.Editor && typeof ZB.Editor.open === 'function') ZB.Editor.open();
    });
    on(el.btnStrike, function () { P.strike(); });
    on(el.btnResetStrikes, function () { P.act('resetStrikes'); });
    on(el.btnX0, function () { P.act('strike0'); });
    on(el.btnDupe, function () { P.act('dupe'); });
    on(el.btnEsp, function () { P.act('especificar'); });
    on(el.btnTime, function () { P.act('time'); });
    on(el.btnBroadcast, function () { P.openBroadcast(); });
    rows.forEach(function (r, idx) { on(r.btn, function () { P.act('reveal', idx + 1); }); });

    el.gameSel.addEventListener('change', function () {
      var gi = Number(el.gameSel.value);
      el.gameSel.blur();
      P.chooseGame(gi);
    });
    el.qSel.addEventListener('change', function () {
      var parts = String(el.qSel.value).split(':');
      el.qSel.blur();
      P.act('setQuestion', { g: Number(parts[0]), r: Number(parts[1]) });
      render();
    });
    el.themeSel.addEventListener('change', function () {
      var id = el.themeSel.value;
      el.themeSel.blur();
      P.chooseTheme(id);
      render();
    });

    function endGame() {
      var s = P.state();
      var left = s.totalRounds - s.round;
      if (left > 0) {
        return P.confirm('Aún quedan ' + left + ' ronda(s). ¿Terminar el juego ahora?').then(function (ok) {
          if (ok) P.act('endGame');
        });
      }
      P.act('endGame');
      return Promise.resolve();
    }

    // --- selectors ----------------------------------------------------------
    var gameSig = null;
    var qSig = null;
    var themeSig = null;

    function fillGames(bank) {
      var labels = bank.map(function (g) { return g.name + ' (' + g.rounds.length + ' rondas)'; });
      var sig = JSON.stringify(labels);
      if (sig === gameSig) return;
      gameSig = sig;
      el.gameSel.textContent = '';
      labels.forEach(function (label, gi) {
        var o = doc.createElement('option');
        o.value = String(gi);
        o.textContent = label;
        el.gameSel.appendChild(o);
      });
    }

    function fillQuestions(bank, usedKeys, skipKey) {
      var groups = bank.map(function (g, gi) {
        return {
          name: g.name,
          items: g.rounds.map(function (r, ri) {
            var key = gi + ':' + ri;
            var mark = usedKeys[key] && key !== skipKey ? '✓ ' : '';
            return [key, mark + 'R' + (ri + 1) + ' · ' + r.q];
          }),
        };
      });
      var sig = JSON.stringify(groups);
      if (sig === qSig) return;
      qSig = sig;
      el.qSel.textContent = '';
      groups.forEach(function (g) {
        var og = doc.createElement('optgroup');
        og.label = g.name;
        g.items.forEach(function (it) {
          var o = doc.createElement('option');
          o.value = it[0];
          o.textContent = it[1];
          og.appendChild(o);
        });
        el.qSel.appendChild(og);
      });
    }

    function fillThemes() {
      var sig = JSON.stringify(ZB.THEMES.map(function (t) { return [t.id, t.name]; }));
      if (sig === themeSig) return;
      themeSig = sig;
      el.themeSel.textContent = '';
      ZB.THEMES.forEach(function (t) {
        var o = doc.createElement('option');
        o.value = t.id;
        o.textContent = t.name;
        el.themeSel.appendChild(o);
      });
    }

    // --- texts -----------------------------------------------------------
    function hintText(s, cfg) {
      var who = function (t) { return t ? name(t) : '—'; };
      switch (s.phase) {
        case 'SETUP':
          return 'Escribe los nombres de los equipos y elige el juego. Pulsa EMPEZAR RONDA 1 (Enter) cuando estén listos.';
        case 'FACEOFF':
          return 'Cara a cara: revela lo que contesten los dos jugadores (máx. ' + cfg.faceoffMax +
            '); STRIKE 0 si fallan. Luego da el control con JUEGA A / JUEGA B.';
        case 'PLAY':
          return 'Juega ' + who(s.control) +
            ': revela los aciertos (1–8) y marca STRIKE (X) en cada error. Con 3 strikes el otro equipo puede robar.';
        case 'STEAL':
          return '¡ROBO! ' + who(s.control) +
            ' tiene una sola oportunidad: si acierta, revela la respuesta (se lleva el pool); si falla, STRIKE (el pool es de ' +
            who(s.starter) + ').';
        case 'POST_ROUND':
          return 'Ronda cerrada: ' + who(s.roundWinner) + ' se llevó ' + s.roundPoints +
            ' puntos. Puedes revelar las respuestas que faltaron (no suman). Después: ' + ZB.mainAction(s).label + '.';
        case 'GAME_OVER':
          if (s.winner === 'TIE') return 'Fin del juego. Empate a ' + s.teams.A.score + ' puntos.';
          if (s.winner === 'A' || s.winner === 'B') {
            return 'Fin del juego. Ganó ' + name(s.winner) + ' con ' + s.teams[s.winner].score + ' puntos.';
          }
          return 'Fin del juego.';
        default:
          return '';
      }
    }

    function answersNote(s, inPlay) {
      var ph = s.phase;
      if (!inPlay) return 'vista previa — empieza la ronda para revelar';
      if (ph === 'FACEOFF') return 'cara a cara: ' + s.faceoff + ' de ' + P.cfg().faceoffMax;
      if (ph === 'POST_ROUND' || ph === 'GAME_OVER') return 'las que reveles ahora no suman';
      if ((ph === 'PLAY' || ph === 'STEAL') && s.q && s.q.mult > 1) return 'puntos x' + s.q.mult + ' en el pool';
      return '';
    }

    // --- drawing ---------------------------------------------------------
    function render() {
      var s = P.state();
      var cfg = P.cfg();
      var bank = P.bank();
      var ph = s.phase;
      var fmOn = s.mode === 'fm' && !!s.fm;
      doc.body.classList.toggle('mode-fm', fmOn);
      doc.body.dataset.phase = ph;

      var inPlay = !!s.q && ph !== 'SETUP';
      var preview = inPlay ? null : ZB.questionAt(bank, s.nextRef);
      var round = s.round;
      var tiebreak = round > s.totalRounds;

      // status chips
      setText(el.chGame, s.gameName);
      setText(el.chRound, round === 0 ? '— / ' + s.totalRounds : tiebreak ? 'Desempate' : round + ' / ' + s.totalRounds);
      var mult = round === 0 || !s.q ? ZB.multFor(cfg, round === 0 ? 1 : round) : s.q.mult;
      setText(el.chType, ZB.multLabel(mult));
      setText(el.chPhase, ZB.PHASE_LABEL[ph] || ph);
      setText(el.chControl, s.control ? name(s.control) : '—');
      el.chControlBox.classList.toggle('teamA', s.control === 'A');
      el.chControlBox.classList.toggle('teamB', s.control === 'B');
      el.chControlBox.classList.toggle('steal', ph === 'STEAL');
      var strikes = '—';
      if (ph === 'PLAY' || ph === 'STEAL' || ph === 'POST_ROUND') {
        strikes = (s.strikes > 0 ? new Array(s.strikes + 1).join('✖') : '0') + (s.stealFailed ? ' / ✖' : '');
      }
      setText(el.chStrikes, strikes);
      setText(el.chPool, s.pool);

      // phase hint, unless Fast Money writes it
      if (!fmOn) {
        setText(el.hint, hintText(s, cfg));
        el.hint.className = 'hint' + (ph === 'STEAL' ? ' steal' : ph === 'GAME_OVER' ? ' over' : '');
      }

      // flow card
      var ma = ZB.mainAction(s);
      setText(el.btnMain, ma.label);
      enable(el.btnMain, !!ma.action && (ma.action !== 'startRound' || !!ZB.questionAt(bank, s.nextRef)));
      setText(el.btnWaiting, s.waiting ? 'QUITAR ESPERA' : 'PANTALLA DE ESPERA');
      el.btnWaiting.classList.toggle('gold', !!s.waiting);
      enable(el.btnUndo, P.canUndo());
      var inRound = ph === 'FACEOFF' || ph === 'PLAY' || ph === 'STEAL';
      enable(el.btnPoolA, inRound);
      enable(el.btnPoolB, inRound);
      enable(el.btnResetRound, round > 0 && ph !== 'SETUP' && ph !== 'GAME_OVER');
      enable(el.btnEndGame, ph === 'POST_ROUND');

      // face-off notice and the pulsing JUEGA buttons
      var ready = ZB.faceoffReady(s, cfg);
      el.faceoffNote.hidden = !ready;
      if (ready) {
        setText(el.faceoffText, ready === 'top'
          ? '¡Salió la respuesta número 1!'
          : 'Ya se revelaron las ' + cfg.faceoffMax + ' respuestas del cara a cara.');
        setText(el.faceoffA, name('A'));
        setText(el.faceoffB, name('B'));
      }
      el.btnPlayA.classList.toggle('pulse', !!ready);
      el.btnPlayB.classList.toggle('pulse', !!ready);

      // teams
      ['A', 'B'].forEach(function (t) {
        var input = el['name' + t];
        if (doc.activeElement !== input && input.value !== s.teams[t].name) input.value = s.teams[t].name;
        setText(el['score' + t], s.teams[t].score);
        enable(el['btnPlay' + t], ph === 'FACEOFF');
        el['teamBox' + t].classList.toggle('ctl', (ph === 'PLAY' || ph === 'STEAL') && s.control === t);
      });

      // question card
      fillGames(bank);
      if (el.gameSel.value !== String(s.gameIndex)) el.gameSel.value = String(s.gameIndex);
      var shownCount = s.q ? s.q.answers.filter(function (a) { return a.shown; }).length : 0;
      var replacing = ph === 'FACEOFF' && shownCount === 0 && !!s.q;
      var used = {};
      (s.used || []).forEach(function (k) { used[k] = true; });
      fillQuestions(bank, used, replacing ? ZB.refKey(s.q.ref) : null);
      setText(el.qSelCap, replacing ? 'Pregunta de esta ronda' : 'Siguiente pregunta');
      var selRef = replacing ? s.q.ref : s.nextRef;
      var selKey = selRef ? ZB.refKey(selRef) : '';
      if (el.qSel.value !== selKey) el.qSel.value = selKey;
      el.qSel.disabled = ph === 'PLAY' || ph === 'STEAL' || ph === 'GAME_OVER' || (ph === 'FACEOFF' && shownCount > 0);
      setText(el.qText, inPlay ? s.q.text : preview ? preview.q : '');
      el.qText.classList.toggle('preview', !inPlay);
      withKey(el.btnToggleQ, s.showQuestion ? 'OCULTAR PREGUNTA' : 'MOSTRAR PREGUNTA', 'Q');
      el.btnToggleQ.classList.toggle('blue', !!s.showQuestion);
      enable(el.btnToggleQ, inPlay);
      enable(el.btnAnimate, inPlay);

      // answers
      setText(el.ansNote, answersNote(s, inPlay));
      var list = inPlay ? s.q.answers : preview ? preview.a.slice(0, 8).map(function (a) {
        return { t: a[0], p: a[1], shown: false, late: false };
      }) : [];
      rows.forEach(function (r, idx) {
        var a = list[idx];
        r.row.className = 'ans' + (!a ? ' empty' : !inPlay ? ' preview' : a.late ? ' late' : a.shown ? ' shown' : '');
        if (!a) {
          setText(r.txt, '—');
          r.txt.title = '';
          setText(r.pts, '');
          r.btn.disabled = true;
          return;
        }
        setText(r.txt, a.t);
        r.txt.title = String(a.t);
        setText(r.pts, a.p);
        var ok = inPlay && !a.shown;
        if (ph === 'FACEOFF') ok = ok && s.faceoff < cfg.faceoffMax;
        r.btn.disabled = !ok;
      });

      // strikes card
      enable(el.btnStrike, ph === 'PLAY' || ph === 'STEAL');
      enable(el.btnResetStrikes, ph === 'PLAY' && s.strikes > 0);
      enable(el.btnX0, ph !== 'SETUP' && ph !== 'GAME_OVER');

      // theme card
      fillThemes();
      if (doc.activeElement !== el.themeSel) el.themeSel.value = ZB.theme(s.theme).id;

      // scoreboard
      setText(el.sbNameA, name('A'));
      setText(el.sbNameB, name('B'));
      setText(el.sbScoreA, s.teams.A.score);
      setText(el.sbScoreB, s.teams.B.score);
      el.sbLog.textContent = '';
      if (!s.log.length) {
        var none = doc.createElement('div');
        none.className = 'muted';
        none.textContent = 'Aún no hay rondas jugadas.';
        el.sbLog.appendChild(none);
      }
      s.log.forEach(function (e) {
        var line = doc.createElement('div');
        line.className = 'sb-line team' + e.team;
        var a = doc.createElement('span');
        a.textContent = e.round > s.totalRounds ? 'Desemp.' : 'Ronda ' + e.round;
        var b = doc.createElement('span');
        b.textContent = name(e.team) + ' (' + (HOW_LABEL[e.how] || e.how) + ')';
        var c = doc.createElement('b');
        c.textContent = '+' + e.points;
        line.appendChild(a);
        line.appendChild(b);
        line.appendChild(c);
        el.sbLog.appendChild(line);
      });
    }

    function renderConnection(connected) {
      el.conn.classList.toggle('on', !!connected);
      setText(el.connTxt, connected ? 'Broadcast conectado' : 'Broadcast desconectado');
    }

    return { render: render, renderConnection: renderConnection, endGame: endGame };
  };
})(globalThis.ZB = globalThis.ZB || {});
