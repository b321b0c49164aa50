'use strict';
// Start-up time of the panel and the broadcast pages in headless chromium,
// from the navigation's start to the first frame drawn with the page started
// (its handle up: the panel wired and drawn, the broadcast's stage set), and
// to the first contentful paint. With VELMORA_BIN_BEFORE, another build is
// measured beside this one, loads alternating, so both see the same machine.
//   LOADS=20  loads per page and build
const { startServer, launchBrowser, percentile } = require('./lib/browser');

const LOADS = Number(process.env.LOADS || 20);
const PAGES = ['games/zbl/control.html', 'games/zbl/broadcast.html'];

// Runs in the page from its first script on: the first animation frame at
// which the page has started. Builds before the pages were modules published
// their parts on the global ZB instead of the test handle.
function watchStart() {
  const started = () => !!(window.zblTest || (window.ZB && (window.ZB.Panel || (window.ZB.bc && window.ZB.bc.link))));
  const frame = () => {
    if (started()) window.__startedAt = performance.now();
    else requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function loadOnce(browser, base, page) {
  const ctx = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const tab = await ctx.newPage();
  await tab.addInitScript(watchStart);
  await tab.goto(base + '/' + page);
  await tab.waitForFunction(() => window.__startedAt !== undefined, null, { timeout: 15000 });
  const t = await tab.evaluate(() => {
    const fcp = performance.getEntriesByName('first-contentful-paint')[0];
    return { started: window.__startedAt, fcp: fcp ? fcp.startTime : NaN };
  });
  await ctx.close();
  return t;
}

const fmt = (list) => 'p50 ' + percentile(list, 50).toFixed(1) + ' · p95 ' + percentile(list, 95).toFixed(1) + ' ms';

async function main() {
  const builds = [{ name: 'this build', bin: undefined }];
  if (process.env.VELMORA_BIN_BEFORE) builds.unshift({ name: 'before', bin: process.env.VELMORA_BIN_BEFORE });
  for (const b of builds) b.server = await startServer(b.bin);
  const browser = await launchBrowser();
  try {
    for (const page of PAGES) {
      const got = builds.map(() => ({ started: [], fcp: [] }));
      // one unmeasured load each, so that no build pays for a cold start alone
      for (const b of builds) await loadOnce(browser, b.server.base, page);
      for (let i = 0; i < LOADS; i++) {
        for (const [k, b] of builds.entries()) {
          const t = await loadOnce(browser, b.server.base, page);
          got[k].started.push(t.started);
          got[k].fcp.push(t.fcp);
        }
      }
      console.log(page + ' (' + LOADS + ' loads)');
      builds.forEach((b, k) => {
        console.log('  ' + b.name.padEnd(11) + ' navigation → started, first frame: ' + fmt(got[k].started) +
          '   → first contentful paint: ' + fmt(got[k].fcp));
      });
      if (builds.length === 2) {
        const ratio = percentile(got[1].started, 50) / percentile(got[0].started, 50);
        console.log('  started p50, this build / before: ' + ratio.toFixed(3));
      }
    }
  } finally {
    await browser.close();
    for (const b of builds) b.server.proc.kill();
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
