// Recorded sounds in place of synthesized ones: the files of the sound
// folder (common and per theme) and the operator's uploads. They play
// through media elements, outside the synthesizer's buses, at the master
// volume; music files loop, fade and take their own duck factor.
//
// soundMedia() → the page's media backend, or null without one:
//   load(address) → promise of a ready entry, or null when the address
//                   gives no playable sound, or { tooLarge: true } when the
//                   host refused the file for its size
//   ready(blob, ms) → promise of a ready entry; rejects with reason
//                   'format' or 'timeout' (its object address released)
//   copy(entry) → a fresh element of the entry's sound
//   release(entry) → frees the entry's object address
// An entry is { el, url, address }.
//
// soundFiles(host) → the engine's side of files and uploads; host gives
// media, store (the uploads' database), theme(), kitHas(id), volume(),
// applyMusic(), later(ms, fn), now() (wall clock, ms) and alias (id → the
// id it follows).
import { SOUND_FILE_IDS, SOUND_MAX_UPLOAD, soundFolderNames, soundSource } from './sources.js';
import { THEMES } from '../banks/themes.js';

const UPLOAD_MS = 10000; // an upload that takes longer to load is refused
const SFX_LEVEL = 0.9;
const MUSIC_FILE_LEVEL = 0.8;
const STEP_MS = 50; // music file fades move 0.05 per step
const STEP = 0.05;
const DUCK_BACK = 0.6; // s after the cue's hold the factor returns to 1
const PROBES_AT_ONCE = 4;
const UPLOADS_AT_ONCE = 4;
const ALL = '*';

const clamp01 = (v) => Math.min(1, Math.max(0, v));
const THEME_IDS = THEMES.map((t) => t.id);
const failure = (reason) => Object.assign(new Error(reason), { reason });
// What load gives for a file the host refuses for its size.
const TOO_LARGE = Object.freeze({ tooLarge: true });
const TOO_LARGE_STATUS = 413;

// --- the page's media backend -----------------------------------------------
export function soundMedia() {
  const g = globalThis;
  const URLs = g.URL;
  if (typeof g.fetch !== 'function' || typeof g.Audio !== 'function' || !URLs ||
      typeof URLs.createObjectURL !== 'function') return null;

  // The element reports that it can play the sound through, or fails.
  function ready(blob, ms) {
    return new Promise((resolve, reject) => {
      let url;
      try {
        url = URLs.createObjectURL(blob);
      } catch (e) {
        reject(failure('format'));
        return;
      }
      const el = new g.Audio();
      let settled = false;
      let timer = null;
      const end = (ok) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        el.oncanplaythrough = null;
        el.oncanplay = null;
        el.onerror = null;
        if (ok) {
          resolve({ el, url, address: url });
          return;
        }
        el.removeAttribute('src');
        URLs.revokeObjectURL(url);
        reject(failure(ok === false ? 'format' : 'timeout'));
      };
      timer = setTimeout(() => end(null), ms);
      el.oncanplaythrough = () => end(true);
      // WebKitGTK stops at "can play" for an object address and never says
      // "through"; every byte is in memory already, so that is enough
      el.oncanplay = () => end(true);
      el.onerror = () => end(false);
      el.preload = 'auto';
      el.src = url;
      el.load();
    });
  }

  // A custom-scheme address cannot feed an element: the bytes are fetched
  // and played from an object address. A name the folder does not have
  // comes back as the store's fallback page, which is not audio.
  async function load(address) {
    try {
      const res = await g.fetch(address, { cache: 'no-store' });
      const type = (res.headers.get('content-type') || '').toLowerCase();
      if (res.status === TOO_LARGE_STATUS) {
        if (res.body && typeof res.body.cancel === 'function') res.body.cancel().catch(() => {});
        return TOO_LARGE;
      }
      if (!res.ok || !type.startsWith('audio/')) {
        // the fallback page is not read, and its connection not held
        if (res.body && typeof res.body.cancel === 'function') res.body.cancel().catch(() => {});
        return null;
      }
      const blob = await res.blob();
      if (!blob.size) return null;
      const entry = await ready(blob, UPLOAD_MS);
      entry.address = address;
      return entry;
    } catch (e) {
      return null;
    }
  }

  function copy(entry) {
    const el = new g.Audio();
    el.preload = 'auto';
    el.src = entry.url;
    return el;
  }

  function release(entry) {
    try {
      URLs.revokeObjectURL(entry.url);
    } catch (e) {
      // an address already gone
    }
  }

  return Object.freeze({ load, ready, copy, release });
}

// --- the engine's side ------------------------------------------------------
export function soundFiles(host) {
  const { media, store, later } = host;
  const now = typeof host.now === 'function' ? host.now : () => Date.now();
  // fade steps due since `t0`: a late timer catches up instead of
  // stretching the fade
  const steps = (t0) => Math.floor((now() - t0) / STEP_MS + 1e-9);
  const IDS = SOUND_FILE_IDS;
  const found = {}; // "id" or "theme/id" → entry of a folder file
  const names = {}; // the same keys → file name
  const refused = {}; // the same keys → name of a file refused for its size
  const probed = new Set();
  const uploads = {}; // "scope/id" → { entry, id, scope, name, size }
  const touched = new Set(); // upload keys changed by the operator since start
  const effects = new Set(); // effect elements playing
  const tracks = new Set(); // music file tracks not yet stopped
  let duckFactor = 1;
  let duckToken = 0;
  let listener = null;

  const known = (id) => typeof id === 'string' && IDS.includes(id);
  const isMusic = (id) => id.startsWith('musica-');
  const theme = () => host.theme();

  function source(id, alias) {
    const up = {};
    for (const k of Object.keys(uploads)) up[k] = { name: uploads[k].name };
    const files = {};
    for (const k of Object.keys(names)) files[k] = { name: names[k] };
    return soundSource(id, theme(), { uploads: up, files, kitHas: host.kitHas, alias });
  }

  // The entry that replaces `id` now, or null: a synthesized sound plays.
  function fileFor(id) {
    if (!known(id)) return null;
    const s = source(id);
    if (s.kind === 'subido') return uploads[s.key].entry;
    if (s.kind === 'carpeta') return found[s.key];
    return null;
  }

  function sourceOf(id) {
    const s = source(id, known(id) ? host.alias : undefined);
    return { kind: s.kind, scope: s.scope, name: s.name, of: s.of };
  }

  function replaced() {
    const t = theme();
    return [
      ...IDS.filter((id) => found[id]),
      ...IDS.filter((id) => found[t + '/' + id]).map((id) => t + '/' + id),
    ];
  }

  // Files of the folders in use that the host refused for their size.
  function tooLarge() {
    const t = theme();
    return IDS.flatMap((id) => [refused[id], refused[t + '/' + id]]).filter(Boolean);
  }

  const inScope = (u) => u.scope === ALL || u.scope === theme();
  const uploadedCount = () => Object.values(uploads).filter(inScope).length;

  function uploadsList() {
    return Object.keys(uploads).sort().map((key) => {
      const u = uploads[key];
      return { key, id: u.id, scope: u.scope, name: u.name, size: u.size };
    });
  }

  function tell() {
    if (typeof listener !== 'function') return;
    try {
      listener();
    } catch (e) {
      // the window's redraw must not undo the upload
    }
  }

  function musicChanged(id) {
    if (isMusic(id)) host.applyMusic();
  }

  // --- playing --------------------------------------------------------------
  function start(el) {
    try {
      const p = el.play();
      if (p && typeof p.catch === 'function') p.catch(() => {});
    } catch (e) {
      // a refusal to play is ignored
    }
  }

  function playEffect(entry) {
    if (!media) return;
    const el = media.copy(entry);
    el.volume = clamp01(host.volume() * SFX_LEVEL);
    effects.add(el);
    el.onended = () => effects.delete(el);
    start(el);
  }

  function stopEffects() {
    for (const el of effects) {
      try { el.pause(); } catch (e) { /* gone already */ }
    }
    effects.clear();
  }

  const musicVolume = (track) => clamp01(host.volume() * MUSIC_FILE_LEVEL * track.level * duckFactor);

  function startTrack(cue, key, entry, preview) {
    if (!media) return null;
    const el = media.copy(entry);
    el.loop = true;
    el.volume = 0;
    const track = { cue, key, preview, file: entry, el, level: 0, stopped: false };
    tracks.add(track);
    start(el);
    const t0 = now();
    const rise = () => {
      if (track.stopped) return;
      track.level = Math.min(1, steps(t0) * STEP);
      el.volume = musicVolume(track);
      if (track.level < 1) later(STEP_MS, rise);
    };
    later(STEP_MS, rise);
    return track;
  }

  function stopTrack(track) {
    track.stopped = true;
    tracks.delete(track);
    const el = track.el;
    const from = el.volume;
    const t0 = now();
    const fall = () => {
      const v = Math.max(0, from - steps(t0) * STEP);
      el.volume = v;
      if (v > 0) {
        later(STEP_MS, fall);
        return;
      }
      try { el.pause(); } catch (e) { /* gone already */ }
    };
    later(STEP_MS, fall);
  }

  function restoreVolumes() {
    for (const t of tracks) t.el.volume = musicVolume(t);
  }

  // The music file drops to the duck level at once and comes back, without
  // a ramp, a little after the cue's hold; a newer duck restarts the wait.
  function duck(level, hold) {
    if (!media) return;
    duckFactor = clamp01(level);
    restoreVolumes();
    const token = ++duckToken;
    later((Math.max(0, hold) + DUCK_BACK) * 1000, () => {
      if (token !== duckToken) return;
      duckFactor = 1;
      restoreVolumes();
    });
  }

  // --- the folder -------------------------------------------------------------
  async function probeOne(id, tema) {
    for (const { address, name } of soundFolderNames(id, tema)) {
      const entry = await media.load(address);
      const key = tema ? tema + '/' + id : id;
      if (entry && entry.tooLarge) {
        refused[key] = (tema ? tema + '/' : '') + name;
        tell();
        continue;
      }
      if (entry) {
        found[key] = entry;
        names[key] = name;
        musicChanged(id);
        return;
      }
    }
  }

  // A few at a time, so that a panel opening does not flood the server.
  function probe(tema) {
    const queue = IDS.slice();
    const worker = async () => {
      while (queue.length) {
        try {
          await probeOne(queue.shift(), tema);
        } catch (e) {
          // a failed probe leaves the synthesized sound
        }
      }
    };
    for (let i = 0; i < PROBES_AT_ONCE; i++) worker();
  }

  // The classic theme has no folder of its own: its files are the common ones.
  function probeTheme(id) {
    if (!media || typeof id !== 'string' || id === 'clasico' || probed.has(id)) return;
    probed.add(id);
    probe(id);
  }

  // --- uploads ----------------------------------------------------------------
  function register(key, entry, meta) {
    const old = uploads[key];
    if (old) media.release(old.entry);
    uploads[key] = { entry, ...meta };
    musicChanged(meta.id);
    tell();
  }

  // An upload is for every theme or for one theme of the list.
  const validScope = (s) => s === ALL || (typeof s === 'string' && THEME_IDS.includes(s));

  // Stored uploads join as they load, a few at a time in the background
  // (the current theme's and every theme's first), so that many of them
  // never hold the panel; one that no longer loads stays stored, and a
  // record of no known sound and scope is not read.
  async function loadStored() {
    let records;
    try {
      records = await store.all();
    } catch (e) {
      return;
    }
    const usable = (Array.isArray(records) ? records : []).filter((r) => !!r && known(r.id) && validScope(r.scope)
      && r.key === r.scope + '/' + r.id && !!r.blob);
    const now = (r) => (r.scope === ALL || r.scope === theme() ? 0 : 1);
    const queue = usable.sort((a, b) => now(a) - now(b));
    const joinOne = async (r) => {
      let entry;
      try {
        entry = await media.ready(r.blob, UPLOAD_MS);
      } catch (e) {
        return;
      }
      if (touched.has(r.key)) {
        media.release(entry);
        return;
      }
      // a stored name or size of another type is not read (a nested one
      // would be walked once per level)
      const name = typeof r.name === 'string' ? r.name : '';
      const size = typeof r.size === 'number' && Number.isFinite(r.size) ? r.size : 0;
      register(r.key, entry, { id: r.id, scope: r.scope, name, size });
    };
    const worker = async () => {
      while (queue.length) await joinOne(queue.shift());
    };
    for (let i = 0; i < UPLOADS_AT_ONCE; i++) worker();
  }

  async function upload(id, scope, file) {
    if (!known(id)) throw new Error('Sonido desconocido');
    if (!validScope(scope)) throw new Error('Error al guardar');
    const size = file && typeof file.size === 'number' ? file.size : 0;
    if (size > SOUND_MAX_UPLOAD) throw new Error('El archivo pesa más de 20 MB');
    if (!media || !file) throw new Error('Formato de audio no compatible');
    let entry;
    try {
      entry = await media.ready(file, UPLOAD_MS);
    } catch (e) {
      throw new Error(e && e.reason === 'timeout' ? 'El archivo tardó demasiado en cargar' : 'Formato de audio no compatible', { cause: e });
    }
    const key = scope + '/' + id;
    const name = typeof file.name === 'string' ? file.name : '';
    try {
      if (!store) throw new Error('Este navegador no permite guardar archivos');
      await store.put({ key, id, scope, name, size, type: typeof file.type === 'string' ? file.type : '', blob: file });
    } catch (e) {
      media.release(entry);
      throw new Error(e && e.message ? e.message : 'Error al guardar', { cause: e });
    }
    touched.add(key);
    register(key, entry, { id, scope, name, size });
    return true;
  }

  async function removeUpload(id, scope) {
    if (!known(id)) throw new Error('Sonido desconocido');
    if (!validScope(scope)) throw new Error('Error al guardar');
    const key = scope + '/' + id;
    if (!store) throw new Error('Este navegador no permite guardar archivos');
    await store.remove(key);
    touched.add(key);
    const old = uploads[key];
    if (old) {
      delete uploads[key];
      media.release(old.entry);
    }
    musicChanged(id);
    tell();
    return true;
  }

  if (media) {
    probe('');
    if (store) loadStored();
  }

  return Object.freeze({
    fileFor, sourceOf, replaced, tooLarge, uploadedCount, uploadsList,
    onUploadsChange: (fn) => { listener = typeof fn === 'function' ? fn : null; },
    upload, removeUpload,
    playEffect, stopEffects, startTrack, stopTrack, duck, probeTheme,
    volumeChanged: restoreVolumes,
  });
}
