// The question packs that ship with the game, grouped by occasion: one game
// file and one Fast Money file each, in the two CSV formats, under
// games/zbl/paquetes/. The settings dialog offers them as if the operator
// had imported the file.
export const PACK_FOLDER = 'paquetes/';

export const PACKS = Object.freeze([
  { id: 'familia', name: 'Familia', game: 'preguntas-familia.csv', fm: 'dinero-rapido-familia.csv' },
  { id: 'fiestas', name: 'Fiestas', game: 'preguntas-fiestas.csv', fm: 'dinero-rapido-fiestas.csv' },
  { id: 'oficina', name: 'Oficina', game: 'preguntas-oficina.csv', fm: 'dinero-rapido-oficina.csv' },
  { id: 'xv-y-bodas', name: 'XV años y bodas', game: 'preguntas-xv-y-bodas.csv', fm: 'dinero-rapido-xv-y-bodas.csv' },
  { id: 'navidad', name: 'Navidad', game: 'preguntas-navidad.csv', fm: 'dinero-rapido-navidad.csv' },
].map(Object.freeze));

// The packs of one kind ('game' or 'fm'): { id, name, file } with the file's
// path below games/zbl/.
export function packsOf(kind) {
  return PACKS.map((p) => ({ id: p.id, name: p.name, file: PACK_FOLDER + (kind === 'fm' ? p.fm : p.game) }));
}
