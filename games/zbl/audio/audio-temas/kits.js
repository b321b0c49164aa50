// Every theme's sound kit, by theme id: each maker builds its kit from the
// engine's toolbox.
import { babyshower } from './babyshower.js';
import { halloween } from './halloween.js';
import { mexicana } from './mexicana.js';
import { navidad } from './navidad.js';
import { retro } from './retro.js';

export const SOUND_THEMES = Object.freeze({ navidad, retro, babyshower, halloween, mexicana });
