// The saved game in three places: localStorage, which the browser may hold
// in memory for a while; an IndexedDB copy, whose completed transactions are
// on disk; and, in the launcher, the host's own file, written through to
// the disk off the page (the browser's storage process may die with the
// host before its writes land). Every save goes to all with one rising
// number; at start the copies are tried newest first and the first that
// restores wins. Without IndexedDB (or when it does not answer in time)
// localStorage alone carries on in a plain browser. A database left without its store, or at another version, is mended
// on open; a copy that cannot be opened or written is reported once.
import { STATE_DB } from '../banks/settings.js';
import { readLocalSave, savedCopies, writeLocalSave } from './core.js';
import { host as realHost } from '../host.js';

const ANSWER_MS = 1500;

export const COPY_FAILED = 'Aviso: la copia de respaldo de la partida no funciona; se sigue guardando solo en el navegador';
export const HOST_COPY_FAILED = 'Aviso: el programa no pudo guardar su copia de la partida; se sigue guardando en el navegador';

// A request's result, or null when it fails or takes too long.
function settle(start) {
  return new Promise((resolve) => {
    let done = false;
    const finish = (v) => {
      if (done) return false;
      done = true;
      resolve(v);
      return true;
    };
    setTimeout(() => finish(null), ANSWER_MS);
    try {
      start(finish);
    } catch (e) {
      finish(null);
    }
  });
}

// Opens the database at `version` (its current one when undefined), making
// the store when an upgrade runs.
function openAt(idb, version) {
  const { name, store } = STATE_DB;
  return settle((finish) => {
    const req = version === undefined ? idb.open(name) : idb.open(name, version);
    req.onupgradeneeded = () => {
      const db = req.result;
      if (!db.objectStoreNames.contains(store)) db.createObjectStore(store);
    };
    req.onsuccess = () => {
      // one that answered after the time limit is closed again
      if (!finish(req.result)) req.result.close();
    };
    req.onerror = () => finish(null);
    req.onblocked = () => finish(null);
  });
}

// The database with its store: opened at whatever version it has (a newer
// one is not refused), and raised by one version to make the store again
// when someone left it without.
export async function openDb(idb) {
  const db = await openAt(idb);
  if (!db) return null;
  if (db.objectStoreNames.contains(STATE_DB.store)) return db;
  const next = db.version + 1;
  db.close();
  const mended = await openAt(idb, next);
  if (mended && !mended.objectStoreNames.contains(STATE_DB.store)) {
    mended.close();
    return null;
  }
  return mended;
}

// The stored copy as { json, seq }, or null when there is none or it cannot
// be read. Only the two fields are taken: the record may hold anything.
function readCopy(db) {
  const { store, key } = STATE_DB;
  return settle((finish) => {
    const req = db.transaction(store, 'readonly').objectStore(store).get(key);
    req.onsuccess = () => {
      const r = req.result;
      finish(r !== null && typeof r === 'object' ? { json: r.json, seq: r.seq } : null);
    };
    req.onerror = () => finish(null);
  });
}

// The host's copy as { json, seq }, or null.
function readHostCopy(host) {
  return settle((finish) => {
    host.loadGame().then((r) => {
      finish(r !== null && typeof r === 'object' ? { json: r.json, seq: r.seq } : null);
    }, () => finish(null));
  });
}

// env (optional): indexedDB (null for none), host (the host adapter),
// onProblem (text) once when a copy fails; it may be set later with
// store.onProblem.
export async function openStateStore(env = {}) {
  const idb = 'indexedDB' in env ? env.indexedDB : (typeof indexedDB === 'undefined' ? null : indexedDB);
  const host = 'host' in env ? env.host : realHost;
  const keeping = !!host && host.keepsSaves;
  const hostCopy = keeping ? readHostCopy(host) : Promise.resolve(null);
  let db = idb ? await openDb(idb) : null;
  // another page raising the version must not wait on this one
  if (db) db.onversionchange = () => db.close();
  const copy = db ? await readCopy(db) : null;
  const fromHost = await hostCopy;
  const local = readLocalSave();
  const copies = savedCopies(local, copy, fromHost);
  const seqOf = (c) => (c && Number.isSafeInteger(c.seq) ? c.seq : 0);
  let seq = Math.max(local.seq, seqOf(copy), seqOf(fromHost));
  const { store, key } = STATE_DB;

  let tell = typeof env.onProblem === 'function' ? env.onProblem : null;
  let problem = idb && !db ? COPY_FAILED : null;
  let told = false;
  function report() {
    if (told || !problem || !tell) return;
    told = true;
    try {
      tell(problem);
    } catch (e) {
      // whoever listens must not stop the saving
    }
  }
  function failed(err, text = COPY_FAILED) {
    if (!problem) {
      problem = text;
      console.error('zbl-estado:', err || 'la escritura falló');
    }
    report();
  }

  return {
    load: () => copies,
    onProblem(fn) {
      tell = typeof fn === 'function' ? fn : null;
      report();
    },
    save(text) {
      seq += 1;
      writeLocalSave(text, seq);
      if (keeping) host.saveGame(seq, text).catch((e) => failed(e, HOST_COPY_FAILED));
      if (!db) return;
      try {
        const tx = db.transaction(store, 'readwrite', { durability: 'strict' });
        tx.objectStore(store).put({ seq, json: text }, key);
        tx.onabort = () => failed(tx.error);
        tx.onerror = () => failed(tx.error);
      } catch (e) {
        // the localStorage copy still holds it
        failed(e);
        if (e && e.name === 'InvalidStateError') db = null; // closed under us
      }
    },
  };
}
