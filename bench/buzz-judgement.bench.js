'use strict';
// How well the host judges who pressed first when the phones' networks differ
// and jitter: two phones in Chromium behind delaying proxies on loopback (one
// 10 ms away, one 200 ms, each way, plus a random jitter per chunk), pressing
// at known moments a few tens of milliseconds apart. Prints, per jitter, how
// often the judged order is the pressed order, how far the judged gap is from
// the pressed gap, and how often the order of arrival alone would have been
// right.
//   node bench/buzz-judgement.bench.js        (TRIALS=40 per jitter)
const { chromium } = require('@playwright/test');
const { startHost, delayProxy, phone, pressAt, freePort } = require('../tests/e2e/helpers/mandos-rig');
const { percentile } = require('./lib/browser');

const TRIALS = Number(process.env.TRIALS || 40);
const JITTERS = [0, 30, 80];
const BASE = { A: 10, B: 200 };

async function main() {
  const host = await startHost();
  const port = await freePort();
  const { code } = await host.call('mandos_start', { port });
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium', args: ['--disable-gpu'] });
  console.log(`judgement of the first press, ${TRIALS} trials per row; phone A ${BASE.A} ms away, B ${BASE.B} ms (each way)`);
  console.log('jitter ms | judged order right | |gap error| p50 / p95 / max ms | arrival order right');
  try {
    for (const jitter of JITTERS) {
      const logs = { A: [], B: [] };
      const proxies = {};
      const phones = {};
      for (const [team, address] of [['A', '127.0.0.4'], ['B', '127.0.0.5']]) {
        proxies[team] = await delayProxy({ address, port, delay: () => BASE[team] + Math.random() * jitter, log: logs[team] });
        phones[team] = await phone(browser, `http://${address}:${port}/#${code}`);
        await phones[team].page.locator(`button.team[data-team="${team}"]`).click();
        await phones[team].page.waitForFunction(() => window.zblPhone.link.clock.count >= 8, null, { timeout: 20000 });
      }
      let right = 0;
      let arrivalRight = 0;
      const errors = [];
      for (let i = 0; i < TRIALS; i++) {
        await host.call('mandos_reset');
        await host.events(100);
        await Promise.all(['A', 'B'].map((t) => phones[t].page.waitForFunction(() => window.zblPhone.me.state === 'open', null, { timeout: 10000 })
          .catch(async () => { throw new Error(t + ' never open: ' + JSON.stringify(await phones[t].page.evaluate(() => ({ me: window.zblPhone.me, view: document.getElementById('app').dataset.view })))); })));
        // B − A, never closer than 5 ms
        const gap = (Math.random() < 0.5 ? -1 : 1) * (5 + Math.round(Math.random() * 45));
        const at = Date.now() + 200;
        const when = { A: at, B: at + gap };
        await Promise.all(['A', 'B'].map((t) => pressAt(phones[t].page, when[t])));
        const judged = await host.waitEvent((e) => e.type === 'judged');
        const truth = gap > 0 ? 'A' : 'B';
        if (judged.first === truth) right++;
        if (judged.gap !== null) errors.push(Math.abs((judged.first === 'A' ? judged.gap : -judged.gap) - gap));
        const arrival = (t) => (logs[t].find((c) => c.got >= when[t] - 2) || { sent: Infinity }).sent;
        if ((arrival('A') < arrival('B') ? 'A' : 'B') === truth) arrivalRight++;
      }
      const f = (x) => x.toFixed(1);
      console.log(`${String(jitter).padStart(9)} | ${String(right).padStart(3)} of ${TRIALS} | ${f(percentile(errors, 50))} / ${f(percentile(errors, 95))} / ${f(Math.max(...errors))} | ${arrivalRight} of ${TRIALS}`);
      for (const t of ['A', 'B']) { await phones[t].context.close(); await proxies[t].close(); }
    }
  } finally {
    await browser.close();
    await host.stop();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
