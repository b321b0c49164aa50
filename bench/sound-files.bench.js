'use strict';
// Recorded sounds in chromium against browser mode: how long the panel's
// look through the common sound folder takes from opening the page (34 names
// with up to four extensions each, one of them present), and how long an
// upload of 20 MB takes to load and store. Prints milliseconds.
//   VELMORA_BIN=build/velmora node bench/sound-files.bench.js
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, launchBrowser, percentile } = require('./lib/browser');
const { toneWav } = require('../tests/e2e/helpers/audio-render');

const RUNS = 5;

async function main() {
  // a data folder of our own, with one file in its sound folder
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-bench-snd-'));
  const folder = path.join(data, 'com.velmora.launcher', 'sonidos');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'strike.wav'), toneWav(0.5, 22050, 4000)); // half a second of a quiet tone
  process.env.XDG_DATA_HOME = data;
  const { proc, base } = await startServer();
  const browser = await launchBrowser();
  try {
    const probe = [];
    for (let r = 0; r < RUNS; r++) {
      const context = await browser.newContext();
      const page = await context.newPage();
      let answered = 0;
      page.on('response', (res) => { if (res.url().includes('/sonidos/')) answered += 1; });
      const t0 = Date.now();
      await page.goto(base + '/games/zbl/control.html');
      await page.waitForFunction(() => window.zblTest && window.zblTest.sound && window.zblTest.sound.replaced().length === 1);
      // strike.wav is the second name of its four; every other id tries all four
      const limit = Date.now() + 20000;
      while (answered < 34 * 4 - 2 && Date.now() < limit) await page.waitForTimeout(5);
      if (answered < 34 * 4 - 2) console.log("answered", answered);
      probe.push(Date.now() - t0);
      await context.close();
    }
    console.log(`common sound folder looked through at panel opening (${34 * 4 - 2} requests, strike.wav found):` +
      ` p50 ${percentile(probe, 50)} ms, max ${Math.max(...probe)} ms over ${RUNS} openings`);

    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.zblTest && window.zblTest.sound);
    const times = await page.evaluate(async (runs) => {
      const bytes = new Uint8Array(20971520);
      const v = new DataView(bytes.buffer);
      const text = (at, s) => [...s].forEach((c, i) => v.setUint8(at + i, c.charCodeAt(0)));
      text(0, 'RIFF');
      v.setUint32(4, bytes.length - 8, true);
      text(8, 'WAVEfmt ');
      v.setUint32(16, 16, true);
      v.setUint16(20, 1, true);
      v.setUint16(22, 2, true);
      v.setUint32(24, 44100, true);
      v.setUint32(28, 44100 * 4, true);
      v.setUint16(32, 4, true);
      v.setUint16(34, 16, true);
      text(36, 'data');
      v.setUint32(40, bytes.length - 44, true);
      const out = [];
      for (let i = 0; i < runs; i++) {
        const f = new File([bytes], 'grande-' + i + '.wav', { type: 'audio/wav' });
        const t = performance.now();
        await window.zblTest.sound.upload('musica-espera', '*', f);
        out.push(performance.now() - t);
      }
      await window.zblTest.sound.removeUpload('musica-espera', '*');
      return out;
    }, RUNS);
    console.log(`upload of 20 MB (load in a media element + IndexedDB write): p50 ${percentile(times, 50).toFixed(0)} ms,` +
      ` max ${Math.max(...times).toFixed(0)} ms over ${RUNS}`);
  } finally {
    await browser.close();
    proc.kill();
    fs.rmSync(data, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
