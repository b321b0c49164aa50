import { PANEL_CONTROLS } from './controls.js';
import { textOf } from '../common.js';
import { faceoffMax, faceoffReady, mainAction, multFor, multLabel, PHASE_LABEL, questionAt, refKey, teamName } from '../rules/game.js';
import { theme, THEMES } from '../banks/themes.js';

const HOW_LABEL = { board: 'tablero', steal: 'robo', stealFail: 'robo fallido', manual: 'manual' };

// The panel's regions: built once, redrawn from the state after every
// commit. Buttons, their handlers and their enabling come from the controls
// table; whether an action is possible is asked of the rules. Every text
// that comes from outside goes in as text.
export function createPanelView(doc, P) {
  function $(id) { return doc.getElementById(id); }
  const el = {};
  ['faceoffNote', 'faceoffText', 'faceoffA', 'faceoffB', 'teamBoxA', 'teamBoxB', 'btnPlayA', 'btnPlayB',
    'nameA', 'nameB', 'scoreA', 'scoreB', 'gameSel', 'qSel', 'qSelCap', 'qText', 'btnToggleQ', 'btnWaiting',
    'btnMain', 'ansNote', 'answers', 'themeSel', 'sbNameA', 'sbNameB', 'sbScoreA', 'sbScoreB', 'sbLog', 'chGame',
    'chRound', 'chType', 'chPhase', 'chControlBox', 'chControl', 'chStrikes', 'chPool', 'hint', 'conn', 'connTxt',
  ].forEach((id) => { el[id] = $(id); });

  function withKey(btn, label, key) {
    btn.textContent = label + ' ';
    const k = doc.createElement('kbd');
    k.textContent = key;
    btn.appendChild(k);
  }
  function setText(node, text) {
    const t = String(text);
    if (node.textContent !== t) node.textContent = t;
  }
  function name(t) { return teamName(P.state(), t); }

  // --- answer rows: 1–4 left, 5–8 right ------------------------------
  const rows = [];
  function answerRow(n) {
    const row = doc.createElement('div');
    row.className = 'ans';
    const b = doc.createElement('button');
    b.className = 'btn num';
    b.textContent = String(n);
    b.dataset.n = String(n);
    const txt = doc.createElement('span');
    txt.className = 'txt';
    const pts = doc.createElement('span');
    pts.className = 'pts';
    row.appendChild(b);
    row.appendChild(txt);
    row.appendChild(pts);
    el.answers.appendChild(row);
    rows.push({ row, btn: b, txt, pts });
    return b;
  }

  // --- the controls table: one button (or `count` of them) per row ------
  const buttons = [];
  PANEL_CONTROLS.forEach((row) => {
    if (!row.id || !row.run) return;
    const list = row.count
      ? Array.from({ length: row.count }, (_, i) => ({ btn: answerRow(i + 1), arg: i + 1 }))
      : [{ btn: $(row.id), arg: undefined }];
    list.forEach(({ btn, arg }) => {
      if (!btn) return;
      P.on(btn, () => row.run(P, arg));
      if (row.enabled) buttons.push({ btn, row, arg });
    });
  });

  // --- fields and selectors ----------------------------------------------
  ['A', 'B'].forEach((t) => {
    const input = el['name' + t];
    input.addEventListener('keydown', (ev) => {
      if (ev.key === 'Enter') {
        ev.preventDefault();
        input.blur();
      }
    });
    input.addEventListener('blur', () => {
      P.setTeamName(t, input.value);
      render();
    });
  });
  el.gameSel.addEventListener('change', () => {
    const gi = Number(el.gameSel.value);
    el.gameSel.blur();
    P.chooseGame(gi);
  });
  el.qSel.addEventListener('change', () => {
    const parts = String(el.qSel.value).split(':');
    el.qSel.blur();
    P.act('setQuestion', { g: Number(parts[0]), r: Number(parts[1]) });
    render();
  });
  el.themeSel.addEventListener('change', () => {
    const id = el.themeSel.value;
    el.themeSel.blur();
    P.chooseTheme(id);
    render();
  });

  // --- selectors ----------------------------------------------------------
  let gameSig = null;
  let qSig = null;
  let themeSig = null;

  function fillGames(bank) {
    const labels = bank.map(function (g) { return textOf(g.name, '') + ' (' + g.rounds.length + ' rondas)'; });
    const sig = JSON.stringify(labels);
    if (sig === gameSig) return;
    gameSig = sig;
    el.gameSel.textContent = '';
    labels.forEach(function (label, gi) {
      const o = doc.createElement('option');
      o.value = String(gi);
      o.textContent = label;
      el.gameSel.appendChild(o);
    });
  }

  function fillQuestions(bank, usedKeys, skipKey) {
    const groups = bank.map(function (g, gi) {
      return {
        name: textOf(g.name, ''),
        items: g.rounds.map(function (r, ri) {
          const key = gi + ':' + ri;
          const mark = usedKeys[key] && key !== skipKey ? '✓ ' : '';
          return [key, mark + 'R' + (ri + 1) + ' · ' + r.q];
        }),
      };
    });
    const sig = JSON.stringify(groups);
    if (sig === qSig) return;
    qSig = sig;
    el.qSel.textContent = '';
    groups.forEach(function (g) {
      const og = doc.createElement('optgroup');
      og.label = g.name;
      g.items.forEach(function (it) {
        const o = doc.createElement('option');
        o.value = it[0];
        o.textContent = it[1];
        og.appendChild(o);
      });
      el.qSel.appendChild(og);
    });
  }

  function fillThemes() {
    const sig = JSON.stringify(THEMES.map(function (t) { return [t.id, t.name]; }));
    if (sig === themeSig) return;
    themeSig = sig;
    el.themeSel.textContent = '';
    THEMES.forEach(function (t) {
      const o = doc.createElement('option');
      o.value = t.id;
      o.textContent = t.name;
      el.themeSel.appendChild(o);
    });
  }

  // --- texts -----------------------------------------------------------
  // (the final's start sits low on the panel: the hint names it)
  const FINAL_HINT = ' Para la final, pulsa 💰 INICIAR DINERO RÁPIDO.';
  let shownView = null;
  let shownPhase = null;

  function hintText(s, cfg) {
    const who = function (t) { return t ? name(t) : '—'; };
    switch (s.phase) {
      case 'SETUP':
        return 'Escribe los nombres de los equipos y elige el juego. Pulsa EMPEZAR RONDA 1 (Enter) cuando estén listos.';
      case 'FACEOFF':
        return 'Cara a cara: revela lo que contesten los dos jugadores (máx. ' + faceoffMax(cfg) +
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
          ' puntos. Puedes revelar las respuestas que faltaron (no suman). Después: ' + mainAction(s).label + '.';
      case 'GAME_OVER':
        if (s.winner === 'TIE') return 'Fin del juego. Empate a ' + s.teams.A.score + ' puntos.' + FINAL_HINT;
        if (s.winner === 'A' || s.winner === 'B') {
          return 'Fin del juego. Ganó ' + name(s.winner) + ' con ' + s.teams[s.winner].score + ' puntos.' + FINAL_HINT;
        }
        return 'Fin del juego.' + FINAL_HINT;
      default:
        return '';
    }
  }

  function answersNote(s, inPlay) {
    const ph = s.phase;
    if (!inPlay) return 'vista previa — empieza la ronda para revelar';
    if (ph === 'FACEOFF') return 'cara a cara: ' + s.faceoff + ' de ' + faceoffMax(P.cfg());
    if (ph === 'POST_ROUND' || ph === 'GAME_OVER') return 'las que reveles ahora no suman';
    if ((ph === 'PLAY' || ph === 'STEAL') && s.q && s.q.mult > 1) return 'puntos x' + s.q.mult + ' en el pool';
    return '';
  }

  // Where the operator looks next: a view that changes (game ↔ Fast Money)
  // starts at the top, whatever the old one was scrolled to; at game over
  // the Fast Money start is brought into view.
  function follow(fmOn, ph) {
    const viewNow = fmOn ? 'fm' : 'game';
    const win = doc.defaultView;
    if (shownView !== null && viewNow !== shownView && win) win.scrollTo(0, 0);
    if (!fmOn && ph === 'GAME_OVER' && shownPhase !== 'GAME_OVER') {
      const go = doc.getElementById('fmGo');
      if (go && go.scrollIntoView) go.scrollIntoView({ block: 'nearest' });
    }
    shownView = viewNow;
    shownPhase = fmOn ? null : ph;
  }

  // --- drawing ---------------------------------------------------------
  function render() {
    const s = P.state();
    const cfg = P.cfg();
    const bank = P.bank();
    const ph = s.phase;
    const fmOn = s.mode === 'fm' && !!s.fm;
    doc.body.classList.toggle('mode-fm', fmOn);
    doc.body.dataset.phase = ph;
    follow(fmOn, ph);

    const inPlay = !!s.q && ph !== 'SETUP';
    const preview = inPlay ? null : questionAt(bank, s.nextRef);
    const round = s.round;
    const tiebreak = round > s.totalRounds;

    // status chips
    setText(el.chGame, s.gameName);
    setText(el.chRound, round === 0 ? '— / ' + s.totalRounds : tiebreak ? 'Desempate' : round + ' / ' + s.totalRounds);
    const mult = round === 0 || !s.q ? multFor(cfg, round === 0 ? 1 : round) : s.q.mult;
    setText(el.chType, multLabel(mult));
    setText(el.chPhase, PHASE_LABEL[ph] || ph);
    setText(el.chControl, s.control ? name(s.control) : '—');
    el.chControlBox.classList.toggle('teamA', s.control === 'A');
    el.chControlBox.classList.toggle('teamB', s.control === 'B');
    el.chControlBox.classList.toggle('steal', ph === 'STEAL');
    let strikes = '—';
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

    // every button the table enables, asked of the rules
    buttons.forEach((b) => { b.btn.disabled = !b.row.enabled(P, b.arg); });

    // flow card
    setText(el.btnMain, mainAction(s).label);
    setText(el.btnWaiting, s.waiting ? 'QUITAR ESPERA' : 'PANTALLA DE ESPERA');
    el.btnWaiting.classList.toggle('gold', !!s.waiting);

    // face-off notice and the pulsing JUEGA buttons
    const ready = faceoffReady(s, cfg);
    el.faceoffNote.hidden = !ready;
    if (ready) {
      setText(el.faceoffText, ready === 'top'
        ? '¡Salió la respuesta número 1!'
        : 'Ya se revelaron las ' + faceoffMax(cfg) + ' respuestas del cara a cara.');
      setText(el.faceoffA, name('A'));
      setText(el.faceoffB, name('B'));
    }
    el.btnPlayA.classList.toggle('pulse', !!ready);
    el.btnPlayB.classList.toggle('pulse', !!ready);

    // teams
    ['A', 'B'].forEach(function (t) {
      const input = el['name' + t];
      if (doc.activeElement !== input && input.value !== s.teams[t].name) input.value = s.teams[t].name;
      setText(el['score' + t], s.teams[t].score);
      el['teamBox' + t].classList.toggle('ctl', (ph === 'PLAY' || ph === 'STEAL') && s.control === t);
    });

    // question card
    fillGames(bank);
    if (el.gameSel.value !== String(s.gameIndex)) el.gameSel.value = String(s.gameIndex);
    const shownCount = s.q ? s.q.answers.filter(function (a) { return a.shown; }).length : 0;
    const replacing = ph === 'FACEOFF' && shownCount === 0 && !!s.q;
    const used = {};
    (s.used || []).forEach(function (k) { used[k] = true; });
    fillQuestions(bank, used, replacing ? refKey(s.q.ref) : null);
    setText(el.qSelCap, replacing ? 'Pregunta de esta ronda' : 'Siguiente pregunta');
    const selRef = replacing ? s.q.ref : s.nextRef;
    const selKey = selRef ? refKey(selRef) : '';
    if (el.qSel.value !== selKey) el.qSel.value = selKey;
    el.qSel.disabled = ph === 'PLAY' || ph === 'STEAL' || ph === 'GAME_OVER' || (ph === 'FACEOFF' && shownCount > 0);
    setText(el.qText, inPlay ? s.q.text : preview ? preview.q : '');
    el.qText.classList.toggle('preview', !inPlay);
    withKey(el.btnToggleQ, s.showQuestion ? 'OCULTAR PREGUNTA' : 'MOSTRAR PREGUNTA', 'Q');
    el.btnToggleQ.classList.toggle('blue', !!s.showQuestion);

    // answers
    setText(el.ansNote, answersNote(s, inPlay));
    const list = inPlay ? s.q.answers : preview ? preview.a.slice(0, 8).map(function (a) {
      return { t: a[0], p: a[1], shown: false, late: false };
    }) : [];
    rows.forEach(function (r, idx) {
      const a = list[idx];
      r.row.className = 'ans' + (!a ? ' empty' : !inPlay ? ' preview' : a.late ? ' late' : a.shown ? ' shown' : '');
      if (!a) {
        setText(r.txt, '—');
        r.txt.title = '';
        setText(r.pts, '');
        return;
      }
      setText(r.txt, a.t);
      r.txt.title = String(a.t);
      setText(r.pts, a.p);
    });

    // theme card
    fillThemes();
    if (doc.activeElement !== el.themeSel) el.themeSel.value = theme(s.theme).id;

    // scoreboard
    setText(el.sbNameA, name('A'));
    setText(el.sbNameB, name('B'));
    setText(el.sbScoreA, s.teams.A.score);
    setText(el.sbScoreB, s.teams.B.score);
    el.sbLog.textContent = '';
    if (!s.log.length) {
      const none = doc.createElement('div');
      none.className = 'muted';
      none.textContent = 'Aún no hay rondas jugadas.';
      el.sbLog.appendChild(none);
    }
    s.log.forEach(function (e) {
      const line = doc.createElement('div');
      line.className = 'sb-line team' + e.team;
      const a = doc.createElement('span');
      a.textContent = e.round > s.totalRounds ? 'Desemp.' : 'Ronda ' + e.round;
      const b = doc.createElement('span');
      b.textContent = name(e.team) + ' (' + (HOW_LABEL[e.how] || e.how) + ')';
      const c = doc.createElement('b');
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

  return { render, renderConnection };
}
