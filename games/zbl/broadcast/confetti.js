// The winner's confetti: 200 paper rectangles falling over the final screen
// on its 1920×1080 canvas, in the colours of the theme on screen. One frame
// loop at most; speeds are per display frame.
import { B } from './stage.js';
import { theme } from '../banks/themes.js';

const W = 1920;
const H = 1080;
const COUNT = 200;
// below this a piece starts again above the top edge
const FLOOR = 1100;

let colours = [];
let raf = null;

const rnd = Math.random;

// The six confetti colours of the theme on screen (the classic ones for an
// unknown theme or before the first update), as a fresh list.
export function confettiColors() {
  return (B.theme || theme(B.state && B.state.theme)).confetti.slice();
}

// A piece anywhere across, at the given height, with new size, speeds and colour.
function spawn(p, y) {
  p.x = W * rnd();
  p.y = y;
  p.w = 10 + 12 * rnd();
  p.h = 6 + 8 * rnd();
  p.vy = 2.5 + 4 * rnd();
  p.vx = -1.5 + 3 * rnd();
  p.r = 6.28 * rnd();
  p.vr = -0.15 + 0.3 * rnd();
  p.c = colours[Math.floor(rnd() * colours.length)] || '#fff';
  return p;
}

function draw(ctx, parts) {
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  ctx.clearRect(0, 0, W, H);
  for (const p of parts) {
    p.x += p.vx + Math.sin(p.y / 60);
    p.y += p.vy;
    p.r += p.vr;
    if (p.y > FLOOR) spawn(p, -20);
    // the flutter: the piece seen turning about its long axis
    const h = p.h * Math.abs(Math.cos(1.7 * p.r)) + 1;
    const cos = Math.cos(p.r);
    const sin = Math.sin(p.r);
    ctx.setTransform(cos, sin, -sin, cos, p.x + p.w / 2, p.y + h / 2);
    ctx.fillStyle = p.c;
    ctx.fillRect(-p.w / 2, -h / 2, p.w, h);
  }
}

// Held: the pieces stay where they are and nothing is drawn until let go.
let held = false;

function frame() {
  draw(B.el.confetti.getContext('2d'), confetti.parts);
  raf = requestAnimationFrame(frame);
}

const confetti = {
  parts: [],

  // New pieces, falling in over the first seconds; the loop unless it runs.
  start() {
    colours = confettiColors();
    const el = B.el.confetti;
    if (el && el.width !== W) {
      el.width = W;
      el.height = H;
    }
    confetti.parts = Array.from({ length: COUNT }, () => spawn({}, -1100 + 1080 * rnd()));
    if (raf === null && !held) raf = requestAnimationFrame(frame);
  },

  hold(on) {
    held = on;
    if (on && raf !== null) {
      cancelAnimationFrame(raf);
      raf = null;
    }
    if (!on && raf === null && confetti.parts.length) raf = requestAnimationFrame(frame);
  },

  // Stopped, the canvas holds no picture at all: a full-screen canvas's
  // pixels (8 MiB) are made only once confetti falls, and given back after.
  stop() {
    if (raf !== null) cancelAnimationFrame(raf);
    raf = null;
    held = false;
    confetti.parts = [];
    const el = B.el.confetti;
    if (el && el.width) {
      el.width = 0;
      el.height = 0;
    }
  },

  running: () => raf !== null,
};

export { confetti };
