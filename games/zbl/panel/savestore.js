// The saved game in two places: localStorage, which the browser may hold in
// memory for a while, and an IndexedDB copy, whose completed transactions are
// on disk. Every save goes to both with one rising number; at start the
// higher number wins. Without IndexedDB (or when it does not answer in time)
// localStorage alone carries on.
import { STATE_DB } from '../banks/settings.js';
import { newerSave, readLocalSave, writeLocalSave } from './core.js';

const ANSWER_MS = 1500;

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

function openDb() {
  const { name, version, store } = STATE_DB;
  return settle((finish) => {
    const req = indexedDB.open(name, version);
    req.onupgradeneeded = () => req.result.createObjectStore(store);
    req.onsuccess = () => {
      // one that answered after the time limit is closed again
      if (!finish(req.result)) req.result.close();
    };
    req.onerror = () => finish(null);
    req.onblocked = () => finish(null);
  });
}

function readCopy(db) {
  const { store, key } = STATE_DB;
  return settle((finish) => {
    const req = db.transaction(store, 'readonly').objectStore(store).get(key);
    req.onsuccess = () => finish(req.result || null);
    req.onerror = () => finish(null);
  });
}

export async function openStateStore() {
  const db = typeof indexedDB === 'undefined' ? null : await openDb();
  const copy = db ? await readCopy(db) : null;
  const local = readLocalSave();
  const json = newerSave(local, copy);
  let seq = Math.max(local.seq, copy && Number.isSafeInteger(copy.seq) ? copy.seq : 0);
  const { store, key } = STATE_DB;
  return {
    load: () => json,
    save(text) {
      seq += 1;
      writeLocalSave(text, seq);
      if (!db) return;
      try {
        const tx = db.transaction(store, 'readwrite', { durability: 'strict' });
        tx.objectStore(store).put({ seq, json: text }, key);
      } catch (e) {
        // the localStorage copy still holds it
      }
    },
  };
}
