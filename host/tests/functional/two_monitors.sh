#!/usr/bin/env bash
# The broadcast on a second monitor, on an X server of its own (Xorg with
# the dummy video driver: one 3840x1080 screen, outputs plugged and
# unplugged with xrandr): full screen on the other monitor at the first
# open, in the same place after a close and at the next start, windowed on
# the panel's monitor while that one is unplugged (its page untouched),
# back full screen when it returns; the panel gets the keyboard back after
# full screen, and keys pressed on the broadcast change the game once; a
# stored placement that is garbage, names a vanished monitor or lies off
# every screen gives a visible window and a rewritten file; a monitor
# plugged in while the broadcast is windowed on the panel's is offered and
# taken; the screen-and-sound check shows its card full screen on the
# projector. Skipped (77) when the dummy server cannot start.
# Usage: two_monitors.sh <velmora binary> [artifact folder]
set -euo pipefail
VELMORA_BIN=$1
artifacts=${2:-}
here=$(cd "$(dirname "$0")" && pwd)

driver=$(ls /usr/lib/xorg/modules/drivers/dummy_drv.so 2>/dev/null || true)
if ! command -v Xorg >/dev/null || ! command -v xrandr >/dev/null || [ -z "$driver" ]; then
  echo "no Xorg with the dummy driver (xserver-xorg-video-dummy, x11-xserver-utils)"
  exit 77
fi

xdir=$(mktemp -d /tmp/velmora-xorg.XXXXXX)
cat >"$xdir/xorg.conf" <<'CONF'
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 256000
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 3840 1080
  EndSubSection
EndSection
CONF
xorg_pid=
wm_pid=
stop_x() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  if [ -n "$xorg_pid" ]; then
    kill "$xorg_pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$xorg_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$xorg_pid" 2>/dev/null || true
  fi
  rm -rf "$xdir"
}
trap stop_x EXIT
# (-sharevts -novtswitch: on a real machine the server leaves the consoles alone)
Xorg -displayfd 3 -noreset -nolisten tcp -sharevts -novtswitch -config "$xdir/xorg.conf" -logfile "$xdir/xorg.log" \
  3>"$xdir/display" >/dev/null 2>&1 &
xorg_pid=$!
for _ in $(seq 100); do [ -s "$xdir/display" ] && break; kill -0 "$xorg_pid" 2>/dev/null || break; sleep 0.1; done
if [ ! -s "$xdir/display" ]; then
  echo "the dummy X server did not start"
  exit 77
fi
export DISPLAY=:$(head -n 1 "$xdir/display")
timeout 5 xrandr --output DUMMY0 --mode 1920x1080 --pos 0x0 || { echo "xrandr cannot set DUMMY0"; exit 77; }
# A query after each change: the server's cached configuration, which GTK
# reads, is brought up to date only by one that polls the outputs.
plug() { timeout 5 xrandr --output DUMMY1 --mode 1920x1080 --right-of DUMMY0 && timeout 5 xrandr >/dev/null; }
unplug() { timeout 5 xrandr --output DUMMY1 --off && timeout 5 xrandr >/dev/null; }
timeout 5 xrandr --addmode DUMMY1 1920x1080 && plug || { echo "xrandr cannot plug DUMMY1"; exit 77; }
openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done

. "$here/lib.sh"
trap 'cleanup; stop_x' EXIT
stored=$XDG_DATA_HOME/com.velmora.launcher/ventanas/zbl-broadcast.json

fullscreen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p'; }

# wait_place <window> full|windowed <left|right>: right is the second monitor.
wait_place() {
  local deadline=$((SECONDS + 15)) x y
  while :; do
    read -r x y <<<"$(position "$1")"
    local side=left
    [ "${x:-0}" -ge 1920 ] && side=right
    if [ "$side" = "$3" ] && { [ "$2" = full ] && fullscreen "$1" || { [ "$2" = windowed ] && ! fullscreen "$1"; }; }; then
      if [ "$2" = full ] || [ "$(size "$1")" = 1280x720 ]; then
        return 0
      fi
    fi
    [ $SECONDS -lt $deadline ] || fail "broadcast at $x,$y $(size "$1") $(xprop -id "$1" _NET_WM_STATE), expected $2 on the $3; stored: $(tr -d "\n" <"$stored" 2>/dev/null); $(xrandr --listmonitors)"
    sleep 0.2
  done
}

# wait_stored <regex>: the placement file says so.
wait_stored() {
  local deadline=$((SECONDS + 10))
  until [ -f "$stored" ] && tr -d ' \n' <"$stored" | grep -qE "$1"; do
    [ $SECONDS -lt $deadline ] || fail "stored placement $(cat "$stored" 2>/dev/null) does not match $1"
    sleep 0.2
  done
}

broadcast_window() {
  wait_windows '^Zumbalo — Broadcast$' 1 --onlyvisible
  windows '^Zumbalo — Broadcast$' --onlyvisible
}

open_show() {
  start_launcher "$here/two_monitors.js"
  wait_log 'zbl-panel opened 1' 40
  broadcast=$(broadcast_window)
}

# First open: full screen on the other monitor, and remembered.
open_show
wait_place "$broadcast" full right
wait_stored '"fullscreen":true.*"monitor":"DUMMY1"'

# Full screen gave the keyboard back to the panel; keys pressed on the
# broadcast reach the panel, once (W twice would show the waiting screen
# again).
panel=$(windows '^Zumbalo — Panel de control$' --onlyvisible)
deadline=$((SECONDS + 10))
until [ "$(xdotool getactivewindow 2>/dev/null)" = "$panel" ]; do
  [ $SECONDS -lt $deadline ] || fail "the panel did not get the focus back (active: $(xdotool getactivewindow 2>/dev/null))"
  sleep 0.2
done
wait_log 'zbl-panel game waiting true phase SETUP'
timeout 3 xdotool windowactivate --sync "$broadcast" >/dev/null 2>&1 || true
[ "$(xdotool getactivewindow 2>/dev/null)" = "$broadcast" ] || fail "cannot give the broadcast the keyboard"
xdotool key --clearmodifiers w
wait_log 'zbl-panel game waiting false phase SETUP'
sleep 1
[ "$(grep -c '^velmora-test: zbl-panel game waiting' "$log")" = 2 ] ||
  fail "a key on the broadcast acted other than once: $(grep 'zbl-panel game' "$log" | tr '\n' ' ')"

# The screen-and-sound check, from the panel: the test card full screen on
# the projector; Esc on the panel ends it.
press_until "$panel" F9 'zbl-broadcast testcard shown 1920x1080'
sleep 1
[ -z "$artifacts" ] || { mkdir -p "$artifacts"; import -window root -crop 1920x1080+1920+0 "$artifacts/two-monitors-testcard.png"; }
press_until "$panel" Escape 'zbl-broadcast testcard hidden'

# Closed by accident (Alt+F4), opened again from the panel: the same place.
timeout 3 xdotool windowactivate --sync "$broadcast" >/dev/null 2>&1 || true
xdotool key --clearmodifiers alt+F4
deadline=$((SECONDS + 10))
while [ -n "$(windows '^Zumbalo — Broadcast$' --onlyvisible)" ]; do
  [ $SECONDS -lt $deadline ] || fail "broadcast not closed by Alt+F4"
  sleep 0.2
done
wait_log 'zbl-panel placement \{"closed":true,"label":"zbl-broadcast"\}'
panel=$(windows '^Zumbalo — Panel de control$' --onlyvisible)
press_until "$panel" F8 'zbl-panel opened 2'
broadcast=$(broadcast_window)
wait_place "$broadcast" full right

# Unplugged mid-show: windowed on the panel's monitor, the page not loaded
# again, the projector still remembered; plugged back: full screen there.
loads=$(grep -c '^velmora-test: zbl-broadcast loaded' "$log")
unplug
wait_place "$broadcast" windowed left
wait_log 'zbl-panel placement .*"away":true'
[ -z "$artifacts" ] || { mkdir -p "$artifacts"; sleep 1; import -window root "$artifacts/two-monitors-unplugged.png"; }
plug
wait_place "$broadcast" full right
sleep 1
wait_stored '"fullscreen":true.*"monitor":"DUMMY1"'
[ "$(grep -c '^velmora-test: zbl-broadcast loaded' "$log")" = "$loads" ] ||
  fail "the broadcast page loaded again across the unplug"
[ -z "$artifacts" ] || import -window root "$artifacts/two-monitors.png"

# The next start: the same place.
kill_launcher
open_show
wait_place "$broadcast" full right
kill_launcher

# Bad stored placements: a visible window, the file rewritten.
cases=(
  'garbage|{"monitor": [1, 2'
  'vanished monitor|{"monitor":"HDMI-9","fullscreen":true,"x":5000,"y":0,"width":1280,"height":720}'
  'off every screen|{"monitor":"DUMMY1","fullscreen":false,"x":-9000,"y":-9000,"width":1280,"height":720}'
)
for row in "${cases[@]}"; do
  name=${row%%|*}
  printf '%s' "${row#*|}" >"$stored"
  open_show
  wait_stored '"fullscreen":(true|false).*"monitor":"DUMMY1".*"x":(19[2-9][0-9]|2[0-9]{3}|3[0-8][0-9]{2})'
  read -r x y <<<"$(position "$broadcast")"
  [ "$x" -ge 1920 ] && [ "$x" -lt 3840 ] && [ "$y" -ge 0 ] && [ "$y" -lt 1080 ] ||
    fail "$name: broadcast at $x,$y"
  kill_launcher
done
# Opened with one monitor: windowed beside the panel. A monitor plugged in
# then is offered ("Enviar al proyector"), and taken: full screen there.
unplug
rm -f "$stored"
open_show
wait_place "$broadcast" windowed left
plug
wait_log 'zbl-panel send-to-projector shown true'
wait_place "$broadcast" full right
wait_stored '"fullscreen":true.*"monitor":"DUMMY1"'
kill_launcher

echo "ok: placed, remembered, followed the monitor and mended bad placements"
