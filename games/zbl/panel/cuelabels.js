// The cues the personalization window lists, in its three groups, with
// their labels; and the text of a cue's present source. Pure logic.
export const CUE_GROUPS = Object.freeze([
  Object.freeze({
    title: 'Juego',
    cues: Object.freeze([
      ['revelar', 'Respuesta revelada'], ['puntos', 'Conteo del pool'], ['revelarTarde', 'Revelada al final (no suma)'],
      ['strike', 'Strike'], ['cara', 'X del cara a cara (no cuenta)'], ['repetida', 'Respuesta repetida'],
      ['especificar', 'Especificar (respuesta ambigua)'], ['tiempo', 'Se acabó el tiempo'], ['ronda', 'Presentación de ronda'],
      ['control', 'Un equipo toma el control'], ['robo', 'Oportunidad de robo'], ['ganaRonda', 'Un equipo gana la ronda'],
      ['ganador', 'Fin del juego con ganador'], ['empate', 'Fin del juego empatado'], ['tablero', 'Animar tablero'],
      ['esperaOn', 'Entra la pantalla de espera'], ['esperaOff', 'Sale la pantalla de espera'], ['nuevaPregunta', 'Cambio de pregunta'],
      ['pulsador', 'Un equipo pulsó primero (mandos en red)'],
    ].map(Object.freeze)),
  }),
  Object.freeze({
    title: 'Dinero rápido',
    cues: Object.freeze([
      ['drEntra', 'Entrada'], ['drInicio', 'Arranca el reloj'], ['drTick', 'Cada segundo'], ['drTickHi', 'Últimos 5 segundos'],
      ['drListo', 'Terminó antes (F3)'], ['drFin', 'Se acabó el tiempo'], ['drTexto', 'Aparece una respuesta'],
      ['drCero', 'Respuesta sin puntos'], ['drGana', 'Llegaron a la meta'], ['drPierde', 'No llegaron'],
      ['drJugador2', 'Turno del jugador 2'],
    ].map(Object.freeze)),
  }),
  Object.freeze({
    title: 'Música',
    cues: Object.freeze([
      ['musica-tema', 'Tema principal'], ['musica-espera', 'Pantalla de espera'], ['musica-fondo', 'Fondo suave'],
      ['musica-victoria', 'Victoria'], ['musica-suspenso', 'Suspenso'],
    ].map(Object.freeze)),
  }),
]);

export function cueLabel(id) {
  for (const g of CUE_GROUPS) {
    const hit = g.cues.find((c) => c[0] === id);
    if (hit) return hit[1];
  }
  return String(id);
}

// A source { kind, scope, name, of } as parts of text; `own` marks the
// part shown in bold green. `themeId` and `themeName` are the current theme's.
export function cueSourceParts(src, themeId, themeName) {
  const s = src && typeof src === 'object' ? src : {};
  const name = typeof s.name === 'string' && s.name ? s.name : '';
  const themeOnly = typeof s.scope === 'string' && s.scope !== '*';
  switch (s.kind) {
    case 'subido': {
      const out = [{ text: 'Tuyo', own: true }];
      if (themeOnly) out.push({ text: ' (este tema)' });
      if (name) out.push({ text: ': ' + name });
      return out;
    }
    case 'carpeta':
      return [{ text: 'Archivo de sonidos/' + (themeOnly ? s.scope + '/' : '') + name }];
    case 'tema':
      return [{ text: 'Del tema ' + (themeName || themeId || '') }];
    case 'igual':
      return [{ text: 'Igual que «' + cueLabel(s.of) + '»' }];
    default:
      return [{ text: 'Original' }];
  }
}
