'use strict';
// The panel opening with many stored uploads, in chromium against browser
// mode: 1,000 records (every sound under every theme, 238, and the rest
// under scopes of no theme) of a short WAV each. Prints the time until the
// panel is up, until the uploads it uses have joined, and the longest task
// that held the page meanwhile.
//   VELMORA_BIN=build/velmora node bench/uploads-open.bench.js
const { startServer, launchBrowser } = require('./lib/browser');
const { toneWav } = require('../tests/e2e/helpers/audio-render');

const RECORDS = Number(process.env.RECORDS || 1000);

async function main() {
  const { proc, base } = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.zblTest && window.zblTest.sound);
    const wav = Array.from(toneWav(0.2, 22050, 3000));
    const valid = await page.evaluate(async ([bytes, count]) => {
      const { SOUND_FILE_IDS } = await import('/games/zbl/audio/sources.js');
      const { THEMES } = await import('/games/zbl/banks/themes.js');
      const scopes = ['*', ...THEMES.map((t) => t.id)];
      const blob = new Blob([new Uint8Array(bytes)], { type: 'audio/wav' });
      const records = [];
      for (let i = 0; records.length < count; i++) {
        const id = SOUND_FILE_IDS[i % SOUND_FILE_IDS.length];
        const k = Math.floor(i / SOUND_FILE_IDS.length);
        const scope = k < scopes.length ? scopes[k] : 'otro' + k;
        records.push({ key: scope + '/' + id, id, scope, name: id + '.wav', size: blob.size, type: 'audio/wav', blob });
      }
      await new Promise((resolve, reject) => {
        const req = indexedDB.open('zbl-sonidos', 1);
        req.onupgradeneeded = () => req.result.createObjectStore('archivos', { keyPath: 'key' });
        req.onsuccess = () => {
          const tx = req.result.transaction('archivos', 'readwrite');
          for (const r of records) tx.objectStore('archivos').put(r);
          tx.oncomplete = () => { req.result.close(); resolve(); };
          tx.onerror = () => reject(tx.error);
        };
      });
      return records.filter((r) => r.scope === '*' || r.scope === 'clasico').length;
    }, [wav, RECORDS]);
    await page.addInitScript(() => {
      window.__longest = 0;
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__longest = Math.max(window.__longest, e.duration);
      }).observe({ type: 'longtask', buffered: true });
    });
    const t0 = Date.now();
    await page.reload();
    await page.waitForFunction(() => window.zblTest && window.zblTest.sound);
    const up = Date.now() - t0;
    await page.waitForFunction((n) => window.zblTest.sound.uploadsList().length >= n, valid, { timeout: 120000 });
    const joined = Date.now() - t0;
    const longest = await page.evaluate(() => window.__longest);
    console.log(`panel with ${RECORDS} stored uploads: up in ${up} ms, the ${valid} of its theme joined in ${joined} ms,` +
      ` longest task ${Math.round(longest)} ms`);
  } finally {
    await browser.close();
    proc.kill('SIGTERM');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
