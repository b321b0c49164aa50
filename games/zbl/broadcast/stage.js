// The broadcast window: display state, update processing, the render of the
// main-game screen, animated counters, the round-prize hold, scaling, full
// screen, pointer hiding and the link handshake. Everything on screen comes
// from the last state the panel sent; effects only add one-shot looks.
//
// Later layers plug in by replacing the hooks on ZB.bc: renderFM, fmFinal,
// fmClockStep, fx (per effect type), winBanner, endTransients, typing,
// confetti, applyBrand.
(function (ZB) {
  'use strict';

  const STAGE_W = 1920;
  const STAGE_H = 1080;
  const PING_MS = 2000;
  const POINTER_MS = 2500;
  const INSTANT_MS = 60;
  const TEAMS = ['A', 'B'];
  const WAIT_TEXT = 'Empezaremos en un momento…';
  const WAIT_NEXT_TEXT = 'Preparándonos para la siguiente ronda…';

  const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const int = (v) => {
    const n = typeof v === 'number' ? v : Number(v);
    return Number.isFinite(n) ? Math.trunc(n) : 0;
  };
  const text = (v) => (typeof v === 'string' ? v : v == null ? '' : String(v));
  const chars = (t) => Array.from(t).length;

  const B = (ZB.bc = ZB.bc || {});
  Object.assign(B, {
    state: null,
    shown: { pool: 0, A: 0, B: 0, fmTot: 0 },
    targets: { pool: 0, A: 0, B: 0, fmTot: 0 },
    tweens: {},
    hold: null,
    attractOn: false,
    timers: [],
    boardKey: '',
    tiles: [],
    layout: 'tablero',
    lastFinal: '',
    resultHoldUntil: 0,
    updates: 0,
    el: {},
    link: null,
  });

  function toggle(e, cls, on) {
    if (e.classList.contains(cls) !== on) e.classList.toggle(cls, on);
  }

  function setText(e, t) {
    if (e.textContent !== t) e.textContent = t;
  }

  function setAttr(e, name, value) {
    if (e.getAttribute(name) !== value) e.setAttribute(name, value);
  }

  // Starts a CSS animation class again from its first frame.
  function restart(e, cls) {
    e.classList.remove(cls);
    void e.offsetWidth;
    e.classList.add(cls);
  }
  B.restart = restart;

  // ---- pending animation steps (a reset cancels them all) ----

  B.later = function later(ms, fn) {
    const id = setTimeout(() => {
      B.timers = B.timers.filter((t) => t !== id);
      fn();
    }, ms);
    B.timers.push(id);
    return id;
  };

  B.cancelTimers = function cancelTimers() {
    B.timers.forEach((id) => clearTimeout(id));
    B.timers = [];
  };

  // ---- hooks with their plain defaults ----

  // Looks that pending steps would have ended, ended at once by a reset.
  B.endTransients = function endTransients() {
    B.el.board.classList.remove('xglow');
    B.el.xLayer.replaceChildren();
  };

  B.typing = { start() {}, stop() {} };
  B.confetti = { start() {}, stop() {} };
  B.renderFM = function renderFM() {};
  B.fmClockStep = function fmClockStep() {};

  B.fmResultVisible = function fmResultVisible(fm) {
    return !!fm.showResult && !!fm.result && Date.now() >= B.resultHoldUntil;
  };

  // The Fast Money result on the final screen; filled in with that layer.
  B.fmFinal = function fmFinal() { return null; };

  B.revealGlow = function revealGlow(tile) {
    if (B.layout !== 'lista') restart(tile.parts.front, 'glow');
  };

  B.poolBump = function poolBump() {
    restart(B.el.pool, 'bump');
  };

  // The win animation: the held prize is released so that the pool drains
  // and the score counts up.
  B.winBanner = function winBanner() {
    B.hold = null;
    B.render(false);
  };

  B.fx = {
    reveal(fx) { if (isRecord(fx.award)) B.later(1100, () => B.winBanner(fx.award)); },
    strike(fx) { if (isRecord(fx.award)) B.later(1500, () => B.winBanner(fx.award)); },
    award(fx) { if (isRecord(fx.award)) B.winBanner(fx.award); },
  };

  B.effect = function effect(fx) {
    const run = Object.prototype.hasOwnProperty.call(B.fx, fx.type) ? B.fx[fx.type] : null;
    if (typeof run === 'function') run(fx);
  };

  B.applyBrand = function applyBrand() {
    const name = ZB.Brand && typeof ZB.Brand.showName === 'function' ? ZB.Brand.showName() : 'Zumbalo';
    document.title = name + ' — Broadcast';
    B.el.logoTop.alt = name;
    B.el.logoWait.alt = name;
  };

  // ---- animated counters ----

  function stopTween(key) {
    if (B.tweens[key]) cancelAnimationFrame(B.tweens[key]);
    delete B.tweens[key];
  }

  B.num = function num(key, e, target, reset, dur) {
    const to = int(target);
    if (reset) {
      stopTween(key);
      B.shown[key] = to;
      B.targets[key] = to;
      setText(e, String(to));
      return;
    }
    if (to === B.targets[key]) return;
    if (key === 'pool' && to > B.shown[key]) B.poolBump();
    const from = B.shown[key];
    const d = dur || (to > from ? 700 : 1100);
    B.targets[key] = to;
    stopTween(key);
    const t0 = performance.now();
    const step = () => {
      const p = Math.min(1, Math.max(0, (performance.now() - t0) / d));
      const eased = 1 - Math.pow(1 - p, 3);
      B.shown[key] = Math.round(from + (to - from) * eased);
      setText(e, String(B.shown[key]));
      if (p < 1) B.tweens[key] = requestAnimationFrame(step);
      else delete B.tweens[key];
    };
    B.tweens[key] = requestAnimationFrame(step);
  };

  // ---- render ----

  function nameSize(n) {
    if (n <= 8) return 40;
    if (n <= 12) return 34;
    if (n <= 18) return 28;
    return 23;
  }

  function questionSize(n) {
    if (n <= 40) return 52;
    if (n <= 60) return 44;
    if (n <= 85) return 38;
    return 32;
  }

  function scoreOf(s, t) {
    return isRecord(s.teams) && isRecord(s.teams[t]) ? int(s.teams[t].score) : 0;
  }

  function writeName(t, name) {
    const e = B.el['name' + t];
    if (e.textContent === name && e.style.fontSize) return;
    e.textContent = name;
    e.style.fontSize = nameSize(chars(name)) + 'px';
  }

  function fmBefore(fm) {
    const timer = isRecord(fm.timer) ? fm.timer : {};
    const running = timer.startedAt !== null && timer.startedAt !== undefined;
    const cells = Array.isArray(fm.cells) && Array.isArray(fm.cells[0]) ? fm.cells[0] : [];
    return fm.phase === 'P1' && !running && timer.left === timer.dur && cells.every((c) => !c);
  }

  function renderTeams(s, reset, fmOn) {
    const phase = s.phase;
    TEAMS.forEach((t) => {
      const panel = B.el['team' + t];
      writeName(t, ZB.teamName(s, t));
      const score = scoreOf(s, t);
      const held = B.hold && B.hold.team === t ? B.hold.points : 0;
      B.num(t, B.el['score' + t], score - held, reset, 1400);
      toggle(panel, 'active', (phase === 'PLAY' || phase === 'STEAL') && s.control === t);
      toggle(panel, 'dim', phase === 'STEAL' && s.control !== t);
      toggle(panel, 'champ', !fmOn && phase === 'GAME_OVER' && s.winner === t);
      let lit = 0;
      if (s.starter === 'A' || s.starter === 'B') {
        lit = s.starter === t ? int(s.strikes) : s.stealFailed === true ? 1 : 0;
      }
      B.el['strikes' + t].forEach((slot, i) => {
        const on = i < lit;
        if (on && !slot.classList.contains('on') && !reset) restart(slot, 'pop');
        if (reset) slot.classList.remove('pop');
        toggle(slot, 'on', on);
      });
    });
  }

  // Rebuilds the eight slots for the question in play when the board identity changed.
  B.buildBoard = function buildBoard(q) {
    return ZB.bcBoard.build(B, q, B.layout);
  };

  function renderBoard(s, reset, attract) {
    const q = isRecord(s.q) ? s.q : null;
    B.buildBoard(q);
    const answers = ZB.bcBoard.answersOf(q);
    B.tiles.forEach((tile, i) => {
      const a = answers[i];
      if (!a) {
        B.typing.stop(tile);
        toggle(tile, 'empty', !!q || !attract);
        toggle(tile, 'shown', false);
        toggle(tile, 'late', false);
        return;
      }
      toggle(tile, 'empty', false);
      if (a.shown && !tile.classList.contains('shown') && !reset) {
        B.revealGlow(tile);
        if (B.layout === 'lista') B.typing.start(tile);
      }
      if (!a.shown || reset) B.typing.stop(tile);
      toggle(tile, 'shown', a.shown);
      toggle(tile, 'late', a.late);
    });
  }

  function renderQuestion(s) {
    const q = isRecord(s.q) ? s.q : null;
    const qt = q ? text(q.text) : '';
    if (q && qt !== B.qShown) {
      B.qShown = qt;
      B.el.qText.textContent = qt;
      B.el.qText.style.fontSize = questionSize(chars(qt)) + 'px';
    }
    toggle(B.el.question, 'on', s.showQuestion === true && !!q);
  }

  function mainFinal(s) {
    if (s.phase !== 'GAME_OVER') return null;
    if (s.winner === 'A' || s.winner === 'B') {
      const t = s.winner;
      return {
        title: '¡GANADOR!', team: ZB.teamName(s, t), line: t === 'A' ? 'var(--team-a)' : 'var(--team-b)',
        score: scoreOf(s, t), confetti: true,
      };
    }
    return {
      title: '¡EMPATE!', team: ZB.teamName(s, 'A') + '  ·  ' + ZB.teamName(s, 'B'), line: '#fff',
      score: scoreOf(s, 'A'), confetti: false,
    };
  }

  function renderFinal(s, reset, fmOn, th) {
    const fin = fmOn ? B.fmFinal(s, reset) : mainFinal(s);
    const id = fin ? (fmOn ? 'fm' : 'game') + (fin.confetti ? '+' : '') : '';
    if (fin) {
      setText(B.el.fTitle, text(fin.title));
      setText(B.el.fTeam, text(fin.team));
      B.el.fTeam.hidden = !fin.team;
      B.el.fTeam.style.setProperty('--line', fin.line || '#fff');
      B.el.fTeam.style.color = fin.line && fin.line !== '#fff' ? fin.line : '';
      setText(B.el.fScore, String(int(fin.score)));
      if (fin.titleSize) B.el.fTitle.style.fontSize = fin.titleSize + 'px';
      else B.el.fTitle.style.removeProperty('font-size');
    }
    if (id === B.lastFinal) return;
    const wasOn = B.lastFinal !== '';
    B.lastFinal = id;
    toggle(B.el.final, 'on', !!fin);
    if (fin && !wasOn) {
      if (reset) B.el.final.classList.remove('pop');
      else restart(B.el.final, 'pop');
    }
    if (fin && fin.confetti) B.confetti.start(Array.isArray(th.confetti) ? th.confetti : []);
    else B.confetti.stop();
  }

  B.render = function render(reset) {
    const s = B.state;
    if (!isRecord(s)) return;
    const st = B.el.stage;

    if (reset) {
      st.classList.add('instant');
      clearTimeout(B.instantTimer);
      B.instantTimer = setTimeout(() => st.classList.remove('instant'), INSTANT_MS);
    }

    const fmOn = s.mode === 'fm' && isRecord(s.fm);
    toggle(st, 'mode-fm', fmOn);

    const th = ZB.theme(s.theme);
    B.layout = th.board === 'lista' ? 'lista' : 'tablero';
    setAttr(st, 'data-theme', text(th.id));
    setAttr(st, 'data-board', B.layout);

    const phase = s.phase;
    toggle(st, 'theme-steal', !fmOn && phase === 'STEAL');
    toggle(st, 'theme-gold', fmOn ? B.fmResultVisible(s.fm) && s.fm.result === 'win'
      : phase === 'GAME_OVER' && s.winner !== 'TIE');

    if (fmOn) B.renderFM(reset);

    const before = fmOn ? fmBefore(s.fm) : phase === 'SETUP';
    const after = fmOn ? s.fm.phase === 'END' : phase === 'GAME_OVER';
    const attract = B.attractOn && (before || after);
    toggle(st, 'attract', attract);
    toggle(st, 'attract-post', B.attractOn && after);

    toggle(B.el.waiting, 'off', s.waiting !== true);
    const between = int(s.round) > 0 && phase !== 'GAME_OVER';
    setText(B.el.wText, between ? th.waitNext || WAIT_NEXT_TEXT : th.wait || WAIT_TEXT);

    const tiebreak = int(s.round) > int(s.totalRounds);
    const mult = isRecord(s.q) && int(s.q.mult) >= 1 ? int(s.q.mult) : 1;
    setText(B.el.roundNum, tiebreak ? 'D' : String(Math.max(1, int(s.round))));
    setText(B.el.roundType, tiebreak ? 'DESEMPATE' : ZB.multLabel(mult));
    toggle(B.el.roundType, 'x2', mult === 2);
    toggle(B.el.roundType, 'x3', mult >= 3);

    renderTeams(s, reset, fmOn);
    B.num('pool', B.el.poolValue, B.hold ? B.hold.points : int(s.pool), reset);
    renderBoard(s, reset, attract);
    renderQuestion(s);
    renderFinal(s, reset, fmOn, th);

    // Commit the styles while transitions are off, so nothing of a reset animates.
    if (reset) void st.offsetWidth;
  };

  // ---- incoming updates ----

  B.update = function update(p) {
    if (!isRecord(p) || !isRecord(p.state)) return;
    B.state = p.state;
    B.attractOn = p.attract === true;
    const reset = p.reset === true;
    const fx = isRecord(p.fx) && typeof p.fx.type === 'string' ? p.fx : null;
    if (reset) {
      B.cancelTimers();
      B.endTransients();
    }
    const award = !reset && fx && isRecord(fx.award) ? fx.award : null;
    B.hold = award && award.how !== 'manual' && (award.team === 'A' || award.team === 'B')
      ? { team: award.team, points: int(award.points) } : null;
    if (reset) B.resultHoldUntil = 0;
    else if (fx && (fx.win || fx.lose)) B.resultHoldUntil = Date.now() + 1500;
    B.render(reset);
    if (fx && !reset) B.effect(fx);
    B.updates += 1;
    B.el.hint.classList.add('gone');
  };

  function onMessage(msg) {
    if (msg.type === 'update') B.update(msg.payload);
    else if (msg.type === 'brand') B.applyBrand();
  }

  // ---- window ----

  B.fit = function fit() {
    const w = window.innerWidth;
    const h = window.innerHeight;
    const s = Math.min(w / STAGE_W, h / STAGE_H);
    B.scale = s;
    B.el.stage.style.transform = 'translate(' + (w - STAGE_W * s) / 2 + 'px, ' + (h - STAGE_H * s) / 2 + 'px) scale(' + s + ')';
  };

  function hostWindow() {
    const v = window.velmora;
    return v && v.window && typeof v.window.setFullscreen === 'function' ? v.window : null;
  }

  B.toggleFullscreen = async function toggleFullscreen() {
    const hw = hostWindow();
    if (hw) {
      try {
        const on = typeof hw.isFullscreen === 'function' ? await hw.isFullscreen() : false;
        await hw.setFullscreen(!on);
      } catch (e) { /* the window stays as it is */ }
      return;
    }
    try {
      if (document.fullscreenElement) await document.exitFullscreen();
      else if (document.documentElement.requestFullscreen) await document.documentElement.requestFullscreen();
    } catch (e) { /* refused by the browser */ }
  };

  function watchPointer() {
    let timer = null;
    window.addEventListener('mousemove', () => {
      document.body.classList.remove('nocursor');
      clearTimeout(timer);
      timer = setTimeout(() => document.body.classList.add('nocursor'), POINTER_MS);
    });
  }

  function frame() {
    B.fmClockStep();
    requestAnimationFrame(frame);
  }

  function collect() {
    const ids = ['viewport', 'stage', 'roundNum', 'roundType', 'poolValue', 'pool', 'nameA', 'nameB', 'scoreA', 'scoreB',
      'teamA', 'teamB', 'board', 'tiles', 'question', 'qText', 'fm', 'banner', 'intro', 'xLayer', 'final', 'confetti',
      'fTitle', 'fTeam', 'fScore', 'waiting', 'wText', 'flash', 'logoTop', 'brandTop', 'logoWait', 'brandWait', 'hint',
      'fmTeam', 'fmBoard', 'fmRows', 'fmTotal', 'fmGoalV', 'fmTotalV', 'fmClock', 'fmTime', 'fmTag'];
    ids.forEach((id) => { B.el[id] = document.getElementById(id); });
    TEAMS.forEach((t) => { B.el['strikes' + t] = Array.from(document.querySelectorAll('#strikes' + t + ' .strike')); });
  }

  // Start-up, once the document is ready.
  ZB.startBroadcast = function startBroadcast() {
    collect();
    [B.el.logoTop, B.el.logoWait].forEach((img) => {
      img.addEventListener('error', () => img.classList.add('missing'));
      img.addEventListener('load', () => img.classList.remove('missing'));
      if (img.complete && img.naturalWidth === 0) img.classList.add('missing');
    });
    writeName('A', 'EQUIPO A');
    writeName('B', 'EQUIPO B');
    B.buildBoard(null);
    B.tiles.forEach((tile) => tile.classList.add('empty'));
    B.fit();
    window.addEventListener('resize', B.fit);
    B.applyBrand();

    window.addEventListener('dblclick', () => { B.toggleFullscreen(); });
    window.addEventListener('keydown', (ev) => {
      if (ev.key === 'F11' && hostWindow()) {
        ev.preventDefault();
        B.toggleFullscreen();
      }
    });
    watchPointer();
    requestAnimationFrame(frame);

    B.link = ZB.createLink('broadcast', onMessage);
    B.link.send('hello');
    B.pingTimer = setInterval(() => B.link.send('ping'), PING_MS);
  };
})(globalThis.ZB = globalThis.ZB || {});
