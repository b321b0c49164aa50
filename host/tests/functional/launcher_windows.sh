#!/usr/bin/env bash
# The real launcher on a virtual display: splash, library, the game panel,
# storage shared between windows and kept across a restart, a broadcast
# channel between windows, and the process ending with its last window.
# Usage: launcher_windows.sh <velmora binary> <artifact folder>
set -euo pipefail
VELMORA_BIN=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
mkdir -p "$artifacts"

start_launcher "$here/windows_run1.js"

# The splash: visible, fixed size, the library hidden behind it.
wait_log 'splash loaded /splash.html'
wait_windows '^Velmora$' 1 --onlyvisible
splash=$(windows '^Velmora$' --onlyvisible)
wait_size "$splash" 760x460

# finish_splash: the library alone, 1180x760, the splash gone. (A hidden
# GTK window has no X window yet, so only the visible one is listed.)
wait_log 'main main-visible' 15
deadline=$((SECONDS + 10))
until library=$(windows '^Velmora$' --onlyvisible) && [ -n "$library" ] && [ "$library" != "$splash" ]; do
  [ $SECONDS -lt $deadline ] || fail "library window not shown"
  sleep 0.1
done
wait_windows '^Velmora$' 1 --onlyvisible
deadline=$((SECONDS + 10))
while xwininfo -id "$splash" >/dev/null 2>&1; do
  [ $SECONDS -lt $deadline ] || fail "the splash window still exists"
  sleep 0.1
done
wait_size "$library" 1180x760
[ "$(min_size "$library")" = 900x600 ] || fail "library minimum size $(min_size "$library")"
sleep 2
import -window root "$artifacts/library.png"

# open_game from the page: the maximised panel.
wait_log 'main open-game null'
wait_log 'zbl-panel panel-storage uno'
wait_windows '^Zumbalo — Panel de control$' 1 --onlyvisible
# (GTK lists helper windows under the same title; the panel is the
# visible one.)
maximised() { xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED_VERT && xprop -id "$1" _NET_WM_STATE | grep -q MAXIMIZED_HORZ; }
deadline=$((SECONDS + 10))
until panel=$(windows '^Zumbalo — Panel de control$' --onlyvisible) && [ -n "$panel" ] && maximised "$panel"; do
  [ $SECONDS -lt $deadline ] || fail "panel not maximised: $(xprop -id "$panel" _NET_WM_STATE)"
  sleep 0.1
done
width=$(size "$panel" | cut -dx -f1)
[ "$width" -ge 1900 ] || fail "maximised panel is only $(size "$panel")"
[ "$(min_size "$panel")" = 960x540 ] || fail "panel minimum size $(min_size "$panel")"

# The panel asked for its broadcast window: 1280x720, not maximised.
wait_log 'zbl-panel open-broadcast null'
wait_windows '^Zumbalo — Broadcast$' 1 --onlyvisible
broadcast=$(windows '^Zumbalo — Broadcast$' --onlyvisible)
wait_size "$broadcast" 1280x720
maximised "$broadcast" && fail "broadcast opened maximised"
[ "$(min_size "$broadcast")" = 960x540 ] || fail "broadcast minimum size $(min_size "$broadcast")"

# Restoring the panel (double click on openbox's title bar) gives 1400x900;
# it does not shrink below 960x540.
deadline=$((SECONDS + 10))
while maximised "$panel"; do
  [ $SECONDS -lt $deadline ] || fail "panel not restored"
  timeout 3 xdotool windowactivate --sync "$panel" >/dev/null 2>&1 || true
  xdotool mousemove 960 8 click --repeat 2 --delay 80 1
  sleep 0.5
done
wait_size "$panel" 1400x900
xdotool windowsize "$panel" 300 200
wait_size "$panel" 960x540

# The panel's zoom keys; back at 100 the panel lets the windows close.
timeout 3 xdotool windowactivate --sync "$panel" >/dev/null 2>&1 || true
xdotool key --clearmodifiers ctrl+plus
wait_log 'zbl-panel panel-zoom 110' 5
xdotool key --clearmodifiers ctrl+0
wait_log 'zbl-panel panel-zoom 100' 5

# Storage and broadcast channel across windows; a second open_game brings
# the same panel forward.
wait_log 'main bc desde-panel'
wait_log 'main open-game-again null'
wait_windows '^Zumbalo — Panel de control$' 1 --onlyvisible

# The library closes first; the panel keeps running; the process ends with
# the game's windows.
wait_log 'zbl-panel panel-alive'
wait_exit 20
[ "$exit_code" -eq 0 ] || fail "launcher exit code $exit_code"
# Splash, library, panel and broadcast ran under the pages' content security
# policy without breaking it.
if grep 'CONSOLE SECURITY' "$log" >&2; then fail "a page was refused something by its security policy"; fi

# A restart reads what the first run stored.
start_launcher "$here/windows_run2.js"
wait_log 'main storage uno' 20
wait_exit 20
[ "$exit_code" -eq 0 ] || fail "second run exit code $exit_code"
echo "ok"
