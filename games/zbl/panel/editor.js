// The question editor ("✎ Editar preguntas"): both banks in two tabs, one
// question at a time, opening at the question in use. A saved correction of
// the question in play reaches the game and the broadcast at once through
// the panel's saveRound / saveFm, under what the live information allows.
// Every text from outside goes in as text.
import { MAX_ANSWERS, editFmQuestion, editRound } from '../banks/banks.js';
import { editorClamp, editorForm, editorLive, editorMarks, editorStart, editorTabSet } from './forms.js';
import { messageBox, messageBoxOpen } from './msgbox.js';
import { textOf } from '../common.js';

const DISCARD = 'Hay cambios sin guardar en esta pregunta. ¿Descartarlos?';
const LIVE_NOTE = {
  game: 'Esta pregunta está EN JUEGO: los textos se corrigen también en la pantalla. No se pueden agregar ni quitar respuestas ni cambiar su orden, y los puntos de las que ya salieron quedan fijos.',
  fm: 'Este Dinero rápido está EN JUEGO: los cambios aplican al momento. No se pueden agregar ni quitar respuestas, y los puntos de las ya capturadas quedan fijos.',
};
const LOCKED_TIP = { game: 'Ya salió en pantalla', fm: 'Ya se capturó en este Dinero rápido' };
const MARK_TEXT = { live: 'EN JUEGO', used: '✓', unused: 'no se usa' };

function create(doc, P) {
  const $ = (id) => doc.getElementById(id);
  const el = {};
  ['editorDlg', 'edTabGame', 'edTabFm', 'edGame', 'edList', 'edLive', 'edQ', 'edAns', 'edAdd', 'edNote', 'edClose',
    'edSave'].forEach((id) => { el[id] = $(id); });

  // tab, game or set, question; the form's content when it was loaded
  const ed = { tab: 'game', gi: 0, qi: 0, snapshot: '' };
  let rows = []; // { t, p, v } inputs of each answer row
  let busy = false; // a question to the operator is up

  const isOpen = () => !el.editorDlg.hidden;
  const bankOf = (tab) => (tab === 'fm' ? P.fmBank() : P.bank());
  const live = () => editorLive(P.state(), ed.tab, ed.gi, ed.qi, P.fmBank());

  // --- the form -----------------------------------------------------------
  function readForm() {
    return {
      q: el.edQ.value,
      a: rows.map((r) => (ed.tab === 'fm' ? { t: r.t.value, p: r.p.value, v: r.v.value } : { t: r.t.value, p: r.p.value })),
    };
  }
  const changed = () => JSON.stringify(readForm()) !== ed.snapshot;

  function input(cls, max, value) {
    const i = doc.createElement('input');
    i.type = 'text';
    i.className = cls;
    i.maxLength = max;
    i.value = value;
    i.autocomplete = 'off';
    i.spellcheck = false;
    return i;
  }

  function buildRows(answers, focusLast) {
    const info = live();
    const locked = info && Array.isArray(info.locked) ? info.locked : [];
    el.edAns.textContent = '';
    rows = answers.map((a, i) => {
      const row = doc.createElement('div');
      row.className = 'ed-row';
      const num = doc.createElement('span');
      num.className = 'ed-num';
      num.textContent = String(i + 1);
      const t = input('ed-t', 80, a.t);
      const p = input('ed-p', 5, a.p);
      p.inputMode = 'numeric';
      if (info && locked[i] != null) {
        p.disabled = true;
        p.classList.add('locked');
        p.title = LOCKED_TIP[ed.tab] + ': no se puede cambiar';
      }
      const del = doc.createElement('button');
      del.type = 'button';
      del.className = 'btn ed-del';
      del.textContent = '✕';
      del.title = 'Quitar esta respuesta';
      del.disabled = !!info;
      P.on(del, () => removeRow(i));
      row.append(num, t, p, del);
      let v = null;
      if (ed.tab === 'fm') {
        v = input('ed-v', 400, a.v || '');
        v.placeholder = 'Variantes separadas por /  (ej. carro / auto / automóvil)';
        row.appendChild(v);
      }
      el.edAns.appendChild(row);
      return { t, p, v };
    });
    el.edAdd.disabled = !!info || rows.length >= MAX_ANSWERS;
    el.edLive.hidden = !info;
    el.edLive.textContent = info ? LIVE_NOTE[ed.tab] : '';
    if (focusLast && rows.length) rows[rows.length - 1].t.focus();
  }

  function addRow() {
    const form = readForm();
    if (form.a.length >= MAX_ANSWERS) return;
    form.a.push(ed.tab === 'fm' ? { t: '', p: '', v: '' } : { t: '', p: '' });
    buildRows(form.a, true);
  }

  function removeRow(i) {
    const form = readForm();
    if (form.a.length <= 1) {
      P.toast('La pregunta necesita al menos una respuesta.');
      return;
    }
    form.a.splice(i, 1);
    buildRows(form.a, false);
  }

  // --- the list and the selector ----------------------------------------
  function fillGames(bank) {
    el.edGame.textContent = '';
    bank.forEach((g, i) => {
      const o = doc.createElement('option');
      o.value = String(i);
      o.textContent = textOf(g && g.name, '');
      el.edGame.appendChild(o);
    });
    el.edGame.value = String(ed.gi);
  }

  function buildList(bank) {
    const group = bank[ed.gi];
    const qs = group ? (ed.tab === 'fm' ? group.qs : group.rounds) || [] : [];
    const marks = editorMarks(P.state(), bank, ed.tab, ed.gi);
    el.edList.textContent = '';
    qs.forEach((q, qi) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'ed-item' + (qi === ed.qi ? ' cur' : '') + (marks[qi] ? ' ' + marks[qi] : '');
      const num = doc.createElement('span');
      num.className = 'ed-inum';
      num.textContent = (ed.tab === 'fm' ? '' : 'R') + (qi + 1);
      const txt = doc.createElement('span');
      txt.className = 'ed-itxt';
      txt.textContent = q && q.q != null ? String(q.q) : '';
      b.append(num, txt);
      if (marks[qi]) {
        const m = doc.createElement('span');
        m.className = 'ed-mark';
        m.textContent = MARK_TEXT[marks[qi]];
        b.appendChild(m);
      }
      P.on(b, () => leaveTo(ed.tab, ed.gi, qi));
      el.edList.appendChild(b);
    });
    const cur = el.edList.querySelector('.cur');
    if (cur && cur.scrollIntoView) cur.scrollIntoView({ block: 'nearest' });
  }

  // Shows question (tab, gi, qi), clamped; the note is kept on request.
  function load(tab, gi, qi, keepNote) {
    const bank = bankOf(tab);
    const at = editorClamp(bank, tab, gi, qi);
    ed.tab = tab;
    ed.gi = at.gi;
    ed.qi = at.qi;
    el.edTabGame.classList.toggle('cur', tab === 'game');
    el.edTabFm.classList.toggle('cur', tab === 'fm');
    el.editorDlg.classList.toggle('fm', tab === 'fm');
    fillGames(bank);
    const form = editorForm(bank, tab, ed.gi, ed.qi);
    el.edQ.value = form.q;
    buildRows(form.a, false);
    buildList(bank);
    ed.snapshot = JSON.stringify(readForm());
    if (!keepNote) el.edNote.textContent = '';
  }

  // Leaving the question asks first when the form has changes; false when
  // the operator keeps them.
  function mayLeave() {
    if (!changed()) return Promise.resolve(true);
    busy = true;
    return P.confirm(DISCARD).then((ok) => {
      busy = false;
      return ok;
    });
  }

  function leaveTo(tab, gi, qi) {
    if (tab === ed.tab && gi === ed.gi && qi === ed.qi) return Promise.resolve(false);
    return mayLeave().then((ok) => {
      if (ok) load(tab, gi, qi);
      else el.edGame.value = String(ed.gi); // a changed selector goes back
      return ok;
    });
  }

  // --- saving -------------------------------------------------------------
  function save() {
    const form = readForm();
    const info = live();
    const fm = ed.tab === 'fm';
    const r = fm ? editFmQuestion(form, info) : editRound(form, info);
    if (!r.ok) {
      el.edNote.textContent = '';
      busy = true;
      return messageBox('No se guardó:\n\n' + r.error).then(() => {
        busy = false;
        return false;
      });
    }
    el.edNote.textContent = fm && r.warnings.length ? 'Avisos: ' + r.warnings.join(' · ') : '';
    // before storing: a store that refuses the bank says so after this
    P.toast('Pregunta guardada');
    if (fm) P.saveFm(ed.gi, ed.qi, r.q);
    else P.saveRound(ed.gi, ed.qi, r.q);
    load(ed.tab, ed.gi, ed.qi, true);
    return Promise.resolve(true);
  }

  // --- opening and closing ----------------------------------------------
  function open(tab) {
    if (isOpen()) return;
    const t = tab === 'fm' ? 'fm' : 'game';
    const chosen = typeof P.fmStartSet === 'function' ? P.fmStartSet() : 0;
    const at = editorStart(P.state(), t, chosen);
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
    el.editorDlg.hidden = false;
    load(t, at.gi, at.qi);
    el.edQ.focus();
  }

  function close() {
    return mayLeave().then((ok) => {
      if (!ok) return false;
      el.editorDlg.hidden = true;
      if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
      return true;
    });
  }

  // --- wiring -------------------------------------------------------------
  P.on(el.edTabGame, () => { if (ed.tab !== 'game') leaveTo('game', 0, 0); });
  P.on(el.edTabFm, () => { if (ed.tab !== 'fm') leaveTo('fm', editorTabSet(P.state(), 'fm'), 0); });
  el.edGame.addEventListener('change', () => {
    const gi = Number(el.edGame.value);
    el.edGame.blur();
    leaveTo(ed.tab, gi, 0);
  });
  P.on(el.edAdd, addRow);
  P.on(el.edClose, () => close());
  P.on(el.edSave, () => save());

  // Escape closes (after the check), Ctrl+Enter or Cmd+Enter saves; read
  // after the panel's keyboard, which leaves an open dialog alone and
  // marks the keys it takes for a yes/no question or the help.
  doc.defaultView.addEventListener('keydown', (ev) => {
    if (!isOpen() || busy || ev.defaultPrevented || ev.repeat) return;
    if (messageBoxOpen()) return;
    if (ev.code === 'Escape') {
      ev.preventDefault();
      close();
    } else if ((ev.code === 'Enter' || ev.code === 'NumpadEnter') && (ev.ctrlKey || ev.metaKey)) {
      ev.preventDefault();
      save();
    }
  }, true);

  return { open, close, isOpen, save };
}

let editor = null;
export const Editor = {
  wire(P) {
    editor = create(document, P);
  },
  open(tab) {
    if (editor) editor.open(tab);
  },
  close() {
    return editor ? editor.close() : Promise.resolve(true);
  },
  isOpen: () => !!editor && editor.isOpen(),
};
