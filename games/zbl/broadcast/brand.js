// The show's branding on the broadcast: the window title, the top logo and
// the waiting-screen logo, read again from the shared store at start and
// whenever the panel says it changed (an effect of type "brand").
import { B, setAttr, setText, toggle } from './stage.js';
import { Brand } from '../banks/brand.js';

// Each logo place: its image, its text logo and the text logo's base size.
// Both show the game's own picture from one address, so that it is fetched
// and decoded once.
const PLACES = [
  { img: 'logoTop', text: 'brandTop', base: 108 },
  { img: 'logoWait', text: 'brandWait', base: 170 },
];

function apply() {
  const rec = Brand.load();
  const name = Brand.showName(rec);
  const logo = Brand.logoFor(rec);
  document.title = name + ' — Broadcast';
  toggle(B.el.stage, 'brand-own', logo.mode === 'imagen');
  PLACES.forEach((p) => {
    const img = B.el[p.img];
    const text = B.el[p.text];
    if (!img || !text) return;
    const asText = logo.mode === 'texto';
    img.hidden = asText;
    text.hidden = !asText;
    if (asText) {
      setText(text, name);
      const px = Brand.textSize(name, p.base) + 'px';
      if (text.style.fontSize !== px) text.style.fontSize = px;
    } else {
      // the same picture is not loaded again
      setAttr(img, 'src', logo.mode === 'imagen' ? logo.src : Brand.OWN_LOGO);
    }
    setAttr(img, 'alt', name);
  });
}

export const brand = { apply: () => applyStored() };

function storedText() {
  try {
    return localStorage.getItem(Brand.KEY);
  } catch (e) {
    return null;
  }
}

// The panel writes, then sends its message; the message can arrive before
// the write has reached this window. A message that finds the record
// applied last has come first: the change of the store that follows is
// applied then. A write without a message (an image mode still waiting for
// its image) is not shown.
const WRITE_WAIT_MS = 1500;
let shownText;
let awaitUntil = 0;
function applyStored() {
  shownText = storedText();
  apply();
}
if (typeof window !== 'undefined') {
  window.addEventListener('storage', (ev) => {
    if ((ev.key !== null && ev.key !== Brand.KEY)) return;
    if (Date.now() > awaitUntil) return;
    awaitUntil = 0;
    applyStored();
  });
}

export const brandLayer = {
  render() {},
  effect(fx) {
    if (!fx || fx.type !== 'brand') return;
    awaitUntil = storedText() === shownText ? Date.now() + WRITE_WAIT_MS : 0;
    applyStored();
  },
  reset() {},
};
