// What the broadcast shows of the phones ("Mandos en red"): the buzzers' QR
// code, address and join code on the waiting screen and on the test card,
// and a short banner with the team that pressed first and its lead. Both
// come from the panel over the window link ('mandos' and 'buzz'); the
// remote's secret never does. Only transform and opacity animate.
import { B, restart } from './stage.js';
import { fitText } from './fit.js';
import { qrDraw } from './qr.js';

const QR_PX = { joinWait: 200, joinTest: 180 };
const MAX_URL = 120;
const CODE = /^[A-Z0-9]{4,8}$/;

let boxes = null;
let banner = null;

function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}

// The join record of a 'mandos' message, or null (off, or not one).
export function joinOf(p) {
  if (!p || typeof p !== 'object' || p.on !== true) return null;
  const url = typeof p.url === 'string' && /^https?:\/\//.test(p.url) && p.url.length <= MAX_URL ? p.url : '';
  const code = typeof p.code === 'string' && CODE.test(p.code) ? p.code : '';
  if (!url || !code) return null;
  return { url, code, qr: p.qr || null };
}

function joinBox(id) {
  const box = el('div', 'join ' + (id === 'joinTest' ? 'upright' : 'wide'));
  box.id = id;
  box.hidden = true;
  const qr = el('canvas', 'join-qr');
  const txt = el('div', 'join-txt');
  txt.append(el('div', 'join-cap', 'PULSADORES'), el('div', 'join-url'), el('div', 'join-code-cap', 'CÓDIGO'), el('div', 'join-code'));
  box.append(qr, txt);
  return box;
}

const fitUrl = (box) => fitText(box.querySelector('.join-url'), { max: box.id === 'joinTest' ? 22 : 30, min: 12 });

function build() {
  const wait = joinBox('joinWait');
  B.el.waiting.append(wait);
  const test = joinBox('joinTest');
  B.el.stage.append(test);
  boxes = [wait, test];
  banner = el('div', '');
  banner.id = 'buzzBanner';
  banner.append(el('div', 'bz-text'));
  B.el.stage.append(banner);
  // the test card's box is laid out only while the card is up: its address is fitted then
  new MutationObserver(() => {
    if (document.body.classList.contains('testcard') && !test.hidden) fitUrl(test);
  }).observe(document.body, { attributes: true, attributeFilter: ['class'] });
  banner.addEventListener('animationend', (ev) => {
    if (ev.target === banner) banner.classList.remove('run');
  });
}

function showJoin(join) {
  if (!boxes) build();
  boxes.forEach((box) => {
    box.hidden = !join;
    if (!join) return;
    const drawn = qrDraw(box.querySelector('.join-qr'), join.qr, QR_PX[box.id]);
    box.querySelector('.join-qr').hidden = !drawn;
    box.querySelector('.join-url').textContent = join.url.replace(/\/$/, '');
    box.querySelector('.join-code').textContent = join.code;
    fitUrl(box);
  });
  // the waiting screen's logo and text make room
  B.el.waiting.classList.toggle('has-join', !!join);
}

function showBanner(p) {
  if (!banner) build();
  if (!p || p.on !== true || (p.team !== 'A' && p.team !== 'B') || typeof p.text !== 'string') {
    banner.classList.remove('run');
    return;
  }
  banner.dataset.team = p.team;
  const text = banner.firstChild;
  text.textContent = p.text.slice(0, 80);
  // one line while it fits at 48 px, else two lines
  fitText(text, { max: 92, min: 48, wrap: 'after', wrapMin: 30 });
  restart(banner, 'run');
}

// A 'mandos' or 'buzz' message from the panel.
export function phonesMessage(type, payload) {
  if (type === 'mandos') showJoin(joinOf(payload));
  else if (type === 'buzz') showBanner(payload);
}
