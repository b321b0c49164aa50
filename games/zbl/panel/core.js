// The panel's core: the one game state, its undo history, the dispatch of
// actions to the rules, commits (save, send, redraw) and the replacements of
// the whole game. It touches no DOM: the store, the link, the clock and what
// happens around a commit are handed in, so Node drives it as the page does.
import { KEYS, loadConfig, saveConfig } from '../banks/settings.js';
import { action, canAct, MAX_NAME, newGame as makeNewGame, nextGameIndex, syncGameQuestion } from '../rules/game.js';
import { cutChars } from '../common.js';
import { loadBank, loadFmBank, saveBank, saveFmBank } from '../banks/banks.js';
import { restoreState } from './restore.js';
import { syncFmQuestions } from '../rules/fastmoney.js';

const MAX_HISTORY = 300;
const STRIKE_GUARD_MS = 700;
const noop = () => {};

// The saved game under "zbl.state" with its number under "zbl.stateSeq";
// a full or blocked store leaves the game unsaved.
export function readLocalSave() {
  try {
    const seq = Number(localStorage.getItem(KEYS.stateSeq));
    return { json: localStorage.getItem(KEYS.state), seq: Number.isSafeInteger(seq) && seq > 0 ? seq : 0 };
  } catch (e) {
    return { json: null, seq: 0 };
  }
}

export function writeLocalSave(json, seq) {
  try {
    localStorage.setItem(KEYS.state, json);
    localStorage.setItem(KEYS.stateSeq, String(seq));
  } catch (e) {
    // the game goes on unsaved here
  }
}

// The saved copies to try at start, newest first, from the copies of the
// save (localStorage's first), each { json, seq } or null: the higher number first, the local one
// on a tie (it is the one a person or an older version may have written).
// A copy without a valid number counts as the oldest; one with no text at
// all is left out. What is handed back may not be a text: the restore
// decides, so that a damaged newer copy gives way to the other.
export function savedCopies(local, ...copies) {
  const present = (c) => !!c && c.json !== null && c.json !== undefined;
  const seqOf = (c) => (Number.isSafeInteger(c.seq) && c.seq > 0 ? c.seq : 0);
  // on a tie the order given: the local one, then the others as listed
  const list = [local, ...copies].map((c, at) => (present(c) ? { json: c.json, seq: seqOf(c), at } : null))
    .filter(Boolean);
  list.sort((a, b) => b.seq - a.seq || a.at - b.at);
  return list.map((c) => c.json);
}

// A store on localStorage alone: what the panel uses when nothing better opens.
export function localStateStore() {
  const local = readLocalSave();
  let seq = local.seq;
  return {
    load: () => savedCopies(local, null),
    save(json) {
      seq += 1;
      writeLocalSave(json, seq);
    },
  };
}

// opts: store ({ load, save }: load gives the saved copies to try, newest
// first, or one text), link ({ send }), now (ms clock), and the
// listeners onCommit (fx, reset) after every commit, onEffect (fx) after an
// action that gave one, onUndo () once a snapshot is back, before its commit.
export function createPanelCore(opts) {
  const store = opts.store || localStateStore();
  const link = opts.link;
  const now = opts.now || Date.now;
  const onCommit = opts.onCommit || noop;
  const onEffect = opts.onEffect || noop;
  const onUndo = opts.onUndo || noop;

  const cfg = loadConfig();
  let bankInfo = loadBank();
  let fmInfo = loadFmBank();

  // the newest copy that restores; those tried before it could not be read
  const loaded = store.load();
  const copies = Array.isArray(loaded) ? loaded : loaded === null || loaded === undefined ? [] : [loaded];
  let state = null;
  let unreadable = 0;
  for (const json of copies) {
    state = restoreState(json, cfg, bankInfo.bank);
    if (state) break;
    unreadable += 1;
  }
  const restored = !!state;
  if (!state) state = makeNewGame(cfg, bankInfo.bank);
  let history = [];
  let lastStrike = -Infinity;
  // JSON of the state as last committed, so that asking the rules what is
  // possible does not serialise the state once per button
  let committed = null;
  // what the rules answered for this committed state, by action and argument:
  // every region that asks about the same control gets the one answer
  let answers = new Map();

  const ctx = () => ({ cfg, bank: bankInfo.bank, fmBank: fmInfo.bank });

  function remember(json) {
    history.push(json);
    if (history.length > MAX_HISTORY) history.splice(0, history.length - MAX_HISTORY);
  }

  function push(fx, reset) {
    link.send('update', { state, fx: fx || null, reset: !!reset, attract: !!cfg.attract });
  }

  function commit(fx, reset, json) {
    committed = json === undefined ? JSON.stringify(state) : json;
    answers = new Map();
    store.save(committed);
    push(fx, reset);
    onCommit(fx || null, !!reset);
  }

  function act(name, arg) {
    const fn = action(name);
    if (!fn) return undefined;
    const before = JSON.stringify(state);
    let fx;
    try {
      fx = fn(state, arg, ctx());
    } catch (e) {
      // a rule that trips over its input must not leave a half-changed game
      state = JSON.parse(before);
      return undefined;
    }
    const after = JSON.stringify(state);
    const changed = after !== before;
    if (!changed && !fx) return undefined;
    if (changed) remember(before);
    commit(fx, false, after);
    if (fx) onEffect(fx);
    return fx;
  }

  function can(name, arg) {
    if (committed === null) committed = JSON.stringify(state);
    const key = arg === undefined ? name : name + '\n' + JSON.stringify(arg);
    if (!answers.has(key)) answers.set(key, canAct(state, name, arg, ctx(), committed));
    return answers.get(key);
  }

  // false when there is nothing to undo
  function undo() {
    if (!history.length) return false;
    state = JSON.parse(history.pop());
    onUndo();
    commit(null, true);
    return true;
  }

  // A new game that can be undone (teams, waiting screen and theme carry
  // over). After a finished game it is the bank's next game; returns
  // whether the game changed.
  function newGame() {
    remember(JSON.stringify(state));
    const from = state.gameIndex;
    const gi = nextGameIndex(state, bankInfo.bank);
    if (gi !== cfg.gameIndex) {
      cfg.gameIndex = gi;
      saveConfig(cfg);
    }
    state = makeNewGame(cfg, bankInfo.bank, state);
    commit(null, true);
    return state.gameIndex !== from;
  }

  // A new game that cannot be undone (another game, new settings or bank).
  function replaceGame() {
    state = makeNewGame(cfg, bankInfo.bank, state);
    history = [];
    commit(null, true);
  }

  // false when that game is the one in play or does not exist
  function chooseGame(gi) {
    if (gi === state.gameIndex || !bankInfo.bank[gi]) return false;
    cfg.gameIndex = gi;
    saveConfig(cfg);
    replaceGame();
    return true;
  }

  // A double click or a held key never gives two strikes.
  function strike() {
    const t = now();
    if (t - lastStrike < STRIKE_GUARD_MS) return undefined;
    lastStrike = t;
    return act('strike');
  }

  function setTeamName(t, name) {
    const clean = String(name == null ? '' : name).trim();
    if (!Array.isArray(cfg.teamNames) || cfg.teamNames.length !== 2) cfg.teamNames = ['', ''];
    cfg.teamNames[t === 'B' ? 1 : 0] = cutChars(clean, MAX_NAME);
    saveConfig(cfg);
    return act('setName', { team: t, name: clean });
  }

  function chooseTheme(id) {
    cfg.theme = id;
    saveConfig(cfg);
    return act('setTheme', id);
  }

  // An edited question: into the bank, the game and every snapshot, so undo
  // never brings a corrected text back. Returns whether the bank was stored.
  function saveEdited(kind, apply) {
    const fm = kind === 'fm';
    const info = fm ? fmInfo : bankInfo;
    apply(info.bank);
    const stored = fm ? saveFmBank(info.bank) : saveBank(info.bank);
    info.custom = true;
    const sync = fm
      ? (s) => syncFmQuestions(s, fmInfo.bank)
      : (s) => syncGameQuestion(s, bankInfo.bank);
    sync(state);
    history = history.map((json) => {
      const s = JSON.parse(json);
      sync(s);
      return JSON.stringify(s);
    });
    commit(null, true);
    return stored;
  }

  return {
    restored,
    // saved copies that were there but could not be read
    unreadable,
    cfg,
    state: () => state,
    bankInfo: () => bankInfo,
    fmInfo: () => fmInfo,
    setBank(info) {
      bankInfo = info;
      answers = new Map();
    },
    setFmBank(info) {
      fmInfo = info;
      answers = new Map();
    },
    canUndo: () => history.length > 0,
    act,
    can,
    commit: (fx, reset) => commit(fx, reset),
    push,
    undo,
    newGame,
    replaceGame,
    chooseGame,
    strike,
    setTeamName,
    chooseTheme,
    saveRound(gi, ri, round) {
      return saveEdited('game', (bank) => { if (bank[gi] && Array.isArray(bank[gi].rounds)) bank[gi].rounds[ri] = round; });
    },
    saveFm(gi, qi, q) {
      return saveEdited('fm', (bank) => { if (bank[gi] && Array.isArray(bank[gi].qs)) bank[gi].qs[qi] = q; });
    },
  };
}
