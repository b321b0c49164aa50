// The music select's values, in its order.
export const MUSIC_MODES = Object.freeze(['auto', 'tema', 'espera', 'fondo', 'victoria', 'suspenso', 'off']);

// A stored music mode: one of the select's values, anything else is "auto".
export function musicModeOf(value) {
  return MUSIC_MODES.includes(value) ? value : 'auto';
}

// The background music the state asks for. A fixed mode (any text but
// "auto", "off" included) wins over the game.
export function musicCue(state, mode) {
  if (mode !== undefined && mode !== null && mode !== 'auto') return mode;
  const s = state && typeof state === 'object' ? state : {};
  if (s.waiting) return 'espera';
  if (s.mode === 'fm') {
    const fm = s.fm && typeof s.fm === 'object' ? s.fm : {};
    return fm.result === 'win' && fm.showResult ? 'victoria' : 'fondo';
  }
  if (s.phase === 'SETUP') return 'tema';
  if (s.phase === 'GAME_OVER') return s.winner === 'TIE' ? 'fondo' : 'victoria';
  return 'fondo';
}
