'use strict';
// The panel's commit (save + send + redraw) over 1,000 operator actions, in
// chromium against browser mode. Prints p50 and p95 in milliseconds.
//   VELMORA_BIN=build/velmora node bench/panel.bench.js
const { startServer, launchBrowser, percentile } = require('./lib/browser');

const ACTIONS = 1000;

async function main() {
  const { proc, base: url } = await startServer();
  const browser = await launchBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 1400, height: 1000 } });
    const page = await context.newPage();
    // a second page holds the broadcast's end, so that messages really travel
    const peer = await context.newPage();
    await peer.goto(url + '/games/zbl/broadcast/link.js');
    await peer.evaluate(async () => {
      const { createLink } = await import('/games/zbl/broadcast/link.js');
      window.__n = 0;
      createLink('broadcast', () => { window.__n += 1; });
    });
    await page.goto(url + '/games/zbl/control.html');
    await page.bringToFront();
    await page.waitForFunction(() => window.zblTest);
    const times = await page.evaluate((n) => {
      const P = window.zblTest.panel;
      const out = [];
      P.mainAction();
      P.act('reveal', 1);
      P.act('play', 'A');
      // a mix that changes the state every time: the question, the waiting
      // screen, names; all of it ends in a full commit
      const steps = [
        () => P.act('toggleQuestion'),
        () => P.act('setWaiting', !P.state().waiting),
        (i) => P.act('setName', { team: i % 2 ? 'A' : 'B', name: 'Equipo ' + i }),
        () => P.act('strike0'),
      ];
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        steps[i % steps.length](i);
        out.push(performance.now() - t0);
      }
      return out;
    }, ACTIONS);
    await page.waitForTimeout(300);
    const received = await peer.evaluate(() => window.__n);
    console.log(`panel commit over ${ACTIONS} actions: p50 ${percentile(times, 50).toFixed(3)} ms, p95 ${percentile(times, 95).toFixed(3)} ms` +
      ` (max ${Math.max(...times).toFixed(3)} ms; broadcast received ${received})`);
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
