// Every theme's sound kit, by theme id: each maker builds its kit from the
// engine's toolbox.
import { babyshower } from './babyshower.js';
import { halloween } from './halloween.js';
import { mexicana } from './mexicana.js';
import { navidad } from './navidad.js';
import { retro } from './retro.js';

// Left open, as the shared table was before: a test adds a maker that throws
// to see every engine made after it survive that kit.
export const SOUND_THEMES = { navidad, retro, babyshower, halloween, mexicana };
