#!/usr/bin/env bash
# The network controls from the native panel: its setting opens the phones'
# listener (bound to loopback here) on the chosen port, the phones' page is
# served there, a buzzer key (Z for team A) is judged and shown on the panel
# without touching the game, and closing the panel's window frees the port.
# A picture of the panel is kept.
# Usage: mandos_panel.sh <velmora binary> <artifacts folder>
set -euo pipefail
VELMORA_BIN=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"
mkdir -p "$artifacts"

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
sed "s/__PORT__/$port/" "$here/mandos_panel.js" > "$work/mandos_panel.js"
export VELMORA_MANDOS_BIND=127.0.0.1
status() { curl -s -o /dev/null -m 2 -w '%{http_code}' "http://127.0.0.1:$port/" || true; }

start_launcher "$work/mandos_panel.js"
wait_log "zbl-panel mandos [A-Z0-9]{4} http://127\.0\.0\.1:$port/ secret 16" 30
[ "$(status)" = 200 ] || fail "the phones' page is not served on port $port: $(status)"
wait_windows '^Zumbalo — Panel de control$' 1 --onlyvisible
panel=$(windows '^Zumbalo — Panel de control$' --onlyvisible)
press_until "$panel" z 'zbl-panel judged' 20
grep -qE '^velmora-test: zbl-panel judged Leones primero control null$' "$log" ||
  fail "not judged as a press of team A: $(grep 'zbl-panel judged' "$log")"
import -window "$panel" "$artifacts/mandos-panel.png"

xdotool windowclose "$panel" 2>/dev/null || timeout 3 xdotool key --window "$panel" ctrl+w || true
deadline=$((SECONDS + 15))
until [ "$(status)" = 000 ]; do
  [ $SECONDS -lt $deadline ] || fail "the listener still answers on port $port after the panel closed"
  sleep 0.2
done
echo "ok: port $port served, judged, freed"
