// Game settings: defaults, the stored keys of the game and the load/save of
// the settings record. Pure logic; localStorage is touched only inside
// loadConfig and saveConfig.
import { THEMES } from './themes.js';
import { deepFreeze, intValue, isRecord, parseStored, textOf } from '../common.js';

// Every key the game keeps in the PC's local store. All values are JSON
// texts except musicMode, which is a plain text.
export const KEYS = Object.freeze({
  config: 'zbl.config',       // Settings
  state: 'zbl.state',         // GameState
  stateSeq: 'zbl.stateSeq',   // number of the save in zbl.state (its IndexedDB copy has one too)
  bank: 'zbl.bank',           // QuestionBank
  fmBank: 'zbl.fmbank',       // FastMoneyBank
  musicMode: 'zbl.musicMode', // "auto", "tema", "espera", "fondo", "victoria", "suspenso" or "off"
  audio: 'zbl.audio',         // { sfx, music, volume }
  brand: 'zbl.marca',         // BrandSettings
});

// The IndexedDB copy of the saved game: a completed transaction is on disk,
// where localStorage may still hold the newest saves in memory.
export const STATE_DB = Object.freeze({ name: 'zbl-estado', version: 1, store: 'estado', key: 'actual' });

// The object database of uploaded sounds.
export const SOUND_DB = Object.freeze({ name: 'zbl-sonidos', version: 1, store: 'archivos', keyPath: 'key' });

export const DEFAULT_CONFIG = deepFreeze({
  multipliers: [1, 1, 2, 3],
  faceoffMax: 2,
  teamNames: ['', ''],
  gameIndex: 0,
  fmGoal: 200,
  fmTime1: 25,
  fmTime2: 25,
  fmPrize: '¡Ganaron 1,000,000!',
  fmShowPrize: true,
  fmFail: 'Lástima, sigan participando',
  theme: 'clasico',
  attract: false,
  // network controls: off until the operator turns them on
  mandos: false,
  mandosPort: 8780,
  // USB buzzers (KeyboardEvent.code) and gamepad buttons (index) of teams A
  // and B; '' and null are none
  buzzKeyA: '',
  buzzKeyB: '',
  buzzPadA: null,
  buzzPadB: null,
});

export const MANDOS_PORT_MIN = 1024;
export const MANDOS_PORT_MAX = 65535;
// The Gamepad API's standard mapping has 17 buttons; some pads have more.
export const PAD_BUTTONS = 64;

// A stored KeyboardEvent.code: letters and digits, as the browser names keys.
export const keyCodeOf = (v) => (typeof v === 'string' && /^[A-Za-z][A-Za-z0-9]{0,31}$/.test(v) ? v : '');
export const padButtonOf = (v) => (Number.isInteger(v) && v >= 0 && v < PAD_BUTTONS ? v : null);

// Deep copy of a plain record through its JSON form.
export function clone(value) {
  return value === undefined ? undefined : JSON.parse(JSON.stringify(value));
}

function clamp(n, lo, hi) {
  return Math.max(lo, Math.min(hi, n));
}

// Integer value where no value and 0 give the default.
function intOr(value, dflt) {
  return intValue(value) || dflt;
}

function knownTheme(id) {
  return typeof id === 'string' && Array.isArray(THEMES) && THEMES.some((t) => t.id === id);
}

// The stored value under `key`; undefined when there is none, or it is
// damaged: not JSON, or nested deeper than any record of ours. The stored
// text itself is left as it is.
function readStored(key) {
  try {
    return parseStored(localStorage.getItem(key));
  } catch (e) {
    return undefined;
  }
}
export { readStored };

export function loadConfig() {
  const cfg = clone(DEFAULT_CONFIG);
  const stored = readStored(KEYS.config);
  if (isRecord(stored)) {
    // defineProperty keeps a stored "__proto__" field as a plain field.
    for (const k of Object.keys(stored)) {
      Object.defineProperty(cfg, k, { value: stored[k], writable: true, enumerable: true, configurable: true });
    }
  }
  if (!Array.isArray(cfg.multipliers) || cfg.multipliers.length === 0) {
    cfg.multipliers = clone(DEFAULT_CONFIG.multipliers);
  }
  if (!Array.isArray(cfg.teamNames) || cfg.teamNames.length !== 2) cfg.teamNames = ['', ''];
  // a list or a record where a whole number or a text belongs counts as missing
  cfg.faceoffMax = clamp(intOr(cfg.faceoffMax, 2), 1, 8);
  cfg.fmGoal = Math.max(1, intOr(cfg.fmGoal, 200));
  cfg.fmTime1 = clamp(intOr(cfg.fmTime1, 25), 5, 300);
  cfg.fmTime2 = clamp(intOr(cfg.fmTime2, 25), 5, 300);
  cfg.fmPrize = cfg.fmPrize === null ? '' : textOf(cfg.fmPrize, DEFAULT_CONFIG.fmPrize);
  cfg.fmFail = cfg.fmFail === null ? '' : textOf(cfg.fmFail, DEFAULT_CONFIG.fmFail);
  cfg.fmShowPrize = cfg.fmShowPrize !== false;
  cfg.attract = cfg.attract === true;
  if (!knownTheme(cfg.theme)) cfg.theme = 'clasico';
  cfg.mandos = cfg.mandos === true;
  const port = Number.isInteger(cfg.mandosPort) ? cfg.mandosPort : null;
  cfg.mandosPort = port !== null && port >= MANDOS_PORT_MIN && port <= MANDOS_PORT_MAX ? port : DEFAULT_CONFIG.mandosPort;
  cfg.buzzKeyA = keyCodeOf(cfg.buzzKeyA);
  cfg.buzzKeyB = keyCodeOf(cfg.buzzKeyB);
  cfg.buzzPadA = padButtonOf(cfg.buzzPadA);
  cfg.buzzPadB = padButtonOf(cfg.buzzPadB);
  return cfg;
}

export function saveConfig(settings) {
  try {
    localStorage.setItem(KEYS.config, JSON.stringify(settings));
  } catch (e) {
    // A full or blocked store: the record stays in memory only.
  }
}
