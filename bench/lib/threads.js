'use strict';
// Per-thread CPU of a set of processes, read from /proc: a snapshot of
// every thread's user + system time, and the share of a core each named
// thread used between two snapshots. Threads of the same process and thread
// name are summed, a numbered pool (llvmpipe-0, llvmpipe-1, …) too.
const fs = require('node:fs');

const TICK = 100; // clock ticks a second (USER_HZ on Linux)

function readStat(file) {
  try {
    const text = fs.readFileSync(file, 'utf8');
    const close = text.lastIndexOf(')');
    const comm = text.slice(text.indexOf('(') + 1, close);
    const rest = text.slice(close + 2).split(' ');
    // rest[0] is field 3 (state): ppid 4, pgrp 5, utime 14, stime 15
    return { comm, ppid: Number(rest[1]), pgrp: Number(rest[2]), ticks: Number(rest[11]) + Number(rest[12]) };
  } catch {
    return null;
  }
}

function allProcesses() {
  const list = [];
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const st = readStat('/proc/' + name + '/stat');
    if (st) list.push(Object.assign({ pid: Number(name) }, st));
  }
  return list;
}

// The processes of a process group (the launcher's run under xvfb-run).
function groupPids(pgrp) {
  return allProcesses().filter((p) => p.pgrp === pgrp).map((p) => p.pid);
}

// A process and all its descendants (a browser's processes).
function treePids(root) {
  const procs = allProcesses();
  const out = new Set([root]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const p of procs) {
      if (!out.has(p.pid) && out.has(p.ppid)) {
        out.add(p.pid);
        grew = true;
      }
    }
  }
  return [...out];
}

// { at, ticks: Map("process/thread" → ticks) }
function snapshot(pids) {
  const ticks = new Map();
  for (const pid of pids) {
    const proc = readStat('/proc/' + pid + '/stat');
    if (!proc) continue;
    let tasks;
    try {
      tasks = fs.readdirSync('/proc/' + pid + '/task');
    } catch {
      continue;
    }
    for (const tid of tasks) {
      const t = readStat('/proc/' + pid + '/task/' + tid + '/stat');
      if (!t) continue;
      // the key keeps threads apart from threads of other processes
      const key = pid + ' ' + proc.comm + '/' + t.comm;
      ticks.set(key, (ticks.get(key) || 0) + t.ticks);
    }
  }
  return { at: Date.now(), ticks };
}

// Share of a core (%) per "process/thread" between two snapshots, the
// busiest first; threads below `floor` % left out. Processes of the same
// name are told apart by the order they started in: "WebKitWebProces#3" is
// the third web process.
function busiest(a, b, floor = 3) {
  const secs = (b.at - a.at) / 1000;
  const pidsOf = new Map();
  for (const key of b.ticks.keys()) {
    const pid = Number(key.slice(0, key.indexOf(' ')));
    const comm = key.slice(key.indexOf(' ') + 1, key.indexOf('/'));
    if (!pidsOf.has(comm)) pidsOf.set(comm, new Set());
    pidsOf.get(comm).add(pid);
  }
  const rank = (comm, pid) => {
    const list = [...pidsOf.get(comm)].sort((x, y) => x - y);
    return list.length > 1 ? comm + '#' + (list.indexOf(pid) + 1) : comm;
  };
  const byName = new Map();
  for (const [key, after] of b.ticks) {
    const used = after - (a.ticks.get(key) || 0);
    const pid = Number(key.slice(0, key.indexOf(' ')));
    const slash = key.indexOf('/');
    const comm = key.slice(key.indexOf(' ') + 1, slash);
    // a numbered pool (llvmpipe-0, llvmpipe-1, …) is one line
    const name = rank(comm, pid) + key.slice(slash).replace(/-\d+$/, '-*');
    byName.set(name, (byName.get(name) || 0) + used);
  }
  return [...byName]
    .map(([name, used]) => ({ name, pct: (100 * used) / TICK / Math.max(secs, 0.001) }))
    .filter((r) => r.pct >= floor)
    .sort((x, y) => y.pct - x.pct);
}

// The same shares summed per process, the busiest first.
function byProcess(list) {
  const sums = new Map();
  for (const t of list) {
    const proc = t.name.slice(0, t.name.indexOf('/'));
    sums.set(proc, (sums.get(proc) || 0) + t.pct);
  }
  return [...sums].map(([name, pct]) => ({ name, pct })).sort((x, y) => y.pct - x.pct);
}

module.exports = { groupPids, treePids, snapshot, busiest, byProcess };
