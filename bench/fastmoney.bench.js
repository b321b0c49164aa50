'use strict';
// The Fast Money capture box in chromium against browser mode, on the
// largest question allowed (8 answers × 11 forms): fmSuggest per keystroke in
// the page (µs), and keystroke → suggestions painted (ms, from the key
// event's time to the end of the next frame), with the matching as it is now
// and as it was before (bench/lib/matching-before.js). Prints p50 and p95.
//   VELMORA_BIN=build/velmora node bench/fastmoney.bench.js
const { startServer, launchBrowser, percentile } = require('./lib/browser');
const { makeBefore } = require('./lib/matching-before');

const WORDS = ['camioneta', 'bicicleta', 'motocicleta', 'automóvil', 'tractor', 'pesero', 'montaña', 'de carga',
  'eléctrica', 'vehículo', 'scooter', 'grúa', 'patineta', 'lancha', 'avión', 'helicóptero'];
const QUESTION = {
  q: 'Algo que se maneja',
  a: Array.from({ length: 8 }, (_, g) => ({
    t: WORDS[g] + ' ' + WORDS[(g + 3) % WORDS.length],
    p: 50 - g * 5,
    v: Array.from({ length: 10 }, (_, k) => WORDS[(g + k) % WORDS.length] + ' ' + WORDS[(g * 7 + k) % WORDS.length]),
  })),
};
const BANK = [{ name: 'Banco de prueba', qs: Array.from({ length: 5 }, () => QUESTION) }];
// what the operator types, a word at a time, cleared between words
const TYPED = ['Los camiones de carga', 'bicicleta de montana', 'helicotpero', 'una patineta electrica', 'motocicleta'];
const ROUNDS = 4;
const KEY_GAP_MS = 40;

async function main() {
  const { proc, base } = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
    const page = await context.newPage();
    await page.addInitScript((bank) => {
      localStorage.setItem('zbl.fmbank', JSON.stringify(bank));
    }, BANK);
    // The capture view takes fmSuggest from the matching module, whose
    // bindings cannot be set from outside: the module comes with its
    // fmSuggest behind a binding of its own, which the page can swap.
    await context.route('**/games/zbl/rules/matching.js', async (route) => {
      const response = await route.fetch();
      const source = await response.text();
      const head = 'export function fmSuggest(';
      if (!source.includes(head)) throw new Error('matching.js: no ' + head);
      await route.fulfill({
        response,
        body: source.replace(head, 'function fmSuggestNow(') + '\nexport { fmSuggestNow };\n' +
          'export let fmSuggest = fmSuggestNow;\nexport function useFmSuggest(fn) { fmSuggest = fn; }\n',
      });
    });
    await page.goto(base + '/games/zbl/control.html');
    await page.bringToFront();
    await page.waitForFunction(() => window.zblTest);
    await page.evaluate(async (src) => {
      // made before the first await: past it the page's policy refuses strings as code
      const makeBefore = new Function('return ' + src)();
      const banks = await import('/games/zbl/banks/banks.js');
      const matching = await import('/games/zbl/rules/matching.js');
      window.__fm = { now: matching.fmSuggestNow, before: makeBefore(banks), use: matching.useFmSuggest };
      const P = window.zblTest.panel;
      P.act('setWaiting', false);
      P.act('fmStart', { set: 0, team: null });
      // keystroke → painted: the key event's time, then the end of the
      // first frame after the suggestions changed
      window.__lat = [];
      window.__dom = [];
      window.__frames = [];
      let frame = 0;
      const count = () => {
        frame += 1;
        requestAnimationFrame(count);
      };
      requestAnimationFrame(count);
      let pending = null;
      addEventListener('keydown', (ev) => { pending = { t0: ev.timeStamp, seen: 0, frame: 0 }; }, true);
      // the box's change reaches the view after this one
      addEventListener('input', () => {
        if (!pending) return;
        pending.seen = performance.now();
        pending.frame = frame;
      }, true);
      new MutationObserver(() => {
        if (pending === null) return;
        const { t0, seen, frame: at } = pending;
        pending = null;
        window.__dom.push(performance.now() - seen);
        requestAnimationFrame(() => {
          // frames begun between the change of the box and the one that draws the list
          window.__frames.push(frame - at);
          const ch = new MessageChannel();
          ch.port1.onmessage = () => window.__lat.push(performance.now() - t0);
          ch.port2.postMessage(0);
        });
      }).observe(document.getElementById('fmSugg'), { childList: true, subtree: true });
    }, makeBefore.toString());

    // fmSuggest alone, in the page, per keystroke of the typed words
    const perCall = await page.evaluate((typed) => {
      const q = window.zblTest.panel.state().fm.qs[0];
      const inputs = [];
      for (const t of typed) for (let n = 1; n <= t.length; n++) inputs.push(t.slice(0, n));
      const time = (fn, rounds) => {
        for (let k = 0; k < 50; k++) for (const s of inputs) fn(q, s, 6);
        const t0 = performance.now();
        for (let k = 0; k < rounds; k++) for (const s of inputs) fn(q, s, 6);
        return ((performance.now() - t0) * 1000) / (rounds * inputs.length);
      };
      return { before: time(window.__fm.before, 200), now: time(window.__fm.now, 1000) };
    }, TYPED);

    async function typeAll(which) {
      await page.evaluate((w) => {
        window.__fm.use(w === 'before' ? window.__fm.before : window.__fm.now);
        window.__lat = [];
        window.__dom = [];
        window.__frames = [];
      }, which);
      await page.focus('#fmInput');
      for (let r = 0; r < ROUNDS; r++) {
        for (const word of TYPED) {
          for (const ch of word) {
            await page.keyboard.type(ch);
            await page.waitForTimeout(KEY_GAP_MS);
          }
          await page.keyboard.press('Escape');
          await page.waitForTimeout(KEY_GAP_MS);
        }
      }
      await page.waitForTimeout(100);
      return page.evaluate(() => ({ lat: window.__lat.slice(), dom: window.__dom.slice(), frames: window.__frames.slice() }));
    }

    const fmt = (v) => v.toFixed(2);
    console.log('fmSuggest in chromium (8 answers × 11 forms): before ' + fmt(perCall.before) + ' µs, now ' +
      fmt(perCall.now) + ' µs per keystroke (' + (perCall.before / perCall.now).toFixed(1) + '×)');
    for (const which of ['before', 'now']) {
      const { lat, dom, frames } = await typeAll(which);
      const next = frames.filter((f) => f <= 1).length;
      console.log(which.padEnd(7) + 'box changed → list built p50 ' + fmt(percentile(dom, 50) * 1000) + ' µs, p95 ' +
        fmt(percentile(dom, 95) * 1000) + ' µs; key event → painted p50 ' + fmt(percentile(lat, 50)) + ' ms, p95 ' + fmt(percentile(lat, 95)) +
        ' ms, max ' + fmt(Math.max(...lat)) + ' ms; list drawn on the frame after the change for ' + next + ' of ' + frames.length + ' keys');
    }
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
