'use strict';
// Memory over a long show: the launcher with the library, the panel and the
// full-screen broadcast under a virtual display; after one round, random
// panel actions (reveals, strikes, undos, the question, the waiting screen,
// awards, themes, CORTAR EFECTOS, now and then the final screen with its
// confetti; music on).
// Prints the PSS of the whole tree and of each process every 1,000 actions;
// the second half's slope (MiB per 1,000 actions, fitted to its figures);
// then a minute of quiet: what play left held at its end and what of it is
// given back 15, 30 and 60 s later (against the figure before the soak).
// Prints figures only.
//
//   SOAK_ACTIONS=20000   how many actions
//   SOAK_EVERY=1000      actions between two figures
//   SOAK_PACE=40         ms between two actions: a number, 'stress' (40) or
//                        'show' (1500, an operator's pace: every effect
//                        plays out)
//   SOAK_OFF='#stage { display: none }'  CSS added to the broadcast
//   SOAK_ONLY=KeyQ,Digit2,Backspace      only these actions, in turn
//   SOAK_SEED=7          the same random actions for the same seed (two
//                        builds, one show)
//   SOAK_PANEL_JS='…'                    code run in the panel first
// Needs VELMORA_BIN (default build/velmora).
const M = require('./lib/memory');

if (M.needDisplay(__filename)) return;

const ACTIONS = Number(process.env.SOAK_ACTIONS) || 20000;
const EVERY = Number(process.env.SOAK_EVERY) || 1000;
const PACES = { stress: 40, show: 1500 };
const PACE = PACES[process.env.SOAK_PACE] || Number(process.env.SOAK_PACE) || PACES.stress;
const HOLD = 4000;
const QUIET = [0, 15, 30, 60];

// Least-squares slope of pss (KiB) over n (actions), in MiB per 1,000 actions.
function slope(rows) {
  const mean = (f) => rows.reduce((t, r) => t + f(r), 0) / rows.length;
  const mn = mean((r) => r.n);
  const mp = mean((r) => r.pss);
  const sxy = rows.reduce((t, r) => t + (r.n - mn) * (r.pss - mp), 0);
  const sxx = rows.reduce((t, r) => t + (r.n - mn) ** 2, 0);
  return sxx > 0 ? (sxy / sxx) * 1000 / 1024 : NaN;
}

async function main() {
  const t0 = Date.now();
  const rows = [];
  const quiet = [];
  console.log('memory over ' + ACTIONS + ' random actions, ' + PACE + ' ms apart; PSS in MiB');
  console.log('actions  minutes  total  (processes)  host  network  web processes in the order made, the broadcast\'s elements and animations');
  await M.runLauncher(M.BIN, { mode: 'game', soak: ACTIONS, every: EVERY, pace: PACE, hold: HOLD, quiet: QUIET, seed: Number(process.env.SOAK_SEED) || 0, off: process.env.SOAK_OFF || '',
    only: (process.env.SOAK_ONLY || '').split(',').filter(Boolean), panelJs: process.env.SOAK_PANEL_JS || '' }, async (phase, pid) => {
    if (phase === 'library' || phase === 'waiting') return;
    await M.sleep(HOLD * 0.6);
    const procs = M.label(M.snapshot(pid), ['library', 'panel', 'broadcast']);
    const t = M.total(procs);
    const of = (re) => procs.filter((p) => re.test(p.role)).map((p) => M.mib(p.pss));
    const words = phase.split(' ');
    const quietFor = words[0] === 'quiet' ? Number(words[1]) : null;
    const n = phase === 'round' ? 0 : Number(words[1]);
    const web = procs.filter((p) => /^web/.test(p.role)).map((p) => p.pss);
    if (quietFor === null) rows.push({ n, pss: t.pss, web });
    else quiet.push({ s: quietFor, pss: t.pss, web });
    const label = quietFor === null ? String(n).padStart(7) : ('quiet ' + quietFor + ' s').padStart(7);
    console.log(label + '  ' + ((Date.now() - t0) / 60000).toFixed(1).padStart(7) + '  ' + M.mib(t.pss).padStart(5) +
      '  (' + t.n + ')' + '          ' + of(/^host/).join(' ').padStart(4) + '  ' + of(/^network/).join(' ').padStart(7) + '  ' +
      of(/^web/).join(' ') + (phase.includes('dom=') ? '   broadcast ' + words.slice(2).join(' ') : ''));
  }, Math.max(3600000, ACTIONS * (PACE + 60) * 2));
  if (rows.length > 2) {
    const half = rows.slice(Math.floor(rows.length / 2));
    const first = half[0];
    const last = rows[rows.length - 1];
    const perWeb = first.web.map((_, i) => slope(half.map((r) => ({ n: r.n, pss: r.web[i] || 0 }))).toFixed(1));
    console.log('second half (' + first.n + ' → ' + last.n + ' actions): ' + M.mib(first.pss) + ' → ' + M.mib(last.pss) + ' MiB, slope ' +
      slope(half).toFixed(1) + ' MiB per 1,000 actions (web processes ' + perWeb.join(', ') + '); peak ' +
      M.mib(Math.max(...rows.map((r) => r.pss))) + ' MiB');
  }
  if (quiet.length && rows.length) {
    const start = rows[0];
    const held = (r) => M.mib(r.pss - start.pss) + ' MiB (broadcast ' + M.mib((r.web[2] || 0) - (start.web[2] || 0)) + ')';
    console.log('held above the figure before the soak (' + M.mib(start.pss) + ' MiB): ' +
      quiet.map((q) => q.s + ' s after play ' + held(q)).join('; '));
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
