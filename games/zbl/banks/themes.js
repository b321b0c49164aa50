// The list of visual themes (data only). The first entry is the fallback.
import { deepFreeze } from '../common.js';

const NEXT = 'Preparándonos para la siguiente ronda…';

export const THEMES = deepFreeze([
  {
    id: 'clasico', name: 'Clásico (azul)', wait: null, waitNext: null, jingle: false,
    confetti: ['#ffd84d', '#fff2b0', '#ff4357', '#33a6ff', '#ffffff', '#ffb02e'],
  },
  {
    id: 'navidad', name: 'Navidad', wait: '¡Felices fiestas! Empezaremos en un momento…', waitNext: NEXT, jingle: true,
    confetti: ['#e8283c', '#ff6b6b', '#1fbf5f', '#9ff0c0', '#ffd84d', '#ffffff'],
  },
  {
    id: 'retro', name: 'Retro 80s', wait: null, waitNext: null, jingle: false, board: 'lista',
    confetti: ['#ff2bd6', '#6ff6ff', '#ffb627', '#9d4dff', '#ffffff', '#ff6b9a'],
  },
  {
    id: 'babyshower', name: 'Baby Shower', wait: '¡Bienvenidos al baby shower! Empezaremos en un momento…',
    waitNext: NEXT, jingle: false,
    confetti: ['#ffaecf', '#c9b2ff', '#a8dcff', '#9fe8cc', '#fff6e0', '#ffffff'],
  },
  {
    id: 'halloween', name: 'Halloween', wait: '¡Feliz Halloween! Empezaremos en un momento…', waitNext: NEXT,
    jingle: false,
    confetti: ['#ff8a1f', '#ffd08a', '#8be33a', '#6a2aa8', '#ffffff', '#ff5a1a'],
  },
  {
    id: 'mexicana', name: 'Fiesta Mexicana', wait: '¡Que empiece la fiesta! Empezaremos en un momento…',
    waitNext: NEXT, jingle: false,
    confetti: ['#e4007c', '#ffd23f', '#13b5a6', '#ff7a00', '#25c45a', '#ffffff'],
  },
]);

// The entry whose id is exactly `id`; the first entry for any other value.
export function theme(id) {
  return THEMES.find((t) => t.id === id) || THEMES[0];
}
