#!/usr/bin/env bash
# Launcher start-up: process start until the library page has loaded (behind
# the splash), median of 10 runs; then the resident memory of the whole
# process tree (host, web and network processes) with the library shown.
# Prints figures only. Runs itself on a virtual display when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VELMORA_BIN:-$root/build/velmora}
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/xvfb-run.sh" "$0" "$@" 2>/dev/null
fi
runs=${RUNS:-10}
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
pid=
trap '[ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null; rm -rf "$work" 2>/dev/null || true' EXIT

cat >"$work/probe.js" <<'JS'
(function () {
  var log = function (line) { return window.velmora.invoke('test_log', { line: line }); };
  if (location.pathname !== '/index.html') return;
  var report = function () { log('library-loaded'); };
  if (document.readyState === 'complete') report(); else window.addEventListener('load', report);
  var shown = function () { if (document.visibilityState === 'visible') log('library-shown'); };
  document.addEventListener('visibilitychange', shown);
})();
JS

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# start: the launcher in its own process group.
start() {
  log=$work/run.log
  : >"$log"
  set -m
  VELMORA_TEST_SCRIPT=$work/probe.js "$bin" >"$log" 2>&1 &
  pid=$!
  set +m
}
wait_line() {
  local deadline=$((SECONDS + 30))
  until grep -q "velmora-test: main $1" "$log"; do
    [ $SECONDS -lt $deadline ] || { echo "no '$1' from the launcher" >&2; exit 1; }
    sleep 0.005
  done
}
stop() {
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  pid=
}

# Every process whose ancestry leads to $1.
tree() {
  local p
  echo "$1"
  for p in $(ps -o pid= --ppid "$1" 2>/dev/null); do tree "$p"; done
}

# A first run fills the data folder and caches, as on a PC that ran it before.
start; wait_line library-loaded; stop

times=()
for _ in $(seq "$runs"); do
  t0=$(now_ms)
  start
  wait_line library-loaded
  times+=($(($(now_ms) - t0)))
  stop
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
mid=$((runs / 2))
if [ $((runs % 2)) -eq 1 ]; then
  median=${sorted[$mid]}
else
  median=$(((sorted[mid - 1] + sorted[mid]) / 2))
fi
echo "launcher start to library loaded: median ${median} ms over ${runs} runs (min ${sorted[0]}, max ${sorted[runs - 1]})"

start
wait_line library-shown
sleep 2
rss=0
pss=0
count=0
for p in $(tree "$pid"); do
  [ -r "/proc/$p/status" ] || continue
  kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$p/status")
  rss=$((rss + ${kb:-0}))
  kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
  pss=$((pss + ${kb:-0}))
  count=$((count + 1))
done
stop
echo "resident memory with the library open: ${count} processes, RSS $((rss / 1024)) MiB (PSS $((pss / 1024)) MiB)"
