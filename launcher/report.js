// Support settings and the problem report: technical data, report text, the
// description check, and the WhatsApp and mail links. No DOM.
// The chat prefix and the support address are build settings the bridge
// hands over (the host lets links go only there); these are the same
// defaults, for a page opened in a plain browser.
export const SUPPORT = {
  whatsapp: '525512345678',
  whatsappShown: '55 1234 5678',
  email: 'soporte@velmora.app',
  chatPrefix: 'https://wa.me/',
  hours: 'Lunes a sábado, de 10:00 a 19:00 (hora del centro de México)',
};

const TYPES = [
  'No abre un juego o se cierra',
  'Pantalla del público / proyector',
  'Sonido o música',
  'Preguntas o archivo CSV',
  'Actualización del launcher',
  'Otro',
];

const two = (n) => String(n).padStart(2, '0');

// version: '' while unknown; pc: the support_info answer or null.
function techData(version, pc, date) {
  const lines = ['Launcher: v' + (version || '?')];
  if (pc) lines.push('Equipo: ' + (pc.equipo || '?') + ' · ' + (pc.windows || ''));
  const d = date || new Date();
  lines.push('Fecha: ' + String(d.getFullYear()).padStart(4, '0') + '-' + two(d.getMonth() + 1) + '-' +
    two(d.getDate()) + ' ' + two(d.getHours()) + ':' + two(d.getMinutes()));
  return lines.join('\n');
}

function reportText(type, description, tech) {
  return 'Reporte de problema — Velmora\nTipo: ' + type + '\n\n' + String(description).trim() +
    '\n\n— Datos técnicos —\n' + tech;
}

// At least 5 characters (code points) once trimmed.
function descriptionOk(description) {
  return [...String(description).trim()].length >= 5;
}

// encodeURIComponent, which throws on a lone surrogate: those become U+FFFD.
function encode(text) {
  return encodeURIComponent(String(text).replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD'));
}

function chatLink(prefix, number, text) {
  return prefix + number + (text ? '?text=' + encode(text) : '');
}

function mailLink(email, subject, body) {
  return 'mailto:' + email + '?subject=' + encode(subject) + (body ? '&body=' + encode(body) : '');
}

export const Report = { TYPES, techData, reportText, descriptionOk, encode, chatLink, mailLink };
