// The broadcast's window: the 1920×1080 stage scaled to fit it, centred
// between black bars; full screen by double click (and F11 in the launcher,
// where the browser has no F11 of its own); the pointer hidden while still.
import { B } from './stage.js';
import { host } from '../host.js';

const STAGE_W = 1920;
const STAGE_H = 1080;
const POINTER_MS = 2500;



export function fit() {
  const w = window.innerWidth;
  const h = window.innerHeight;
  const s = Math.min(w / STAGE_W, h / STAGE_H);
  B.scale = s;
  B.el.stage.style.transform = 'translate(' + (w - STAGE_W * s) / 2 + 'px, ' + (h - STAGE_H * s) / 2 + 'px) scale(' + s + ')';
}

function watchPointer() {
  let timer = null;
  window.addEventListener('mousemove', () => {
    document.body.classList.remove('nocursor');
    clearTimeout(timer);
    timer = setTimeout(() => document.body.classList.add('nocursor'), POINTER_MS);
  });
}

export function startViewport() {
  fit();
  window.addEventListener('resize', fit);
  window.addEventListener('dblclick', () => { host.toggleFullscreen(); });
  window.addEventListener('keydown', (ev) => {
    if (ev.key === 'F11' && host.launcher) {
      ev.preventDefault();
      host.toggleFullscreen();
    }
  });
  watchPointer();
}
