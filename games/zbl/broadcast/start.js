// Start-up of the broadcast window, once the document is ready: the stage
// with its layers, the start-up picture, the window, and the link to the
// panel.
import { B, collect, effect, setAttr, setLayers, startScenery, update } from './stage.js';
import { brand } from './brand.js';
import { createLink } from './link.js';
import { host } from '../host.js';
import { mainBoard } from './mainboard.js';
import { phonesMessage } from './phones.js';
import { startViewport } from './viewport.js';
import { testCard } from './testcard.js';

const PING_MS = 2000;

function onMessage(msg) {
  if (msg.type === 'update') update(msg.payload);
  // A change of the show's branding reaches the layers as an effect of its own.
  else if (msg.type === 'brand') effect({ type: 'brand' });
  else if (msg.type === 'testcard') testCard(!!msg.payload && msg.payload.on === true);
  else if (msg.type === 'mandos' || msg.type === 'buzz') phonesMessage(msg.type, msg.payload);
}

// The operator's keys belong to the panel: pressed here, they go to it over
// the link; F11 (full screen) is this window's own.
function forwardKeys(link) {
  window.addEventListener('keydown', (ev) => {
    if (ev.key === 'F11') return;
    ev.preventDefault();
    link.send('key', {
      key: ev.key, code: ev.code, ctrlKey: ev.ctrlKey, shiftKey: ev.shiftKey, altKey: ev.altKey, metaKey: ev.metaKey, repeat: ev.repeat,
    });
  });
}

// The waiting logo's glows are masks of the picture it shows (--logo).
function maskLogo(img) {
  const box = img.parentElement;
  if (img.naturalWidth > 0) box.style.setProperty('--logo', 'url("' + img.currentSrc.replace(/["\\]/g, '\\$&') + '")');
  else box.style.removeProperty('--logo');
}

// `layers`: the stage's layers, in the order every update goes through them.
export function startBroadcast(layers) {
  setLayers(layers);
  collect();
  // the show's name and logo, before anything is seen
  brand.apply();
  [B.el.logoTop, B.el.logoWait].forEach((img) => {
    img.addEventListener('error', () => img.classList.add('missing'));
    img.addEventListener('load', () => img.classList.remove('missing'));
    if (img.complete && img.naturalWidth === 0) img.classList.add('missing');
  });
  const wait = B.el.logoWait;
  wait.addEventListener('load', () => maskLogo(wait));
  wait.addEventListener('error', () => maskLogo(wait));
  if (wait.complete) maskLogo(wait);
  // The text logo's gold glow repeats its text (data-text) on a layer of its own.
  const waitName = B.el.brandWait;
  const mirror = () => setAttr(waitName, 'data-text', waitName.textContent);
  new MutationObserver(mirror).observe(waitName, { childList: true, characterData: true, subtree: true });
  mirror();
  mainBoard.idle();
  startViewport();
  B.el.viewport.classList.toggle('one-scenery', !host.launcher);
  startScenery();

  B.link = createLink('broadcast', onMessage);
  forwardKeys(B.link);
  B.link.send('hello');
  B.pingTimer = setInterval(() => B.link.send('ping'), PING_MS);
}
