#!/usr/bin/env bash
# The splash on the X screen: how long its window shows a plain colour
# before its first picture, read by polling the screen's pixels
# (host/tests/functional/screen_watch.c), over RUNS starts (default 10).
# LOAD=n keeps n busy processes running meanwhile (a PC busy at start);
# SHOTS=<folder> keeps each start's first picture there (PPM). Prints
# figures only.
# Runs itself on a virtual display when there is none.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${VELMORA_BIN:-$root/build/velmora}
if [ -z "${DISPLAY:-}" ]; then
  exec "$root/scripts/xvfb-run.sh" "$0" "$@" 2>/dev/null
fi
runs=${RUNS:-10}
load=${LOAD:-0}
work=$(mktemp -d /tmp/velmora-bench.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
pid=
busy=()
cleanup() {
  [ -n "$pid" ] && kill -KILL -- "-$pid" 2>/dev/null
  for b in "${busy[@]}"; do kill "$b" 2>/dev/null; done
  rm -rf "$work" 2>/dev/null || true
}
trap cleanup EXIT

cc -O2 -o "$work/screen-watch" "$root/host/tests/functional/screen_watch.c" -lX11

# The splash: 760×460, centred on the screen, #0b0518 until its page draws.
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
x=$(((sw - 760) / 2))
y=$(((sh - 460) / 2))

start() {
  set -m
  "$bin" >"$work/run.log" 2>&1 &
  pid=$!
  set +m
}
stop() {
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 50); do kill -0 -- "-$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  pid=
  sleep 0.3
}

for _ in $(seq "$load"); do
  sh -c 'while :; do :; done' &
  busy+=($!)
done

# A first run fills the data folder and caches, as on a PC that ran it before.
start; sleep 3; stop

blank=()
drawn=()
lost=0
for i in $(seq "$runs"); do
  [ -n "${SHOTS:-}" ] && export SHOT=$SHOTS/first-$i.ppm
  coproc watch { "$work/screen-watch" "$x" "$y" 760 460 0b0518 20000; }
  read -r _ <&"${watch[0]}"  # ready
  start
  shown= first=
  while read -r what t <&"${watch[0]}"; do
    case $what in
      shown) shown=$t ;;
      drawn) first=$t; break ;;
      timeout) break ;;
    esac
  done
  wait "$watch_PID" 2>/dev/null || true
  stop
  if [ -z "$first" ]; then lost=$((lost + 1)); continue; fi
  blank+=($(awk -v a="$first" -v b="$shown" 'BEGIN { printf "%d", a - b }'))
  drawn+=("${first%.*}")
done

stats() {
  local sorted n
  sorted=($(printf '%s\n' "$@" | sort -n))
  n=${#sorted[@]}
  echo "median ${sorted[$((n / 2))]} ms, p90 ${sorted[$(((n * 9) / 10 < n ? (n * 9) / 10 : n - 1))]} ms, max ${sorted[$((n - 1))]} ms (min ${sorted[0]})"
}
echo "splash, ${#blank[@]} starts (load: $load busy processes; $lost never drawn):"
echo "  window on screen with a plain colour before its first picture: $(stats "${blank[@]}")"
echo "  launcher start to first picture: $(stats "${drawn[@]}")"
