// The show's branding: its name and which logo both windows show, one record
// per PC in the shared local store. Pure logic: localStorage is touched only
// inside load and save, and the operator's image is decoded and encoded by a
// codec handed in (the panel's canvas one), so Node can drive all of it.
import { KEYS } from './settings.js';
import { cutChars, parseStored } from '../common.js';

const KEY = KEYS.brand;
const DEFAULT_NAME = 'Zumbalo';
const NAME_MAX = 40;
const MODES = ['original', 'imagen', 'texto', 'incluido'];
const MAX_W = 1400;
const MAX_H = 800;
const MAX_FILE = 15 * 1024 * 1024;
const JPEG_ABOVE = 2.5 * 1024 * 1024; // characters of a data URL
// A stored image longer than this was not written by us (the store holds
// about five million characters in all): it is dropped when read.
const LOGO_MAX = 5 * 1024 * 1024;
// the game's own logo, everywhere it shows
const OWN_LOGO = 'img/ZBLv.png';

// id, name in the selector, show name, image
const PRESETS = Object.freeze([
  Object.freeze({ id: 'nubi', label: 'Nubela (baby shower)', show: 'Nubela', src: 'img/logos/nubela.png' }),
]);

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
const cut = (s, n) => (cutChars ? cutChars(s, n) : Array.from(s).slice(0, n).join(''));
const chars = (s) => Array.from(String(s)).length;

function preset(id) {
  if (typeof id !== 'string') return null;
  return PRESETS.find((p) => p.id === id) || null;
}

function defaults() {
  return { name: '', logoMode: 'original', preset: null, logo: null };
}

// Field by field: what is wrong falls back alone.
function normalise(raw) {
  const r = isRecord(raw) ? raw : {};
  const out = defaults();
  if (typeof r.name === 'string') out.name = cut(r.name, NAME_MAX);
  if (typeof r.logoMode === 'string' && MODES.indexOf(r.logoMode) >= 0) out.logoMode = r.logoMode;
  if (preset(r.preset)) out.preset = r.preset;
  if (typeof r.logo === 'string' && r.logo.startsWith('data:image/') && r.logo.length <= LOGO_MAX) out.logo = r.logo;
  return out;
}

function load() {
  let raw;
  try {
    const text = localStorage.getItem(KEY);
    // the length is checked before parsing: a huge text is not ours
    raw = typeof text === 'string' && text.length <= LOGO_MAX + 4096 ? parseStored(text) : null;
  } catch (e) {
    raw = null;
  }
  return normalise(raw);
}

function save(record) {
  try {
    localStorage.setItem(KEY, JSON.stringify(normalise(record)));
    return true;
  } catch (e) {
    return false;
  }
}

const stored = (record) => (record === undefined ? load() : normalise(record));

function showName(record) {
  const name = stored(record).name.trim();
  return name === '' ? DEFAULT_NAME : name;
}

function logoFor(record) {
  const r = stored(record);
  if (r.logoMode === 'imagen' && r.logo) return { mode: 'imagen', src: r.logo };
  if (r.logoMode === 'texto') return { mode: 'texto', src: null };
  const p = r.logoMode === 'incluido' ? preset(r.preset) : null;
  if (p) return { mode: 'imagen', src: p.src };
  return { mode: 'original', src: null };
}

// Long names shrink in proportion, never below 38 % of the base.
function textSize(name, base) {
  const n = Math.max(4, chars(name == null ? '' : name));
  return Math.round(Math.max(0.38 * base, Math.min(base, (base * 13) / n)));
}

// Only ever smaller, proportions kept; an image with no size counts as 800 × 400.
function fitSize(w, h) {
  const W = w > 0 && Number.isFinite(w) ? w : 800;
  const H = h > 0 && Number.isFinite(h) ? h : 400;
  const k = Math.min(1, MAX_W / W, MAX_H / H);
  return { w: Math.max(1, Math.round(W * k)), h: Math.max(1, Math.round(H * k)) };
}

const ERR_TYPE = 'El archivo no es una imagen (usa PNG, JPG, WEBP o SVG)';
const ERR_SIZE = 'La imagen pesa más de 15 MB';
const ERR_READ = 'No se pudo leer la imagen';

// codec: decode(file) → Promise<{ width, height, image }>;
// encode(image, w, h, type, quality) → data URL (or a Promise of one),
// the platform's PNG when it cannot write the type asked for.
// release(decoded), optional, frees what decode made.
// Resolves { ok: true, url } or { ok: false, error }.
function processImage(file, codec) {
  const fail = (error) => ({ ok: false, error });
  const c = codec;
  if (!file || typeof file.type !== 'string' || !/^image\//i.test(file.type)) return Promise.resolve(fail(ERR_TYPE));
  if (!(file.size <= MAX_FILE)) return Promise.resolve(fail(ERR_SIZE));
  if (!c || typeof c.decode !== 'function' || typeof c.encode !== 'function') return Promise.resolve(fail(ERR_READ));
  let pic;
  return Promise.resolve()
    .then(() => c.decode(file))
    .then((d) => {
      if (!d || !d.image) throw new Error('empty');
      pic = d;
    })
    .then(() => {
      const size = fitSize(pic.width, pic.height);
      const enc = (type, q) => Promise.resolve(c.encode(pic.image, size.w, size.h, type, q));
      return enc('image/webp', 0.92)
        .then((url) => (typeof url === 'string' && url.startsWith('data:image/webp') ? url : enc('image/png')))
        .then((url) => (typeof url === 'string' && url.length > JPEG_ABOVE ? enc('image/jpeg', 0.85) : url));
    })
    .then((url) => (typeof url === 'string' && url.startsWith('data:image/') ? { ok: true, url } : fail(ERR_READ)),
      () => fail(ERR_READ))
    .then((r) => {
      if (pic && typeof c.release === 'function') {
        try { c.release(pic); } catch (e) { /* already gone */ }
      }
      return r;
    });
}

export const Brand = Object.freeze({
  KEY, DEFAULT_NAME, PRESETS, MAX_W, MAX_H, MAX_FILE, JPEG_ABOVE, LOGO_MAX, NAME_MAX, OWN_LOGO,
  load, save, normalise, showName, logoFor, preset, textSize, fitSize, processImage,
});
