// The broadcast stage: the last state the panel sent, the layers that draw
// it, and the processing of each update. Everything on screen comes from
// that state; effects only add one-shot looks.
//
// A layer is { render(state, reset), effect(fx), reset() }; the window's
// start-up hands the stage its layers in order (setLayers). An update goes
// through them in that order:
//   1. a reset only: the pending steps are cancelled, then every reset();
//   2. every render(state, reset);
//   3. not on a reset, when the update brought an effect: every effect(fx).
import { isRecord, toInt } from '../common.js';
import { theme } from '../banks/themes.js';

// The broadcast's shared record: elements, the state on screen, effects and timers.
export const B = {};
const layers = [];

Object.assign(B, {
  state: null,
  // the effect that came with the state on screen (null after a reset or
  // when none came): what layers hold back while it plays is read from it
  fx: null,
  attractOn: false,
  // the attract look: asked for by the panel and the show before its start or after its end
  attract: false,
  fmOn: false,
  theme: null,
  layout: 'tablero',
  timers: [],
  updates: 0,
  el: {},
  link: null,
});

// ---- small tools every layer uses ----

export function toggle(e, cls, on) {
  if (e.classList.contains(cls) !== on) e.classList.toggle(cls, on);
}

export function setText(e, t) {
  if (e.textContent !== t) e.textContent = t;
}

export function setAttr(e, name, value) {
  if (e.getAttribute(name) !== value) e.setAttribute(name, value);
}

// Starts a CSS animation class again from its first frame.
export function restart(e, cls) {
  e.classList.remove(cls);
  void e.offsetWidth;
  e.classList.add(cls);
}

// The stage's colour situation: the steal's red, the winner's gold or the
// theme's own. Its colours fade (CSS); the LED dots dip through the change
// (#led.swap), but not on a reset, which shows the state as it stands.
export function setSituation(steal, gold, reset) {
  const st = B.el.stage;
  if (st.classList.contains('theme-steal') === steal && st.classList.contains('theme-gold') === gold) return;
  toggle(st, 'theme-steal', steal);
  toggle(st, 'theme-gold', gold);
  if (reset) B.el.led.classList.remove('swap');
  else restart(B.el.led, 'swap');
}

// State fields may come as numeric texts.
export const int = (v) => toInt(Number(v));
export const text = (v) => (typeof v === 'string' ? v : v == null ? '' : String(v));

// ---- pending animation steps (a reset cancels them all) ----

export function later(ms, fn) {
  const id = setTimeout(() => {
    B.timers = B.timers.filter((t) => t !== id);
    fn();
  }, ms);
  B.timers.push(id);
  return id;
}

export function cancelTimers() {
  B.timers.forEach((id) => clearTimeout(id));
  B.timers = [];
}

// ---- full-stage screens ----

const afterInTimers = {};

// A one-shot on an element other layers style, whose class (or attribute)
// `clear` takes off once it has played, so it never stands in for an
// animation of theirs, nor plays again from the start when a stage that
// stood still moves again.
const oneShots = new WeakMap();
export function oneShot(e, name, clear) {
  oneShots.set(e, [...(oneShots.get(e) || []), { name, clear }]);
  e.addEventListener('animationend', (ev) => {
    if (ev.target === e && ev.animationName === name) clear();
  });
}

// The one-shots still playing on the stage under its full-stage screens (a
// banner, the intro, the Xs, a team's win): they end at once, at their last
// frame, before the stage stands still, where they would stay paused
// half-way, behind the screen and after it. Their classes go at once too:
// WebKit cancels an animation ended so as the stage stops, rather than
// ending it, and no animationend comes.
export function endOneShots() {
  const st = B.el.stage;
  if (!st || typeof st.getAnimations !== 'function') return;
  st.getAnimations({ subtree: true }).forEach((a) => {
    const target = a.effect && a.effect.target;
    if (!target || target.closest('#final, #waiting, #flash')) return;
    if (!Number.isFinite(a.effect.getComputedTiming().endTime)) return;
    try {
      a.finish();
    } catch (e) {
      // (an animation that cannot end is left as it is)
      return;
    }
    const shot = (oneShots.get(target) || []).find((o) => o.name === a.animationName);
    if (shot) shot.clear();
  });
}

// A class that follows a full-stage screen: set once the screen has come
// in (`ms`, its fade; at once on a reset), removed as it starts to go. It
// goes on the viewport: it says how the stage is drawn, not what it shows.
export function afterIn(cls, on, reset, ms) {
  const st = B.el.viewport;
  if (!on || reset) {
    clearTimeout(afterInTimers[cls]);
    afterInTimers[cls] = null;
    if (on && !st.classList.contains(cls)) endOneShots();
    toggle(st, cls, on);
    return;
  }
  if (st.classList.contains(cls) || afterInTimers[cls]) return;
  afterInTimers[cls] = setTimeout(() => {
    afterInTimers[cls] = null;
    endOneShots();
    toggle(st, cls, true);
  }, ms);
}

// ---- the scenery's slow motion ----
// The LED dots drift 180 px right and down in 30 s; the beams swing
// between .55 and 1 every 9 s, the centre glow between .6 and 1 every 5 s,
// easing in and out. Slow changes of large layers: written six times a
// second, dots by whole pixels (a running animation would have them redrawn
// every frame). The clock stands still while a full-stage screen covers or
// stills the stage.

const SCENE_STEP_MS = 1000 / 6;

// cubic-bezier(.42, 0, .58, 1), the CSS ease-in-out
function easeInOut(x) {
  const bez = (t, a, b) => 3 * a * t * (1 - t) * (1 - t) + 3 * b * t * t * (1 - t) + t * t * t;
  let lo = 0;
  let hi = 1;
  for (let i = 0; i < 24; i++) {
    const mid = (lo + hi) / 2;
    if (bez(mid, 0.42, 0.58) < x) lo = mid;
    else hi = mid;
  }
  return bez((lo + hi) / 2, 0, 1);
}

// low → 1 → low over one period, eased each way
function swing(t, period, low) {
  const p = (t % period) / period;
  return low + (1 - low) * easeInOut(p < 0.5 ? p * 2 : 2 - p * 2);
}

export function sceneAt(t) {
  const d = Math.floor(((t % 30000) / 30000) * 180);
  const op = (v) => String(Math.round(v * 1000) / 1000);
  return { led: 'translate(' + d + 'px, ' + d + 'px)', beams: op(swing(t, 9000, 0.55)), glow: op(swing(t, 5000, 0.6)) };
}

export function startScenery() {
  oneShot(B.el.led, 'led-swap', () => B.el.led.classList.remove('swap'));
  let clock = 0;
  let last = performance.now();
  const tick = () => {
    const t = performance.now();
    const vp = B.el.viewport.classList;
    // (attract mode keeps the stage under its final screen moving, but while
    // the final is fully up)
    const st = B.el.stage.classList;
    const still = vp.contains('frozen') && (!st.contains('attract-post') || st.contains('veiled'));
    if (!vp.contains('covered') && !still) {
      clock += t - last;
      const v = sceneAt(Math.round(clock / SCENE_STEP_MS) * SCENE_STEP_MS);
      if (B.el.led.style.transform !== v.led) B.el.led.style.transform = v.led;
      if (B.el.beams.style.opacity !== v.beams) B.el.beams.style.opacity = v.beams;
      if (B.el.glow.style.opacity !== v.glow) B.el.glow.style.opacity = v.glow;
    }
    last = t;
    B.sceneTimer = setTimeout(tick, SCENE_STEP_MS);
  };
  tick();
}

// ---- layers ----

export function setLayers(list) {
  layers.splice(0, layers.length, ...list);
}

// A layer that arrives after the start (an optional part) takes place `at`
// and draws what is already on screen.
export function joinLayer(layer, at) {
  layers.splice(at, 0, layer);
  if (isRecord(B.state)) layer.render(B.state, true);
}

// Fast Money before its clock first ran: nothing typed, the clock full.
function fmBefore(fm) {
  const timer = isRecord(fm.timer) ? fm.timer : {};
  const running = timer.startedAt !== null && timer.startedAt !== undefined;
  const cells = Array.isArray(fm.cells) && Array.isArray(fm.cells[0]) ? fm.cells[0] : [];
  return fm.phase === 'P1' && !running && timer.left === timer.dur && cells.every((c) => !c);
}

// Nothing of a reset animates: the transitions its changes started end at
// once, at their last frame. (A class that turned every transition of the
// stage off for a moment cost WebKit about a megabyte kept for good each
// time it came and went, over a show hundreds of megabytes.)
function endTransitions(st) {
  if (typeof st.getAnimations !== 'function' || typeof CSSTransition !== 'function') return;
  // Reading the animations commits the styles, which starts the transitions;
  // a finished one can start another (the board's glow follows the stage's
  // colour), so again until none is left.
  for (let pass = 0; pass < 4; pass++) {
    const started = st.getAnimations({ subtree: true }).filter((a) => a instanceof CSSTransition);
    if (!started.length) break;
    started.forEach((a) => a.finish());
  }
}

// Draws the state on screen; a reset draws it at once, with nothing animated.
export function render(reset) {
  const s = B.state;
  if (!isRecord(s)) return;
  const st = B.el.stage;

  B.fmOn = s.mode === 'fm' && isRecord(s.fm);
  toggle(st, 'mode-fm', B.fmOn);

  B.theme = theme(s.theme);
  B.layout = B.theme.board === 'lista' ? 'lista' : 'tablero';
  setAttr(st, 'data-theme', text(B.theme.id));
  setAttr(st, 'data-board', B.layout);

  const before = B.fmOn ? fmBefore(s.fm) : s.phase === 'SETUP';
  const after = B.fmOn ? s.fm.phase === 'END' : s.phase === 'GAME_OVER';
  B.attract = B.attractOn && (before || after);
  toggle(st, 'attract', B.attract);
  toggle(st, 'attract-post', B.attractOn && after);

  layers.forEach((layer) => layer.render(s, reset));

  if (reset) endTransitions(st);
}

export function effect(fx) {
  layers.forEach((layer) => layer.effect(fx));
}

export function update(p) {
  if (!isRecord(p) || !isRecord(p.state)) return;
  B.state = p.state;
  B.attractOn = p.attract === true;
  const reset = p.reset === true;
  const fx = !reset && isRecord(p.fx) && typeof p.fx.type === 'string' ? p.fx : null;
  if (reset) {
    cancelTimers();
    layers.forEach((layer) => layer.reset());
  }
  B.fx = fx;
  render(reset);
  if (fx) effect(fx);
  B.updates += 1;
  B.el.hint.classList.add('gone');
}

export function collect() {
  const ids = ['viewport', 'stage', 'led', 'beams', 'glow', 'roundNum', 'roundType', 'poolValue', 'pool', 'nameA', 'nameB', 'scoreA', 'scoreB',
    'teamA', 'teamB', 'board', 'tiles', 'question', 'qText', 'fm', 'banner', 'intro', 'xLayer', 'final', 'confetti',
    'fTitle', 'fTeam', 'fScore', 'waiting', 'wText', 'flash', 'logoTop', 'brandTop', 'logoWait', 'brandWait', 'hint',
    'fmTeam', 'fmBoard', 'fmRows', 'fmTotal', 'fmGoalV', 'fmTotalV', 'fmClock', 'fmTime', 'fmTag'];
  ids.forEach((id) => { B.el[id] = document.getElementById(id); });
  ['A', 'B'].forEach((t) => { B.el['strikes' + t] = Array.from(document.querySelectorAll('#strikes' + t + ' .strike')); });
}
