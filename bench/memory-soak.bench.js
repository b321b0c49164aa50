'use strict';
// Memory over a long show: the launcher with the library, the panel and the
// full-screen broadcast under a virtual display; after one round, random
// panel actions (reveals, strikes, undos, the question, the waiting screen,
// awards, themes, CORTAR EFECTOS, now and then the final screen with its
// confetti; music on).
// Prints the PSS of the whole tree and of each process every 1,000 actions.
// Prints figures only.
//
//   SOAK_ACTIONS=20000   how many actions
//   SOAK_EVERY=1000      actions between two figures
//   SOAK_PACE=40         ms between two actions (more is closer to a real show)
//   SOAK_OFF='#stage { display: none }'  CSS added to the broadcast
//   SOAK_ONLY=KeyQ,Digit2,Backspace      only these actions, in turn
//   SOAK_PANEL_JS='…'                    code run in the panel first
// Needs VELMORA_BIN (default build/velmora).
const M = require('./lib/memory');

if (M.needDisplay(__filename)) return;

const ACTIONS = Number(process.env.SOAK_ACTIONS) || 20000;
const EVERY = Number(process.env.SOAK_EVERY) || 1000;
const PACE = Number(process.env.SOAK_PACE) || 40;
const HOLD = 4000;

async function main() {
  const t0 = Date.now();
  const rows = [];
  console.log('memory over ' + ACTIONS + ' random actions, ' + PACE + ' ms apart; PSS in MiB');
  console.log('actions  minutes  total  (processes)  host  network  web processes in the order made, the broadcast\'s elements and animations');
  await M.runLauncher(M.BIN, { mode: 'game', soak: ACTIONS, every: EVERY, pace: PACE, hold: HOLD, off: process.env.SOAK_OFF || '',
    only: (process.env.SOAK_ONLY || '').split(',').filter(Boolean), panelJs: process.env.SOAK_PANEL_JS || '' }, async (phase, pid) => {
    if (phase === 'library' || phase === 'waiting') return;
    await M.sleep(HOLD * 0.6);
    const procs = M.label(M.snapshot(pid), []);
    const t = M.total(procs);
    const of = (re) => procs.filter((p) => re.test(p.role)).map((p) => M.mib(p.pss));
    const n = phase === 'round' ? 0 : Number(phase.split(' ')[1]);
    rows.push({ n, pss: t.pss });
    console.log(String(n).padStart(7) + '  ' + ((Date.now() - t0) / 60000).toFixed(1).padStart(7) + '  ' + M.mib(t.pss).padStart(5) +
      '  (' + t.n + ')' + '          ' + of(/^host/).join(' ').padStart(4) + '  ' + of(/^network/).join(' ').padStart(7) + '  ' +
      of(/^web/).join(' ') + (phase.includes('dom=') ? '   broadcast ' + phase.split(' ').slice(2).join(' ') : ''));
  }, Math.max(3600000, ACTIONS * (PACE + 60) * 2));
  if (rows.length > 2) {
    const half = rows.slice(Math.floor(rows.length / 2));
    const first = half[0];
    const last = rows[rows.length - 1];
    const perK = ((last.pss - first.pss) / 1024 / ((last.n - first.n) / 1000)).toFixed(1);
    console.log('second half: ' + M.mib(first.pss) + ' → ' + M.mib(last.pss) + ' MiB (' + perK + ' MiB per 1,000 actions); peak ' +
      M.mib(Math.max(...rows.map((r) => r.pss))) + ' MiB');
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
