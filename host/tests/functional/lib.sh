# Helpers for the functional tests: start the real launcher with a test
# script, wait for its test_log lines, look at its windows. Every wait has a
# deadline; the launcher's process group is killed on exit.

fail() {
  echo "FAIL: $*" >&2
  [ -n "${log:-}" ] && [ -f "$log" ] && sed 's/^/  | /' "$log" >&2
  for w in $(xdotool search --name . 2>/dev/null); do
    echo "  window $w pid=$(xdotool getwindowpid "$w" 2>/dev/null) '$(xdotool getwindowname "$w")'" >&2
  done
  exit 1
}

[ -n "${VELMORA_TEST_TRACE:-}" ] && set -x

if [ -z "${DISPLAY:-}" ]; then
  echo "no display: run under scripts/xvfb-run.sh"
  exit 77
fi

work=$(mktemp -d /tmp/velmora-functional.XXXXXX)
export XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
launcher_pid=
groups=()
cleanup() {
  # Web processes may outlive the launcher for a moment; end every group.
  for group in "${groups[@]}"; do
    kill -TERM -- "-$group" 2>/dev/null || true
  done
  for _ in $(seq 20); do
    alive=0
    for group in "${groups[@]}"; do kill -0 -- "-$group" 2>/dev/null && alive=1; done
    [ $alive -eq 0 ] && break
    sleep 0.1
  done
  for group in "${groups[@]}"; do kill -KILL -- "-$group" 2>/dev/null || true; done
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work" 2>/dev/null || true; }
}
trap cleanup EXIT

# start_launcher <test script>: runs the launcher in its own process group
# (job control on), so cleanup reaches its web processes too.
start_launcher() {
  log=$work/launcher-$RANDOM.log
  set -m
  VELMORA_TEST_SCRIPT=$1 "$VELMORA_BIN" >"$log" 2>&1 &
  launcher_pid=$!
  groups+=("$launcher_pid")
  set +m
}

# wait_log <regex> [seconds]: waits for a test_log line.
wait_log() {
  local deadline=$((SECONDS + ${2:-20}))
  until grep -qE "^velmora-test: $1" "$log"; do
    [ $SECONDS -lt $deadline ] || fail "no log line matching '$1'"
    kill -0 "$launcher_pid" 2>/dev/null || fail "launcher ended while waiting for '$1'"
    sleep 0.1
  done
}

# wait_exit [seconds]: the launcher ends by itself; sets exit_code.
wait_exit() {
  local deadline=$((SECONDS + ${1:-20}))
  while kill -0 "$launcher_pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "launcher still running"
    sleep 0.1
  done
  exit_code=0
  wait "$launcher_pid" || exit_code=$?
  launcher_pid=
}

# kill_launcher: the host dies as in a crash; its web and storage processes
# finish what they were given and end by themselves once it is gone (those
# still there after 15 s are killed).
kill_launcher() {
  local kids deadline
  kids=$(pgrep -P "$launcher_pid" || true)
  kill -KILL "$launcher_pid"
  wait "$launcher_pid" 2>/dev/null || true
  deadline=$((SECONDS + 15))
  for kid in $kids; do
    while kill -0 "$kid" 2>/dev/null; do
      [ $SECONDS -lt $deadline ] || { kill -KILL "$kid" 2>/dev/null || true; break; }
      sleep 0.1
    done
  done
}

# windows <title regex> [--onlyvisible]: ids of the launcher's windows.
# (--all: by default xdotool lists windows matching the pid OR the title.)
# A search walks the whole window tree and comes back short when a window
# goes away during the walk (the library closes while the panel is checked),
# so only an answer seen twice in a row counts.
windows() {
  local last now tries=0
  last=$(xdotool search --all ${2:-} --pid "$launcher_pid" --name "$1" 2>/dev/null || true)
  while [ $tries -lt 20 ]; do
    sleep 0.05
    now=$(xdotool search --all ${2:-} --pid "$launcher_pid" --name "$1" 2>/dev/null || true)
    [ "$now" = "$last" ] && break
    last=$now
    tries=$((tries + 1))
  done
  [ -z "$last" ] || printf '%s\n' "$last"
}

# wait_windows <title regex> <count> [--onlyvisible]
wait_windows() {
  local deadline=$((SECONDS + 20))
  until [ "$(windows "$1" "${3:-}" | wc -l)" -eq "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "expected $2 window(s) titled '$1', have $(windows "$1" "${3:-}" | wc -l)"
    sleep 0.1
  done
}

# press_until <window id> <key> <log regex> [seconds]: presses the key in the
# window, once a second, until a test_log line matches (the page may take a
# moment to take keys). The window manager may not grant an activation (it
# keeps the focus on a window whose process just died, say): that must not
# hang the test, and the focus is then set without it.
press_until() {
  local deadline=$((SECONDS + ${4:-15}))
  until grep -qE "^velmora-test: $3" "$log"; do
    [ $SECONDS -lt $deadline ] || fail "no key press reached window $1 ('$3')"
    timeout 3 xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
      timeout 3 xdotool windowfocus --sync "$1" >/dev/null 2>&1 || true
    timeout 3 xdotool key --clearmodifiers "$2" || true
    sleep 1
  done
}

# size <window id>: "WIDTHxHEIGHT" of its content.
size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

# min_size <window id>: "WIDTHxHEIGHT" the window asks the window manager
# to keep as its minimum.
min_size() {
  xprop -id "$1" WM_NORMAL_HINTS | sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1x\2/p'
}

# wait_size <window id> <WxH>: the window manager may take a moment.
wait_size() {
  local deadline=$((SECONDS + 10))
  until [ "$(size "$1")" = "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "window $1 is $(size "$1"), expected $2"
    sleep 0.1
  done
}
