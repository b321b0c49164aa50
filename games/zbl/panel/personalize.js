// The personalization window ("★ Personalizar"): the show name, the logo and
// the operator's own sounds. Every change is stored at once; "Listo" only
// closes. Every text from outside (the show name, file names) goes in as text.
import { Brand } from '../banks/brand.js';
import { CUE_GROUPS, cueSourceParts } from './cuelabels.js';
import { messageBoxOpen } from './msgbox.js';

const NAME_MS = 350;
const PREVIEW_AFTER_MS = 60; // lets an unlock just asked for take effect
const NO_SPACE = 'No hay espacio para guardar la imagen: usa una más ligera';
const OWN_LOGO = 'img/ZBLv.png';

const errorText = (err) => (err && typeof err.message === 'string' ? err.message : String(err));

// The platform's image codec for Brand.processImage: decoded by an
// image element, drawn on a transparent canvas, written by toDataURL
// (which gives PNG for a type it cannot write).
export const imageCodec = {
  decode(file) {
    const url = URL.createObjectURL(file);
    const img = new Image();
    img.src = url;
    return img.decode().then(
      () => ({ width: img.naturalWidth, height: img.naturalHeight, image: img, url }),
      (e) => {
        URL.revokeObjectURL(url);
        throw e;
      });
  },
  encode(image, w, h, type, quality) {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    g.clearRect(0, 0, w, h);
    g.drawImage(image, 0, 0, w, h);
    return quality === undefined ? c.toDataURL(type) : c.toDataURL(type, quality);
  },
  release(d) {
    if (d && d.url) URL.revokeObjectURL(d.url);
  },
};

// A small element builder: text always through textContent.
function make(doc, tag, props, kids) {
  const e = doc.createElement(tag);
  Object.keys(props || {}).forEach((k) => {
    const v = props[k];
    if (k === 'text') e.textContent = v;
    else if (k === 'cls') e.className = v;
    else if (k === 'hidden' || k === 'disabled') e[k] = !!v;
    else e.setAttribute(k, v);
  });
  (kids || []).forEach((kid) => e.appendChild(typeof kid === 'string' ? doc.createTextNode(kid) : kid));
  return e;
}

function build(doc) {
  const m = (tag, props, kids) => make(doc, tag, props, kids);
  const section = (title, kids) => m('section', { cls: 'per-sec' }, [m('h3', { text: title }), ...kids]);
  const row = (kids) => m('div', { cls: 'per-row' }, kids);
  const includes = m('optgroup', { label: 'Logos incluidos' },
    Brand.PRESETS.map((p) => m('option', { value: 'incluido:' + p.id, text: p.label })));
  const veil = m('div', { id: 'brandDlg', cls: 'veil', hidden: true }, [
    m('div', { cls: 'dlg personalize', role: 'dialog', 'aria-labelledby': 'perTitle' }, [
      m('h2', { id: 'perTitle', text: '★ Personalización' }),
      section('Nombre del show', [
        row([m('label', { for: 'brName', text: 'Nombre' }),
          m('input', { id: 'brName', type: 'text', maxlength: '40', placeholder: 'Zumbalo', autocomplete: 'off', spellcheck: 'false' })]),
        m('p', { cls: 'note', text: 'Se usa en el título de las ventanas y, si eliges «Nombre del show como logo», en lugar del logo.' }),
      ]),
      section('Logo', [
        row([m('label', { for: 'brMode', text: 'Mostrar' }), m('select', { id: 'brMode' }, [
          m('option', { value: 'original', text: 'Logo original del juego' }),
          m('option', { value: 'imagen', text: 'Imagen propia' }),
          m('option', { value: 'texto', text: 'Nombre del show como logo' }),
          includes,
        ])]),
        m('div', { cls: 'per-logo' }, [
          m('div', { id: 'brPrev', cls: 'br-prev' }),
          m('div', { cls: 'per-logo-side' }, [
            m('div', { cls: 'row' }, [
              m('button', { id: 'brPick', cls: 'btn blue', text: 'Elegir imagen…' }),
              m('button', { id: 'brClear', cls: 'btn red', text: 'Quitar imagen' }),
            ]),
            m('p', { cls: 'note', text: 'PNG con fondo transparente es lo ideal (también JPG, WEBP o SVG). Se ajusta sola al espacio del logo, arriba al centro y en la pantalla de espera.' }),
          ]),
        ]),
        m('input', { id: 'brFile', type: 'file', accept: 'image/*', hidden: true }),
      ]),
      section('Sonidos propios', [
        row([m('label', { for: 'sndScope', text: 'Aplicar a' }), m('select', { id: 'sndScope' })]),
        m('p', { cls: 'note' }, [
          'Sube un archivo (MP3, WAV, OGG o M4A, máx. 20 MB) para reemplazar cualquier efecto o música. Se guarda en esta PC. Con ',
          m('b', { text: '▶' }),
          ' escuchas cómo suena ahora (la música suena 12 s). «Quitar» vuelve al sonido original.',
        ]),
        // a file put in sonidos/clasico/ would be ignored without a word
        m('p', { cls: 'note', text: 'Los archivos de la carpeta sonidos/ valen para todos los temas. El tema Clásico no tiene carpeta propia: usa los de esa carpeta común.' }),
        m('div', { id: 'sndList', cls: 'snd-list' }),
        m('input', { id: 'sndFile', type: 'file', accept: 'audio/*,.mp3,.wav,.ogg,.m4a', hidden: true }),
      ]),
      m('div', { cls: 'dlg-btns' }, [m('button', { id: 'brDone', cls: 'btn blue', text: 'Listo' })]),
    ]),
  ]);
  doc.body.appendChild(veil);
  return veil;
}

// An engine call that may not exist yet: undefined when it does not.
function has(S, name) {
  return !!S && typeof S[name] === 'function';
}

// What upload and removal answer (a promise of success, or a failure with
// a message) as a promise that rejects with the message on failure.
function outcome(value) {
  return Promise.resolve(value).then((v) => {
    if (v === false) throw new Error('Error al guardar');
    if (typeof v === 'string' && v) throw new Error(v);
    if (v && typeof v === 'object' && v.ok === false) throw new Error(v.error || v.message || 'Error al guardar');
    return v;
  });
}

function create(doc, P) {
  const veil = build(doc);
  const $ = (id) => doc.getElementById(id);
  const el = {
    dlg: veil.querySelector('.dlg'), name: $('brName'), mode: $('brMode'), prev: $('brPrev'), pick: $('brPick'),
    clear: $('brClear'), file: $('brFile'), scope: $('sndScope'), list: $('sndList'), sndFile: $('sndFile'), done: $('brDone'),
  };
  let scope = '*';
  let pendingCue = null;
  let nameTimer = null;

  const isOpen = () => !veil.hidden;
  const S = () => P.Sound;
  const themeId = () => String(P.state().theme || 'clasico');
  const themeName = () => {
    const t = P.theme();
    return t && t.name ? String(t.name) : themeId();
  };

  // --- branding ------------------------------------------------------------
  function drawPreview(rec) {
    const box = el.prev;
    box.textContent = '';
    const logo = Brand.logoFor(rec);
    box.className = 'br-prev';
    if (logo.mode === 'texto') {
      box.appendChild(make(doc, 'div', { cls: 'br-text', text: Brand.showName(rec) }));
    } else if (rec.logoMode === 'imagen' && !rec.logo) {
      box.appendChild(make(doc, 'div', { cls: 'br-empty', text: 'Elige una imagen' }));
    } else {
      const img = make(doc, 'img', { alt: '' });
      img.src = logo.mode === 'imagen' ? logo.src : OWN_LOGO;
      box.appendChild(img);
    }
  }

  function drawBrand() {
    const rec = Brand.load();
    if (doc.activeElement !== el.name) el.name.value = rec.name;
    const known = rec.logoMode === 'incluido' && rec.preset;
    el.mode.value = known ? 'incluido:' + rec.preset : rec.logoMode === 'incluido' ? 'original' : rec.logoMode;
    el.clear.disabled = !rec.logo;
    drawPreview(rec);
  }

  // Stores the record; then both windows and this one show it.
  function saveBrand(rec, notice) {
    if (!Brand.save(rec)) {
      P.toast(NO_SPACE);
      return false;
    }
    if (typeof P.applyBrand === 'function') P.applyBrand();
    drawBrand();
    P.send('brand', {});
    if (notice) P.toast(notice);
    return true;
  }

  function nameTyped() {
    clearTimeout(nameTimer);
    nameTimer = setTimeout(() => {
      nameTimer = null;
      const rec = Brand.load();
      rec.name = el.name.value.trim();
      saveBrand(rec, null);
    }, NAME_MS);
  }

  function chooseImage() {
    el.file.value = ''; // the same file can be chosen again
    el.file.click();
  }

  function modeChosen() {
    const v = el.mode.value;
    el.mode.blur();
    const rec = Brand.load();
    if (v.startsWith('incluido:')) {
      const p = Brand.preset(v.slice('incluido:'.length));
      if (!p) return;
      rec.logoMode = 'incluido';
      rec.preset = p.id;
      if (rec.name.trim() === '') rec.name = p.show;
      saveBrand(rec, 'Logo: ' + p.show);
      return;
    }
    rec.logoMode = v;
    if (v === 'imagen' && !rec.logo) {
      // both windows keep their logo until an image is chosen
      if (!Brand.save(rec)) {
        P.toast(NO_SPACE);
        drawBrand();
        return;
      }
      drawBrand();
      chooseImage();
      return;
    }
    saveBrand(rec, null);
  }

  function imageChosen() {
    const file = el.file.files && el.file.files[0];
    el.file.value = '';
    if (!file) return Promise.resolve();
    return Brand.processImage(file, imageCodec).then((r) => {
      if (!r.ok) {
        P.toast(r.error);
        return;
      }
      const rec = Brand.load();
      rec.logo = r.url;
      rec.logoMode = 'imagen';
      saveBrand(rec, 'Logo actualizado');
    });
  }

  function clearImage() {
    const rec = Brand.load();
    rec.logo = null;
    if (rec.logoMode === 'imagen') rec.logoMode = 'original';
    saveBrand(rec, 'Imagen quitada: vuelve el logo original');
  }

  // --- sounds --------------------------------------------------------------
  function drawScope() {
    const id = themeId();
    if (scope !== '*' && scope !== id) scope = '*';
    el.scope.textContent = '';
    el.scope.appendChild(make(doc, 'option', { value: '*', text: 'Todos los temas' }));
    el.scope.appendChild(make(doc, 'option', { value: id, text: 'Solo el tema actual: ' + themeName() }));
    el.scope.value = scope;
  }

  function uploadIn(id, sc) {
    const s = S();
    if (!has(s, 'uploadsList')) return null;
    let list;
    try { list = s.uploadsList(); } catch (e) { list = []; }
    return (Array.isArray(list) ? list : []).find((u) => u && u.id === id && u.scope === sc) || null;
  }

  function sourceParts(id) {
    const s = S();
    if (!has(s, 'sourceOf')) return [];
    let src;
    try { src = s.sourceOf(id); } catch (e) { return []; }
    return cueSourceParts(src, themeId(), themeName());
  }

  function drawList() {
    const s = S();
    const top = el.list.scrollTop;
    el.list.textContent = '';
    const frag = doc.createDocumentFragment();
    CUE_GROUPS.forEach((g) => {
      frag.appendChild(make(doc, 'div', { cls: 'snd-head', text: g.title }));
      g.cues.forEach(([id, label]) => {
        const up = uploadIn(id, scope);
        const src = make(doc, 'span', { cls: 'snd-src' });
        const parts = sourceParts(id);
        parts.forEach((p) => src.appendChild(p.own ? make(doc, 'b', { cls: 'own', text: p.text }) : doc.createTextNode(p.text)));
        src.title = parts.map((p) => p.text).join('');
        const canUpload = has(s, 'upload');
        const canRemove = has(s, 'removeUpload') && has(s, 'uploadsList');
        const r = make(doc, 'div', { cls: 'snd-row' + (canUpload && has(s, 'preview') ? '' : ' off'), 'data-cue': id }, [
          make(doc, 'span', { cls: 'snd-label', text: label }),
          src,
          make(doc, 'button', { cls: 'btn snd-play', title: 'Escuchar', text: '▶', 'data-act': 'play', disabled: !has(s, 'preview') }),
          make(doc, 'button', { cls: 'btn snd-up', text: up ? 'Cambiar…' : 'Subir…', 'data-act': 'up', disabled: !canUpload }),
          make(doc, 'button', { cls: 'btn red snd-del', title: 'Volver al sonido original', text: 'Quitar', 'data-act': 'del', disabled: !canRemove || !up }),
        ]);
        frag.appendChild(r);
      });
    });
    el.list.appendChild(frag);
    el.list.scrollTop = top;
  }

  function listen(id) {
    const s = S();
    if (!has(s, 'preview')) return;
    if (has(s, 'unlocked') && !s.unlocked() && has(s, 'unlock')) s.unlock();
    setTimeout(() => {
      let ok;
      try { ok = s.preview(id); } catch (e) { ok = false; }
      if (ok === false) P.toast('Haz clic otra vez para activar el sonido');
    }, PREVIEW_AFTER_MS);
  }

  function chooseSound(id) {
    pendingCue = id;
    el.sndFile.value = '';
    el.sndFile.click();
  }

  function soundChosen() {
    const file = el.sndFile.files && el.sndFile.files[0];
    el.sndFile.value = '';
    const id = pendingCue;
    pendingCue = null;
    const s = S();
    if (!file || !id || !has(s, 'upload')) return Promise.resolve();
    const name = String(file.name);
    P.toast('Cargando ' + name + '…');
    let call;
    try { call = s.upload(id, scope, file); } catch (e) { call = Promise.reject(e); }
    return outcome(call).then(
      () => P.toast('Sonido guardado: ' + name),
      (err) => P.toast('No se pudo usar el archivo: ' + errorText(err)));
  }

  function removeSound(id) {
    const s = S();
    if (!has(s, 'removeUpload')) return Promise.resolve();
    let call;
    try { call = s.removeUpload(id, scope); } catch (e) { call = Promise.reject(e); }
    return outcome(call).then(() => P.toast('Listo: vuelve el sonido original'), (err) => P.toast(errorText(err)));
  }

  // The engine has one listener for changes of the uploads: this window's.
  function uploadsChanged() {
    if (isOpen()) drawList();
    P.renderAudio();
  }
  function listenUploads() {
    const s = S();
    if (has(s, 'onUploadsChange')) {
      try { s.onUploadsChange(uploadsChanged); } catch (e) { /* no uploads to follow */ }
    }
  }

  // --- opening and closing -------------------------------------------------
  function open() {
    if (isOpen()) return;
    listenUploads();
    drawBrand();
    drawScope();
    drawList();
    veil.hidden = false;
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
    el.dlg.scrollTop = 0;
  }

  function close() {
    if (!isOpen()) return;
    const s = S();
    if (has(s, 'stopPreview')) {
      try { s.stopPreview(); } catch (e) { /* nothing playing */ }
    }
    veil.hidden = true;
    if (doc.activeElement && doc.activeElement.blur) doc.activeElement.blur();
  }

  // --- wiring --------------------------------------------------------------
  el.name.addEventListener('input', nameTyped);
  el.name.addEventListener('keydown', (ev) => {
    if (ev.code === 'Enter' || ev.code === 'NumpadEnter') el.name.blur();
  });
  el.mode.addEventListener('change', modeChosen);
  P.on(el.pick, chooseImage);
  P.on(el.clear, clearImage);
  el.file.addEventListener('change', () => { imageChosen(); });
  el.scope.addEventListener('change', () => {
    scope = el.scope.value === '*' ? '*' : themeId();
    el.scope.blur();
    drawList();
  });
  el.list.addEventListener('click', (ev) => {
    const btn = ev.target && ev.target.closest ? ev.target.closest('button[data-act]') : null;
    if (!btn || btn.disabled) return;
    btn.blur();
    const id = btn.closest('.snd-row').getAttribute('data-cue');
    const act = btn.getAttribute('data-act');
    if (act === 'play') listen(id);
    else if (act === 'up') chooseSound(id);
    else if (act === 'del') removeSound(id);
  });
  el.sndFile.addEventListener('change', () => { soundChosen(); });
  P.on(el.done, close);
  // a theme changed under the window leaves a theme-only scope
  P.onRender(() => {
    if (!isOpen()) return;
    const before = el.scope.querySelector('option[value]:not([value="*"])');
    if (before && before.value !== themeId()) {
      drawScope();
      drawList();
    }
  });
  // Escape closes; read after the panel's keyboard, which leaves an open
  // dialog alone and marks the Escape it takes for the help.
  doc.defaultView.addEventListener('keydown', (ev) => {
    if (!isOpen() || ev.defaultPrevented || ev.repeat || ev.code !== 'Escape') return;
    if (messageBoxOpen()) return;
    ev.preventDefault();
    close();
  }, true);
  listenUploads();

  return { open, close, isOpen };
}

let win = null;
export const Personalize = {
  wire(P) {
    win = create(document, P);
  },
  open() {
    if (win) win.open();
  },
  close() {
    if (win) win.close();
  },
  isOpen: () => !!win && win.isOpen(),
};
