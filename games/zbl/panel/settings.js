// The settings dialog ("Configuración"): its own copy of the fields and the
// pending banks until "Guardar", CSV import and export of both banks, and
// the restore of the built-in questions. Every text from outside goes in as
// text.
import { DEFAULT_BANK, DEFAULT_FM_BANK } from '../banks/builtin.js';
import { clone, DEFAULT_CONFIG, saveConfig } from '../banks/settings.js';
import { bankLine, bankListLines, readSettingsForm, settingsFields } from './forms.js';
import { bankToCSV, decodeCSV, fmBankToCSV, parseBankCSV, parseFmCSV } from '../banks/csv.js';
import { clearBank, clearFmBank, saveBank, saveFmBank } from '../banks/banks.js';
import { cutChars } from '../common.js';
import { host } from '../host.js';
import { wireCapture } from './capture.js';
import { messageBox } from './msgbox.js';
import { packSummary, packsOf } from '../banks/packs.js';

const LIST_MAX = 1500; // entries drawn in a bank list; a huge file shows its start
const WARNINGS_MAX = 100; // warnings listed in the message box, each cut to
const WARNING_MAX = 200; // characters

const errorText = (err) => (err && typeof err.message === 'string' ? err.message : String(err));

// A pack's bytes from the page store, beside this module's folder.
function fetchPack(file) {
  return fetch(new URL('../' + file, import.meta.url)).then((res) => {
    if (!res.ok) throw new Error('el archivo ' + file + ' no está (' + res.status + ')');
    return res.arrayBuffer();
  });
}

function warningsText(list) {
  const shown = list.slice(0, WARNINGS_MAX).map((w) => cutChars(w, WARNING_MAX));
  if (list.length > shown.length) shown.push('… y ' + (list.length - shown.length) + ' avisos más.');
  return 'Avisos al importar:\n\n' + shown.join('\n');
}

// ------------------------------------------------------------ the dialog

const KINDS = {
  game: {
    parse: (t) => parseBankCSV(t),
    toCSV: (b) => bankToCSV(b),
    file: 'preguntas-ZBL.csv',
    builtin: () => DEFAULT_BANK,
    read: (n) => 'Archivo leído: ' + n + ' juego(s). Pulsa Guardar para usarlo.',
  },
  fm: {
    parse: (t) => parseFmCSV(t),
    toCSV: (b) => fmBankToCSV(b),
    file: 'dinero-rapido-ZBL.csv',
    builtin: () => DEFAULT_FM_BANK,
    read: (n) => 'Archivo leído: ' + n + ' juego(s) de Dinero rápido. Pulsa Guardar para usarlo.',
  },
};

function create(doc, P) {
  const $ = (id) => doc.getElementById(id);
  const veil = $('settingsDlg');
  const f = {
    multipliers: $('setMult'), faceoffMax: $('setFaceoff'), attract: $('setAttract'), fmGoal: $('setFmGoal'),
    fmTime1: $('setFmTime1'), fmTime2: $('setFmTime2'), fmPrize: $('setFmPrize'), fmShowPrize: $('setFmShowPrize'),
    fmFail: $('setFmFail'), mandos: $('setMandos'), mandosPort: $('setMandosPort'), buzzKeyA: $('setBuzzKeyA'),
    buzzKeyB: $('setBuzzKeyB'), buzzPadA: $('setBuzzPadA'), buzzPadB: $('setBuzzPadB'),
  };
  const capture = wireCapture(doc, veil, $('setBuzzNote'));
  const parts = {
    game: { line: $('setBankLine'), list: $('setBankList'), file: $('setFile'), packs: $('setPackList') },
    fm: { line: $('setFmBankLine'), list: $('setFmBankList'), file: $('setFmFile'), packs: $('setFmPackList') },
  };
  const pending = { game: null, fm: null };
  let opening = 0; // which opening a file being read belongs to

  const isOpen = () => !veil.hidden;

  function fill(values) {
    Object.keys(f).forEach((k) => {
      if (f[k].type === 'checkbox') f[k].checked = values[k] === true;
      else f[k].value = values[k];
    });
  }

  function fields() {
    const out = {};
    Object.keys(f).forEach((k) => { out[k] = f[k].type === 'checkbox' ? f[k].checked : f[k].value; });
    return out;
  }

  function shown(kind) {
    if (pending[kind]) return pending[kind];
    return kind === 'fm' ? P.fmInfo() : P.bankInfo();
  }

  function drawBank(kind) {
    const info = shown(kind);
    const line = bankLine(info.bank, info.custom, kind, !!pending[kind]);
    const el = parts[kind].line;
    el.textContent = '';
    const b = doc.createElement('b');
    b.textContent = line.title;
    el.appendChild(b);
    el.appendChild(doc.createTextNode(line.text));
    if (line.pending) {
      const g = doc.createElement('span');
      g.className = 'gold';
      g.textContent = line.pending;
      el.appendChild(g);
    }
    const list = parts[kind].list;
    list.textContent = '';
    const frag = doc.createDocumentFragment();
    bankListLines(info.bank, kind, LIST_MAX).forEach((entry) => {
      const d = doc.createElement('div');
      if (entry.head !== undefined) {
        d.className = 'bl-head';
        d.textContent = entry.head;
      } else if (entry.more) {
        d.className = 'bl-more';
        d.textContent = '…';
      } else {
        d.className = 'bl-line';
        d.textContent = entry.line;
      }
      frag.appendChild(d);
    });
    list.appendChild(frag);
    list.scrollTop = 0;
  }

  function open() {
    if (isOpen()) return;
    opening++;
    pending.game = null;
    pending.fm = null;
    fill(settingsFields(P.cfg()));
    drawBank('game');
    drawBank('fm');
    parts.game.packs.hidden = true;
    parts.fm.packs.hidden = true;
    capture.reset();
    veil.hidden = false;
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
    veil.querySelector('.dlg').scrollTop = 0;
  }

  function close() {
    capture.reset();
    opening++;
    pending.game = null;
    pending.fm = null;
    veil.hidden = true;
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
  }

  // --- files ------------------------------------------------------------
  function chooseFile(kind) {
    const input = parts[kind].file;
    input.value = ''; // the same file can be chosen twice
    input.click();
  }

  // Bytes of a file, however they came (a chosen file, a pack), read as an
  // import: the same parser, messages and pending bank.
  function readBytes(kind, bytes) {
    const mine = opening;
    return bytes.then((buf) => {
      if (mine !== opening) return undefined; // the dialog closed meanwhile
      const r = KINDS[kind].parse(decodeCSV(new Uint8Array(buf)));
      if (!r.ok) return messageBox('No se pudo importar el archivo:\n\n' + r.error);
      pending[kind] = { bank: r.bank, custom: true };
      drawBank(kind);
      P.toast(KINDS[kind].read(r.bank.length));
      return r.warnings.length ? messageBox(warningsText(r.warnings)) : undefined;
    }, (err) => {
      if (mine === opening) return messageBox('No se pudo importar el archivo:\n\n' + errorText(err));
      return undefined;
    });
  }

  function readFile(kind) {
    const input = parts[kind].file;
    const file = input.files && input.files[0];
    input.value = '';
    if (!file) return Promise.resolve();
    return readBytes(kind, file.arrayBuffer());
  }

  // --- the packs that ship with the game ----------------------------------
  // The list shows what each pack holds, read from the pack itself; choosing
  // one reads it again as an import.
  function showPacks(kind) {
    const box = parts[kind].packs;
    if (!box.hidden) {
      box.hidden = true;
      return Promise.resolve();
    }
    box.textContent = '';
    box.hidden = false;
    const mine = opening;
    return Promise.all(packsOf(kind).map((pack) => {
      const row = doc.createElement('button');
      row.className = 'btn pack';
      row.dataset.pack = pack.id;
      const name = doc.createElement('b');
      name.textContent = pack.name;
      const what = doc.createElement('span');
      what.className = 'pack-what';
      what.textContent = '…';
      row.appendChild(name);
      row.appendChild(what);
      box.appendChild(row);
      const bytes = fetchPack(pack.file);
      P.on(row, () => {
        box.hidden = true;
        return readBytes(kind, bytes);
      });
      return bytes.then((buf) => {
        if (mine !== opening) return;
        const r = KINDS[kind].parse(decodeCSV(new Uint8Array(buf)));
        what.textContent = r.ok ? packSummary(kind, r.bank) : r.error;
      }, () => {
        if (mine !== opening) return;
        what.textContent = 'no se pudo leer';
        row.disabled = true;
      });
    }));
  }

  function restore(kind) {
    pending[kind] = { bank: clone(KINDS[kind].builtin()), custom: false };
    drawBank(kind);
    P.toast('Preguntas originales cargadas. Pulsa Guardar para usarlas.');
  }

  function exportBank(kind) {
    const k = KINDS[kind];
    const text = k.toCSV(shown(kind).bank);
    const inLauncher = host.launcher;
    return host.saveFile(k.file, text).then((path) => {
      if (inLauncher && path) P.toast('Archivo guardado en: ' + path);
    }, (err) => messageBox('No se pudo guardar el archivo:\n\n' + errorText(err)));
  }

  function defaults() {
    const d = settingsFields(DEFAULT_CONFIG);
    fill(d);
    P.toast('Valores por defecto cargados. Pulsa Guardar para aplicarlos.');
  }

  // --- saving -----------------------------------------------------------
  function save() {
    const r = readSettingsForm(fields());
    if (!r.ok) {
      P.toast(r.error);
      return Promise.resolve(false);
    }
    const cfg = P.cfg();
    Object.assign(cfg, r.values);
    let warning = null;
    const fmPending = pending.fm;
    const bankPending = pending.game;
    if (fmPending) {
      if (!fmPending.custom) clearFmBank();
      else if (!saveFmBank(fmPending.bank)) warning = 'Aviso: no se pudieron guardar las preguntas de Dinero rápido';
      P.setFmBank({ bank: fmPending.bank, custom: fmPending.custom });
    }
    // a final on takes the new texts, goal and times
    if (P.state().mode === 'fm') P.act('fmConfig', cfg);
    if (bankPending) {
      if (!bankPending.custom) clearBank();
      else if (!saveBank(bankPending.bank)) warning = 'Aviso: no se pudieron guardar las preguntas en el navegador';
      P.setBank({ bank: bankPending.bank, custom: bankPending.custom });
    }
    saveConfig(cfg);
    close();
    // the animated mode follows the setting at once
    P.commit(null, false);

    // A store that refused a bank is told last, so that it stays on screen.
    const notice = (text) => {
      P.toast(text);
      if (warning) P.toast(warning);
    };
    const s = P.state();
    const finalOn = s.mode === 'fm';
    // A final started before any round goes on: the new game that saving
    // in SETUP would start is not made under it, nor is its undo history
    // lost. New questions wait for the next game, as when the restart is
    // declined.
    const fresh = s.phase === 'SETUP' && !finalOn;
    if (!bankPending && !fresh) {
      notice('Guardado. Los multiplicadores nuevos aplican desde la siguiente ronda.');
      return Promise.resolve(true);
    }
    const later = () => notice('Guardado. Las preguntas nuevas se usan al reiniciar el juego.');
    let ask = Promise.resolve(true);
    if (bankPending && s.round > 0) {
      ask = P.confirm('Las preguntas cambiaron. ¿Reiniciar la partida para usarlas ahora?\n(Si eliges Cancelar, se usarán al reiniciar el juego.)');
    } else if (bankPending && finalOn) {
      ask = Promise.resolve(false);
    }
    return ask.then((ok) => {
      if (!ok) {
        later();
        return true;
      }
      const games = P.bank().length;
      if (!(Number.isInteger(cfg.gameIndex) && cfg.gameIndex >= 0 && cfg.gameIndex < games)) {
        cfg.gameIndex = 0;
        saveConfig(cfg);
      }
      P.replaceGame();
      notice('Configuración guardada y aplicada');
      return true;
    });
  }

  // --- wiring -----------------------------------------------------------
  P.on($('setImport'), () => chooseFile('game'));
  P.on($('setFmImport'), () => chooseFile('fm'));
  P.on($('setPacks'), () => showPacks('game'));
  P.on($('setFmPacks'), () => showPacks('fm'));
  parts.game.file.addEventListener('change', () => readFile('game'));
  parts.fm.file.addEventListener('change', () => readFile('fm'));
  P.on($('setExport'), () => exportBank('game'));
  P.on($('setFmExport'), () => exportBank('fm'));
  P.on($('setRestore'), () => restore('game'));
  P.on($('setFmRestore'), () => restore('fm'));
  P.on($('setDefaults'), defaults);
  P.on($('setCancel'), close);
  P.on($('setSave'), () => save());
  // an option chosen gives up the focus, so that no key repeats it
  [f.attract, f.fmShowPrize, f.mandos].forEach((box) => box.addEventListener('change', () => box.blur()));

  return { open, close, isOpen, save };
}

let dialog = null;
export const Settings = {
  wire(P) {
    dialog = create(document, P);
  },
  open() {
    if (dialog) dialog.open();
  },
  close() {
    if (dialog) dialog.close();
  },
  isOpen: () => !!dialog && dialog.isOpen(),
};
