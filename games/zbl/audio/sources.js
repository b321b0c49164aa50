// Which sound a cue takes under a theme: an upload, a file of the sound
// folder, the theme kit's synthesized sound or the default one. Pure: the
// engine hands in what it has found and registered.
// The cues a recorded sound may replace: every effect, then the music.
const FILE_IDS = Object.freeze([
  'revelar', 'puntos', 'revelarTarde', 'strike', 'cara', 'repetida', 'especificar', 'tiempo', 'ronda',
  'control', 'robo', 'ganaRonda', 'ganador', 'empate', 'tablero', 'esperaOn', 'esperaOff', 'nuevaPregunta', 'pulsador',
  'drEntra', 'drInicio', 'drTick', 'drTickHi', 'drListo', 'drFin', 'drTexto', 'drCero', 'drGana', 'drPierde',
  'drJugador2',
  'musica-tema', 'musica-espera', 'musica-fondo', 'musica-suspenso', 'musica-victoria',
]);
// The first of these that loads is the folder's file for an id.
const FILE_EXTS = Object.freeze(['mp3', 'wav', 'ogg', 'm4a']);
const ALL = '*';
const MAX_UPLOAD = 20 * 1024 * 1024;
// The host serves no folder file larger than this (sound_folder.h).
const FOLDER_MAX_MB = 64;

const has = (map, k) => !!map && Object.prototype.hasOwnProperty.call(map, k) && !!map[k];

// The addresses tried for an id in a folder ('' for the common one), in order.
function folderNames(id, tema) {
  const dir = tema ? 'sonidos/' + tema + '/' : 'sonidos/';
  return FILE_EXTS.map((ext) => ({ address: dir + id + '.' + ext, name: id + '.' + ext }));
}

// The source of `id` (alias already resolved by the caller unless `alias`
// is given) under `theme`:
//   uploads  key ("<scope>/<id>") → { name }
//   files    key ("<id>" or "<theme>/<id>") → { name }
//   kitHas   (id) → the theme's kit has its own sound for the id
//   alias    id → the id it follows while it has no source of its own
// Result: { kind, scope, name, of, key }; `key` names the upload or the
// file that plays, null for a synthesized sound.
function soundSource(id, theme, { uploads, files, kitHas, alias } = {}) {
  const kit = typeof kitHas === 'function' && !!kitHas(id);
  const out = (kind, scope, name, key, of) => ({ kind, scope, name, of: of || null, key: key || null });
  const own = [
    () => has(uploads, theme + '/' + id) && out('subido', theme, uploads[theme + '/' + id].name, theme + '/' + id),
    () => has(uploads, ALL + '/' + id) && out('subido', ALL, uploads[ALL + '/' + id].name, ALL + '/' + id),
    () => has(files, theme + '/' + id) && out('carpeta', theme, files[theme + '/' + id].name, theme + '/' + id),
    () => kit && out('tema', theme, null, null),
    () => has(files, id) && out('carpeta', ALL, files[id].name, id),
  ];
  for (const step of own) {
    const found = step();
    if (found) return found;
  }
  if (alias && Object.prototype.hasOwnProperty.call(alias, id)) return out('igual', null, null, null, alias[id]);
  return out('generado', null, null, null);
}

// The audio card's note on files and uploads in use.
// `tooLarge`: files the host refused for their size.
function replacedNote(replaced, uploadedCount, tooLarge) {
  let text = '';
  if (Array.isArray(replaced) && replaced.length) text += 'Usando archivos de sonidos/: ' + replaced.join(', ') + '. ';
  if (uploadedCount > 0) text += uploadedCount + ' sonido(s) propio(s) subidos desde Personalizar.';
  if (Array.isArray(tooLarge) && tooLarge.length) {
    if (text && !text.endsWith(' ')) text += ' ';
    text += 'No se usan por pesar más de ' + FOLDER_MAX_MB + ' MB: ' + tooLarge.join(', ') + '.';
  }
  return text;
}

export { FILE_IDS as SOUND_FILE_IDS };
export { FILE_EXTS as SOUND_FILE_EXTS };
export { MAX_UPLOAD as SOUND_MAX_UPLOAD };
export { folderNames as soundFolderNames };
export { soundSource };
export { replacedNote as soundReplacedNote };
