// The theme's ornaments on the broadcast: the sway and flicker of garlands,
// icons and particles. The look itself is temas.css under #stage[data-theme];
// the particle layers and floors glide there by transform animations of
// their own, which the compositor runs.
//
// Swaying and flickering move on the broadcast's grid of 1/6 s: an ornament
// whose style gives it a flicker (--blink, seconds; --blink-at, seconds
// ahead) gets --b (0 → 1 → 0, eased) six times a second, and one given a
// cycle (--cycle, seconds: the particles and floors in a browser, where
// they do not glide) its phase --p (0 → 1, linear); the stylesheet turns
// them into transform and opacity. In a browser the waiting screen's own
// movements (rays, scan line, the logo's pulse and glows, the text) step on
// the same grid, in the same frames.
import { theme } from '../../banks/themes.js';

const TICK_MS = 1000 / 6;
const SELECTOR = '.th-snow, .th-lights, .th-icon, #floor';
// shown or hidden after the theme is chosen (the logo, the brand's text)
const WAITING = '.w-rays, .w-glow, #logoWaitBox, #brandWait, #wText, .w-scan';

let movers = [];
let shownTheme = null;
let timer = null;

const seconds = (cs, name) => parseFloat(cs.getPropertyValue(name)) * 1000;

function collect() {
  movers = [];
  document.querySelectorAll(SELECTOR + ', ' + WAITING).forEach((el) => {
    const cs = getComputedStyle(el);
    const cycle = seconds(cs, '--cycle');
    const blink = seconds(cs, '--blink');
    if ((cs.display === 'none' && !el.matches(WAITING)) || !(cycle > 0 || blink > 0)) return;
    const at = seconds(cs, '--blink-at') || 0;
    movers.push({ el, cycle, blink, at, inWaiting: !!el.closest('#waiting'), p: '', b: '' });
  });
}

function set(m, name, key, v) {
  const t = v.toFixed(4);
  if (m[key] === t) return;
  m[key] = t;
  m.el.style.setProperty(name, t);
}

function tick() {
  const now = performance.now();
  const covered = document.getElementById('viewport').classList.contains('covered');
  const waiting = !document.getElementById('waiting').classList.contains('off');
  for (const m of movers) {
    if (m.inWaiting ? !waiting : covered) continue;
    if (m.cycle > 0) set(m, '--p', 'p', (now % m.cycle) / m.cycle);
    if (m.blink > 0) set(m, '--b', 'b', 0.5 - 0.5 * Math.cos((2 * Math.PI * ((now + m.at) % m.blink)) / m.blink));
  }
}

export const themesLayer = {
  render(state) {
    const id = theme(state.theme).id;
    if (id === shownTheme) return;
    shownTheme = id;
    collect();
    if (movers.length && !timer) timer = setInterval(tick, TICK_MS);
    if (!movers.length && timer) {
      clearInterval(timer);
      timer = null;
    }
    tick();
  },
  effect() {},
  reset() {},
};
