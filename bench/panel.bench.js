'use strict';
// The panel's commit (save + send + redraw) over 1,000 operator actions, in
// chromium against browser mode, alone and with the style and layout it
// causes (forced at once after each action, as the next frame would). Each
// action's redraw, queued as a microtask, runs inside its time, as after a
// key press (back to back in one task, they would share one redraw at the
// end). Prints p50 and p95 in milliseconds.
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
    const times = await page.evaluate(async (n) => {
      const P = window.zblTest.panel;
      const out = { commit: [], layout: [], both: [] };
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
      // style and layout of the page as it stands first
      void document.documentElement.offsetHeight;
      for (let i = 0; i < n; i++) {
        const t0 = performance.now();
        steps[i % steps.length](i);
        // the redraw the commit queued runs before this continuation
        await null;
        const t1 = performance.now();
        void document.documentElement.offsetHeight;
        const t2 = performance.now();
        out.commit.push(t1 - t0);
        out.layout.push(t2 - t1);
        out.both.push(t2 - t0);
      }
      return out;
    }, ACTIONS);
    await page.waitForTimeout(300);
    const received = await peer.evaluate(() => window.__n);
    const fig = (list) => `p50 ${percentile(list, 50).toFixed(3)} ms, p95 ${percentile(list, 95).toFixed(3)} ms (max ${Math.max(...list).toFixed(3)} ms)`;
    console.log(`panel commit over ${ACTIONS} actions (broadcast received ${received}):`);
    console.log('  commit alone          ' + fig(times.commit));
    console.log('  its style and layout  ' + fig(times.layout));
    console.log('  commit with layout    ' + fig(times.both));
  } finally {
    await browser.close();
    proc.kill('SIGINT');
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
