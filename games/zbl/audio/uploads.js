// The operator's uploaded sounds on this PC: IndexedDB "zbl-sonidos",
// store "archivos", one record { key, id, scope, name, size, type, blob }
// per scope and cue. Every operation opens the database, runs one
// transaction and closes it, so that no connection is held.
//
// soundUploadStore(idb) → { all(), put(record), remove(key) }, each a
// promise that rejects with an Error carrying the operator's message.
const DB = 'zbl-sonidos';
const VERSION = 1;
const STORE = 'archivos';
const NO_DB = 'Este navegador no permite guardar archivos';
const NO_OPEN = 'No se pudo abrir el almacén de sonidos';
const FAILED = 'Error al guardar';

export function soundUploadStore(idb) {
  const factory = idb === undefined ? globalThis.indexedDB : idb;

  function open() {
    return new Promise((resolve, reject) => {
      if (!factory || typeof factory.open !== 'function') {
        reject(new Error(NO_DB));
        return;
      }
      let req;
      try {
        req = factory.open(DB, VERSION);
      } catch (e) {
        reject(new Error(NO_OPEN));
        return;
      }
      req.onupgradeneeded = () => {
        const db = req.result;
        if (!db.objectStoreNames.contains(STORE)) db.createObjectStore(STORE, { keyPath: 'key' });
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(new Error(NO_OPEN));
      req.onblocked = () => reject(new Error(NO_OPEN));
    });
  }

  // One transaction; `work` makes its requests and may return a getter of
  // the result, read once the transaction has completed.
  async function run(mode, work) {
    const db = await open();
    return new Promise((resolve, reject) => {
      let result;
      let tx;
      const done = (fn) => {
        try { db.close(); } catch (e) { /* already closed */ }
        fn();
      };
      try {
        tx = db.transaction(STORE, mode);
        result = work(tx.objectStore(STORE));
      } catch (e) {
        done(() => reject(new Error(FAILED)));
        return;
      }
      tx.oncomplete = () => done(() => resolve(typeof result === 'function' ? result() : undefined));
      // a failed request (a full disk among them) aborts the whole
      // transaction, so nothing of it is kept
      tx.onabort = () => done(() => reject(new Error(FAILED)));
    });
  }

  return Object.freeze({
    all: () => run('readonly', (s) => {
      const req = s.getAll();
      return () => (Array.isArray(req.result) ? req.result : []);
    }),
    put: (record) => run('readwrite', (s) => { s.put(record); }),
    remove: (key) => run('readwrite', (s) => { s.delete(key); }),
  });
}
