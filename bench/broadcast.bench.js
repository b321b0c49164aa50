'use strict';
// Broadcast speed, with the real panel and the broadcast in one browser:
//  1. key press in the panel → broadcast repainted: from the panel's keydown
//     to the broadcast's first animation frame after it processed the update,
//     p50 and p95 over 1,000 actions;
//  2. the broadcast's frame times while its counters run.
// Prints figures only. Needs VELMORA_BIN (default build/velmora) and
// CHROMIUM_PATH (default /usr/bin/chromium).
const { startServer, launchBrowser, percentile: pct } = require('./lib/browser');

const ACTIONS = Number(process.env.BENCH_ACTIONS) || 1000;
const COUNTS = 12;

const ms = (v) => v.toFixed(2).padStart(8) + ' ms';

// In the broadcast: after each processed update, note the time of the next
// animation frame; keep a frame log while any counter runs.
function instrumentBroadcast() {
  const bc = window.zblTest.B;
  const rec = (window.__bench = { painted: [], frames: [], counting: false });
  // The stage's update is a module function, not a property to wrap; its
  // last step raises the count of updates, which is watched instead.
  let updates = bc.updates;
  Object.defineProperty(bc, 'updates', {
    configurable: true,
    enumerable: true,
    get: () => updates,
    set(n) {
      updates = n;
      requestAnimationFrame(() => rec.painted.push(performance.timeOrigin + performance.now()));
    },
  });
  let last = 0;
  const loop = (t) => {
    const running = Object.keys(bc.tweens).length > 0;
    if (running && last && rec.counting) rec.frames.push(t - last);
    last = t;
    requestAnimationFrame(loop);
  };
  requestAnimationFrame(loop);
}

function instrumentPanel() {
  const rec = (window.__bench = { keys: [] });
  window.addEventListener('keydown', () => rec.keys.push(performance.timeOrigin + performance.now()), true);
}

async function main() {
  const { proc, base } = await startServer();
  const browser = await launchBrowser(['--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows',
    '--autoplay-policy=no-user-gesture-required']);
  try {
    const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
    const panel = await context.newPage();
    await panel.goto(base + '/games/zbl/control.html');
    await panel.waitForFunction(() => window.zblTest);
    const bc = await context.newPage();
    await bc.goto(base + '/games/zbl/broadcast.html');
    await bc.waitForFunction(() => window.zblTest && window.zblTest.B.updates > 0);
    await bc.evaluate(instrumentBroadcast);
    await panel.evaluate(instrumentPanel);

    const painted = () => bc.evaluate(() => window.__bench.painted.length);
    async function press(key) {
      const n = await painted();
      await panel.keyboard.press(key);
      await bc.waitForFunction((k) => window.__bench.painted.length > k, n, { polling: 'raf' });
    }

    // Into a round: start it, one face-off answer, control to team A.
    for (const key of ['Enter', 'Digit1', 'KeyA']) await press(key);
    await bc.evaluate(() => { window.__bench.painted.length = 0; });
    await panel.evaluate(() => { window.__bench.keys.length = 0; });

    // Reveal and undo (a reset), and the question banner on and off.
    const cycle = ['Digit2', 'Backspace', 'KeyQ', 'Digit3', 'Backspace', 'KeyQ'];
    for (let i = 0; i < ACTIONS; i++) await press(cycle[i % cycle.length]);
    const keys = await panel.evaluate(() => window.__bench.keys);
    const paints = await bc.evaluate(() => window.__bench.painted);
    const lat = keys.slice(0, paints.length).map((k, i) => paints[i] - k);

    // Counts: a reveal counts the pool up (700 ms); an award by hand
    // drains it (1100 ms) while the score counts up (1400 ms).
    await bc.evaluate(() => { window.__bench.counting = true; });
    for (let i = 0; i < COUNTS; i++) {
      await press(i % 2 ? 'Backspace' : 'Digit4');
      await bc.waitForFunction(() => Object.keys(window.zblTest.B.tweens).length === 0, null, { polling: 100 });
    }
    await panel.evaluate(() => window.zblTest.panel.act('awardTo', 'A'));
    await bc.waitForTimeout(100);
    await bc.waitForFunction(() => Object.keys(window.zblTest.B.tweens).length === 0, null, { polling: 100 });
    const frames = await bc.evaluate(() => window.__bench.frames);

    console.log('broadcast: key press in the panel → broadcast repainted (' + lat.length + ' actions)');
    console.log('  p50 ' + ms(pct(lat, 50)) + '   p95 ' + ms(pct(lat, 95)) + '   max ' + ms(Math.max(...lat)));
    console.log('broadcast: frame times during counts (' + frames.length + ' frames)');
    console.log('  p50 ' + ms(pct(frames, 50)) + '   p95 ' + ms(pct(frames, 95)) + '   max ' + ms(Math.max(...frames)));
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
