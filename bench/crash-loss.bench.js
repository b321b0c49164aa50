'use strict';
// How much play a dead browser loses: the panel runs a steady stream of
// actions, the whole browser is killed (SIGKILL) at a random moment, and a new
// browser on the same profile opens the panel again. Prints, over the trials,
// the actions lost by the localStorage copy alone and by what the panel now
// restores (the newer of localStorage and IndexedDB).
//   VELMORA_BIN=build/velmora node bench/crash-loss.bench.js [trials]
const { chromium } = require('@playwright/test');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startServer, percentile } = require('./lib/browser');

const TRIALS = Number(process.argv[2]) || 30;
const PACE_MS = 100;
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';

const open = (dir) => chromium.launchPersistentContext(dir, {
  executablePath: CHROMIUM, headless: true, args: ['--disable-gpu', '--no-first-run'],
});

function killBrowser(dir) {
  try {
    execFileSync('pkill', ['-KILL', '-f', '--', '--user-data-dir=' + dir]);
  } catch (e) {
    // nothing left to kill
  }
}

// The action number a saved text carries (team A's name is "n<number>").
const numberIn = (json) => {
  try {
    const m = /^n(\d+)$/.exec(JSON.parse(json).teams.A.name);
    return m ? Number(m[1]) : 0;
  } catch (e) {
    return 0;
  }
};

async function trial(base, rng) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'velmora-crash-'));
  try {
    let ctx = await open(dir);
    let page = ctx.pages()[0] || (await ctx.newPage());
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.zblTest);
    // the page counts its own actions, so the count survives the kill
    await page.evaluate((pace) => {
      window.__n = 0;
      setInterval(() => {
        window.__n += 1;
        window.zblTest.panel.act('setName', { team: 'A', name: 'n' + window.__n });
        document.title = String(window.__n);
      }, pace);
    }, PACE_MS);
    await page.waitForTimeout(1000 + rng() * 15000);
    const done = await page.evaluate(() => window.__n);
    killBrowser(dir);
    await ctx.close().catch(() => {});

    ctx = await open(dir);
    page = ctx.pages()[0] || (await ctx.newPage());
    await page.goto(base + '/games/zbl/control.html');
    await page.waitForFunction(() => window.zblTest);
    const local = numberIn(await page.evaluate(() => localStorage.getItem('zbl.state')));
    const restored = numberIn(await page.evaluate(() => JSON.stringify(window.zblTest.panel.state())));
    await ctx.close();
    // an action may have run between the count and the kill: never negative
    return { done, lostLocal: Math.max(0, done - local), lostRestored: Math.max(0, done - restored) };
  } finally {
    killBrowser(dir);
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const { proc, base } = await startServer();
  let seed = 12345;
  const rng = () => ((seed = (seed * 1103515245 + 12345) % 2 ** 31) / 2 ** 31);
  const local = [];
  const restored = [];
  try {
    for (let i = 0; i < TRIALS; i++) {
      const r = await trial(base, rng);
      local.push(r.lostLocal);
      restored.push(r.lostRestored);
    }
  } finally {
    proc.kill('SIGINT');
  }
  const line = (label, list) => `${label}: lost actions p50 ${percentile(list, 50)}, p95 ${percentile(list, 95)}, max ${Math.max(...list)}` +
    ` (${(percentile(list, 50) * PACE_MS / 1000).toFixed(1)} s / ${(Math.max(...list) * PACE_MS / 1000).toFixed(1)} s of play)`;
  console.log(`browser killed at random moments, ${TRIALS} trials, one action every ${PACE_MS} ms`);
  console.log(line('localStorage alone   ', local));
  console.log(line('restored by the panel', restored));
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
