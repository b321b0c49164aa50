#!/usr/bin/env bash
# A window whose web process dies loads its page again and tells it; nothing
# stored is lost. open_game on a panel whose process died brings back a live
# page, in the same single window.
# Usage: dead_process.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

web_processes() {
  ps -o pid=,comm= --ppid "$launcher_pid" | awk '$2 ~ /^WebKitWebProc/ { print $1 }' | sort
}
# wait_processes <count>: the launcher has exactly that many web processes.
wait_processes() {
  local deadline=$((SECONDS + 20))
  until [ "$(web_processes | wc -l)" -eq "$1" ]; do
    [ $SECONDS -lt $deadline ] || fail "expected $1 web process(es), have: $(web_processes | tr '\n' ' ')"
    sleep 0.1
  done
}

start_launcher "$here/dead_process.js"
wait_log 'main library-loaded 1'
wait_windows '^Velmora$' 1 --onlyvisible
library=$(windows '^Velmora$' --onlyvisible)
# The splash has gone with its process: the library's is the only one.
deadline=$((SECONDS + 20))
while xwininfo -id "$library" 2>/dev/null | grep -q 'Width: 760'; do
  [ $SECONDS -lt $deadline ] || fail "the splash never handed over"
  sleep 0.1
  library=$(windows '^Velmora$' --onlyvisible)
done
wait_processes 1
kill -KILL "$(web_processes)"

wait_log 'main library-loaded 2'
wait_log 'main library-recovered \{"reason":"crashed"\}'
wait_log 'main library-notice La biblioteca se recuperó tras un fallo'
wait_processes 1
library_process=$(web_processes)

# The panel, then its process killed, then open_game again.
wait_log 'zbl-panel panel-loaded 1' 30
wait_processes 2
panel_process=$(web_processes | grep -vx "$library_process")
kill -KILL "$panel_process"
press_until "$library" o 'main open-game-after-death' 20
wait_log 'main open-game-after-death null'
wait_log 'zbl-panel panel-loaded 2'
wait_log 'zbl-panel panel-recovered \{"reason":"crashed"\}'
wait_log 'main panel-answers'
wait_windows '^Zumbalo — Panel de control$' 1 --onlyvisible
wait_exit 30
[ "$exit_code" -eq 0 ] || fail "launcher exit code $exit_code"
grep -q "se cerró (crashed); se vuelve a cargar" "$log" || fail "no word of the dead process on the error output"
echo ok
