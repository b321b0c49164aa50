// Support dialog: the maker's contacts and a problem report sent through
// WhatsApp, the mail program or the clipboard.
import { Report, SUPPORT } from './report.js';

let pcInfo = null;
let versionOf = () => '';
let notice = () => {};

const $ = (id) => document.getElementById(id);

function errorText(err) {
  if (typeof err === 'string') return err;
  if (err && typeof err.message === 'string') return err.message;
  return String(err);
}

// The bridge hands over the build's chat prefix and address (the only
// ones open_external lets through); a plain browser uses the defaults.
function settings() {
  const bridge = window.velmora;
  return {
    chatPrefix: (bridge && typeof bridge.chatPrefix === 'string' && bridge.chatPrefix) || SUPPORT.chatPrefix,
    email: (bridge && typeof bridge.supportEmail === 'string' && bridge.supportEmail) || SUPPORT.email,
  };
}

function tech() {
  return Report.techData(versionOf(), pcInfo, new Date());
}

function refreshTech() {
  $('supTech').textContent = tech();
}

function open(url) {
  const bridge = window.velmora;
  if (!bridge) {
    window.open(url, '_blank');
    return Promise.resolve();
  }
  return new Promise((resolve) => resolve(bridge.invoke('open_external', { url })))
    .then(() => {}, (err) => notice(errorText(err)));
}

const chat = (text) => open(Report.chatLink(settings().chatPrefix, SUPPORT.whatsapp, text));
const mail = (subject, body) => open(Report.mailLink(settings().email, subject, body));

// The report text, or null after pointing at the description.
function checkedReport() {
  const desc = $('supDesc');
  if (!Report.descriptionOk(desc.value)) {
    $('supErr').textContent = 'Cuéntanos brevemente qué pasó.';
    desc.focus();
    return null;
  }
  $('supErr').textContent = '';
  refreshTech();
  return Report.reportText($('supType').value, desc.value, tech());
}

function copy(text) {
  const clip = navigator.clipboard;
  const done = () => notice('Reporte copiado: pégalo en WhatsApp o en un correo');
  const failed = () => notice('No se pudo copiar');
  if (!clip || typeof clip.writeText !== 'function') {
    failed();
    return Promise.resolve();
  }
  return new Promise((resolve) => resolve(clip.writeText(text))).then(done, failed);
}

export const Support = {
  // current: () => the version text ('' while unknown); toast: the notice.
  init(current, toast) {
    versionOf = current;
    notice = toast;
    $('supWaNum').textContent = SUPPORT.whatsappShown;
    $('supMailAddr').textContent = settings().email;
    const hours = $('supHours');
    hours.textContent = SUPPORT.hours;
    hours.hidden = !SUPPORT.hours;
    const type = $('supType');
    for (const t of Report.TYPES) {
      const opt = document.createElement('option');
      opt.value = t;
      opt.textContent = t;
      type.appendChild(opt);
    }
    type.selectedIndex = 0;

    $('supWa').addEventListener('click', () => chat('Hola, necesito ayuda con Velmora.'));
    $('supMail').addEventListener('click', () => mail('Ayuda con Velmora', ''));
    $('supSendWa').addEventListener('click', () => {
      const text = checkedReport();
      if (text !== null) chat(text);
    });
    $('supSendMail').addEventListener('click', () => {
      const text = checkedReport();
      if (text !== null) mail('Reporte: ' + $('supType').value, text);
    });
    $('supCopy').addEventListener('click', () => {
      const text = checkedReport();
      if (text !== null) copy(text);
    });
    $('supportDlg').querySelector('.dlg-x').addEventListener('click', closeSupport);
    refreshTech();

    const bridge = window.velmora;
    if (bridge) {
      new Promise((resolve) => resolve(bridge.invoke('support_info', {}))).then((info) => {
        if (info && typeof info === 'object') {
          pcInfo = info;
          refreshTech();
        }
      }, () => {});
    }
  },
  show() {
    refreshTech();
    $('supportDlg').hidden = false;
  },
};

export const openSupport = () => Support.show();
export const closeSupport = () => { $('supportDlg').hidden = true; };
