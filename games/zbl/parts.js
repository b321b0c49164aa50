// Optional parts of a page (sound, theme ornaments, dialogs, personalization):
// one that fails to load or to start is named in the page's log, and the
// rest of the page runs without it.

// Resolves with the module `load()` brings, or null when it failed.
export async function loadPart(path, load) {
  try {
    return await load();
  } catch (err) {
    console.error('No se pudo cargar ' + path + ':', err);
    return null;
  }
}

// Runs a part's start-up; false (and the part named in the log) when it threw.
export function startPart(name, start) {
  try {
    start();
    return true;
  } catch (err) {
    console.error('No se pudo iniciar ' + name + ':', err);
    return false;
  }
}
