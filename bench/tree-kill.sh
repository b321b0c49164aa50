#!/usr/bin/env bash
# A power cut in the middle of a show: the panel makes a stream of saves (a
# team name change each, one every PACE ms, each told to the host's log with
# its time), and the whole process tree of the launcher (host, web, network
# and storage processes) is killed with SIGKILL 0–40 ms after the log heard
# of a given save, while the stream goes on; the launcher is started again
# on the same data folder and the panel says which save it restored. A save
# counts as lost when the log heard of it and it did not come back. Prints, at
# normal load (a save every 100 ms) and at heavy load (a save every 16 ms
# with both cores kept busy), the trials, the trials that lost saves, the
# saves lost and the age of the oldest save lost.
# Runs itself on a virtual display when there is none.
#   VELMORA_BIN=build/velmora TRIALS=10 bench/tree-kill.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VELMORA_BIN:-$root/build/velmora}
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/xvfb-run.sh" "$0" "$@" 2>/dev/null
fi
trials=${TRIALS:-10}
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
pid=
hogs=()
stop_all() {
  [ -n "$pid" ] && kill_tree "$pid"
  for h in "${hogs[@]}"; do kill "$h" 2>/dev/null || true; done
  hogs=()
}
trap 'stop_all; rm -rf "$work" 2>/dev/null || true' EXIT

# the process and every descendant, children first found, all at once
kill_tree() {
  local all=("$1") i=0 kids
  while [ $i -lt ${#all[@]} ]; do
    kids=$(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null || true)
    for k in $kids; do all+=("$k"); done
    i=$((i + 1))
  done
  kill -KILL -- "-$1" "${all[@]}" 2>/dev/null || true
}

cat >"$work/probe.js" <<'JS'
(function () {
  var bridge = window.velmora;
  var log = function (line) { return bridge.invoke('test_log', { line: line }); };
  if (location.pathname === '/index.html') {
    var opened = false;
    var open = function () {
      if (document.visibilityState !== 'visible' || opened) return;
      opened = true;
      bridge.invoke('open_game', { id: 'zbl' });
    };
    document.addEventListener('visibilitychange', open);
    open();
    return;
  }
  if (location.pathname !== '/games/zbl/control.html') return;
  var params = window.__benchKill || {};
  var ready = function () {
    var P = window.zblTest && window.zblTest.panel;
    if (!P) { setTimeout(ready, 50); return; }
    var m = /^n(\d+)$/.exec(P.state().teams.A.name);
    log('restored ' + (m ? m[1] : 0));
    if (!params.count) return;
    var n = 0;
    // every save is told to the host's log with its time: what reached the
    // log before the kill was certainly saved by the page
    var step = function () {
      n += 1;
      P.setTeamName('A', 'n' + n);
      log('saved ' + n + ' ' + Date.now());
      setTimeout(step, params.pace);
    };
    setTimeout(step, 500);
  };
  ready();
})();
JS

# one trial: saves until a random count, the kill 0–40 ms after the last,
# then the restart; prints "<lost> <oldest lost age ms>"
trial() {
  local pace=$1 count delay data log t_kill restored lost made first_lost
  data=$work/trial-$RANDOM
  mkdir -p "$data"
  export XDG_DATA_HOME=$data/data XDG_CACHE_HOME=$data/cache XDG_CONFIG_HOME=$data/config
  count=$((30 + RANDOM % 30))
  delay=${DELAY:-$((RANDOM % 41))}
  # the first run's panel saves; the second only says what it restored
  log=$data/1.log
  echo "window.__benchKill = { count: $count, pace: $pace };" >"$data/seed.js"
  cat "$work/probe.js" >>"$data/seed.js"
  set -m
  VELMORA_TEST_SCRIPT=$data/seed.js "$bin" >"$log" 2>&1 &
  pid=$!
  set +m
  for _ in $(seq 6000); do
    grep -q "velmora-test: .*saved $count " "$log" && break
    sleep 0.005
  done
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill_tree "$pid"
  t_kill=$(date +%s%N)
  wait "$pid" 2>/dev/null || true
  pid=
  sleep 1
  log=$data/2.log
  set -m
  VELMORA_TEST_SCRIPT=$work/probe.js "$bin" >"$log" 2>&1 &
  pid=$!
  set +m
  for _ in $(seq 600); do
    grep -q 'velmora-test: .*restored ' "$log" && break
    sleep 0.05
  done
  restored=$(grep -o 'restored [0-9]*' "$log" | head -1 | cut -d' ' -f2 || true)
  kill_tree "$pid"
  wait "$pid" 2>/dev/null || true
  pid=
  # the newest save the log heard of, and when the first lost one was made
  made=$(grep -o 'saved [0-9]* [0-9]*' "$data/1.log" | tail -1 | cut -d' ' -f2 || true)
  first_lost=$(grep -o "saved $((${restored:-0} + 1)) [0-9]*" "$data/1.log" | cut -d' ' -f3 || true)
  rm -rf "$data"
  lost=$((${made:-0} - ${restored:-0}))
  if [ "$lost" -gt 0 ] && [ -n "$first_lost" ]; then
    echo "$lost $((t_kill / 1000000 - first_lost))"
  else
    echo "0 0"
  fi
}

run() {
  local name=$1 pace=$2 hit=0 lost=0 oldest=0 l a
  for _ in $(seq "$trials"); do
    read -r l a < <(trial "$pace")
    if [ "$l" -gt 0 ]; then hit=$((hit + 1)); lost=$((lost + l)); fi
    [ "$a" -gt "$oldest" ] && oldest=$a
  done
  echo "$name (a save every $pace ms): $trials trials, $hit lost saves, $lost saves lost, oldest lost ${oldest} ms"
}

run "normal load" 100
for _ in 1 2; do
  sh -c 'while :; do :; done' &
  hogs+=($!)
done
run "heavy load, both cores busy" 16
stop_all
