'use strict';
// Start-up time of the panel and the broadcast pages: from the navigation's
// start to DOMContentLoaded (every module evaluated, or every classic script
// run), to the page started (its parts wired and drawn; a probe injected
// into a native window sees it no earlier than WebKit injects the probe) and
// to the first contentful paint (the pages stay undrawn until their modules
// have started; before, the page's still-empty markup was painted first). In headless chromium
// (browser mode) and, under a display, in the native windows. With
// VELMORA_BIN_BEFORE another build is measured beside this one, runs
// alternating, so both see the same machine.
//   LOADS=20          loads per page and build in chromium
//   NATIVE_RUNS=5     launcher runs per build (0: no native part; needs DISPLAY)
const { startServer, launchBrowser, percentile } = require('./lib/browser');
const { runProbed } = require('./lib/launcher');

const LOADS = Number(process.env.LOADS || 20);
const NATIVE_RUNS = Number(process.env.NATIVE_RUNS === undefined ? 5 : process.env.NATIVE_RUNS);
const PAGES = ['games/zbl/control.html', 'games/zbl/broadcast.html'];
const BIN = process.env.VELMORA_BIN || require('node:path').join(__dirname, '..', 'build', 'velmora');

// In the page: the figures, once the first contentful paint is known and
// the page has started. Builds before the pages were modules published their
// parts on a global ZB instead of the test handle.
function watchStart() {
  const up = () => !!(window.zblTest || (window.ZB && (window.ZB.Panel || (window.ZB.bc && window.ZB.bc.link))));
  const poll = () => {
    if (up()) window.__startedAt = performance.now();
    else setTimeout(poll, 2);
  };
  poll();
}

function timings() {
  return new Promise((resolve) => {
    const done = (fcp) => {
      const nav = performance.getEntriesByType('navigation')[0];
      const t = performance.timing;
      const dcl = nav ? nav.domContentLoadedEventEnd : t.domContentLoadedEventEnd - t.navigationStart;
      const wait = () => (window.__startedAt === undefined ? setTimeout(wait, 10)
        : resolve({ dcl, started: window.__startedAt, fcp }));
      wait();
    };
    const seen = performance.getEntriesByName('first-contentful-paint')[0];
    if (seen) return done(seen.startTime);
    new PerformanceObserver((list, obs) => {
      const e = list.getEntriesByName('first-contentful-paint')[0];
      if (e) {
        obs.disconnect();
        done(e.startTime);
      }
    }).observe({ type: 'paint', buffered: true });
    setTimeout(() => done(NaN), 5000);
  });
}

async function chromiumLoad(browser, base, page) {
  const ctx = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const tab = await ctx.newPage();
  await tab.addInitScript(watchStart);
  await tab.goto(base + '/' + page);
  const t = await tab.evaluate(timings);
  await ctx.close();
  return t;
}

// One launcher run: the library opens the game, the panel the broadcast;
// each page reports its figures.
const NATIVE_PROBE = `(function () {
  const bridge = window.velmora;
  const page = location.pathname.replace(/^\\//, '');
  const say = (text) => bridge.invoke('test_log', { line: 'load ' + text });
  if (page === 'index.html') setTimeout(() => bridge.invoke('open_game', { id: 'zbl' }), 1500);
  if (page === 'games/zbl/control.html') setTimeout(() => bridge.invoke('open_broadcast', { id: 'zbl' }), 1500);
  if (page !== 'games/zbl/control.html' && page !== 'games/zbl/broadcast.html') return;
  (${watchStart.toString()})();
  (${timings.toString()})().then((t) => {
    say(page + ' ' + JSON.stringify(t));
    if (page === 'games/zbl/broadcast.html') setTimeout(() => say('done'), 200);
  });
})();`;

async function nativeRun(bin) {
  const got = {};
  await runProbed({
    command: bin, source: NATIVE_PROBE, tag: 'load', timeoutMs: 60000,
    onLine: (text) => {
      const m = /^(\S+) (\{.*\})$/.exec(text);
      if (m) got[m[1]] = JSON.parse(m[2]);
    },
  });
  return got;
}

const fmt = (list) => 'p50 ' + percentile(list, 50).toFixed(1) + ' · p95 ' + percentile(list, 95).toFixed(1) + ' ms';

function report(title, builds, got) {
  for (const page of PAGES) {
    console.log(title + ' ' + page);
    builds.forEach((b, k) => {
      const g = got[k][page];
      console.log('  ' + b.name.padEnd(11) + ' → DOMContentLoaded ' + fmt(g.dcl) + '   → started ' + fmt(g.started) +
        '   → first contentful paint ' + fmt(g.fcp));
    });
    if (builds.length === 2) {
      const ratio = (key) => (percentile(got[1][page][key], 50) / percentile(got[0][page][key], 50)).toFixed(3);
      console.log('  p50 this build / before: DOMContentLoaded ' + ratio('dcl') + ', started ' + ratio('started') +
        ', first contentful paint ' + ratio('fcp'));
    }
  }
}

const FIGURES = ['dcl', 'started', 'fcp'];
const empty = () => Object.fromEntries(PAGES.map((p) => [p, { dcl: [], started: [], fcp: [] }]));

async function main() {
  const builds = [{ name: 'this build', bin: BIN }];
  if (process.env.VELMORA_BIN_BEFORE) builds.unshift({ name: 'before', bin: process.env.VELMORA_BIN_BEFORE });

  for (const b of builds) b.server = await startServer(b.bin);
  const browser = await launchBrowser();
  const got = builds.map(empty);
  try {
    // one unmeasured load each, so that no build pays for a cold start alone
    for (const b of builds) for (const page of PAGES) await chromiumLoad(browser, b.server.base, page);
    for (let i = 0; i < LOADS; i++) {
      for (const page of PAGES) {
        for (const [k, b] of builds.entries()) {
          const t = await chromiumLoad(browser, b.server.base, page);
          for (const f of FIGURES) got[k][page][f].push(t[f]);
        }
      }
    }
  } finally {
    await browser.close();
    for (const b of builds) b.server.proc.kill();
  }
  report('chromium (' + LOADS + ' loads)', builds, got);

  if (!NATIVE_RUNS || !process.env.DISPLAY) {
    if (NATIVE_RUNS) console.log('native windows: no display (run under scripts/xvfb-run.sh)');
    return;
  }
  const native = builds.map(empty);
  for (let i = 0; i < NATIVE_RUNS; i++) {
    for (const [k, b] of builds.entries()) {
      const run = await nativeRun(b.bin);
      for (const page of PAGES) for (const f of FIGURES) native[k][page][f].push(run[page][f]);
    }
  }
  report('native windows (' + NATIVE_RUNS + ' runs)', builds, native);
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
