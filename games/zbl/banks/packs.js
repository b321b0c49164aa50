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

// What a pack holds, as its line in the list: "5 juego(s), 20 pregunta(s)"
// for a game bank, "2 juego(s) de Dinero rápido, 10 pregunta(s)" for a
// Fast Money one.
export function packSummary(kind, bank) {
  const groups = Array.isArray(bank) ? bank : [];
  const questions = groups.reduce((n, g) => {
    const list = g && (kind === 'fm' ? g.qs : g.rounds);
    return n + (Array.isArray(list) ? list.length : 0);
  }, 0);
  return groups.length + (kind === 'fm' ? ' juego(s) de Dinero rápido, ' : ' juego(s), ') + questions + ' pregunta(s)';
}
