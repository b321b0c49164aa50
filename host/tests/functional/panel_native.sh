#!/usr/bin/env bash
# The game panel in the real window: the first key press unlocks the sound
# (a running audio context, a cue plays without error), and a launcher killed
# in the middle of the play loses none of it at the next start; the window
# takes the show name its page gives as its title.
# Usage: panel_native.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_launcher "$here/panel_native.js"
wait_log 'zbl-panel panel ready' 30
wait_windows '^Zumbalo — Panel de control$' 1 --onlyvisible
panel=$(windows '^Zumbalo — Panel de control$' --onlyvisible)
press_until "$panel" d 'zbl-panel sound'
grep -qE '^velmora-test: zbl-panel sound running unlocked true play ok$' "$log" ||
  fail "sound not unlocked by the key press: $(grep 'zbl-panel sound' "$log")"

wait_log 'zbl-panel acted 60' 20
# the host dies in the middle of the play
kill_launcher
last=$(sed -n 's/^velmora-test: zbl-panel acted \([0-9]*\)$/\1/p' "$log" | tail -n 1)
first_log=$log

start_launcher "$here/panel_native.js"
wait_log 'zbl-panel restored' 30
line=$(grep '^velmora-test: zbl-panel restored' "$log")
got=$(echo "$line" | sed -n 's/.*restored n\([0-9]*\) .*/\1/p')
[ -n "$got" ] && [ "$got" -ge "$last" ] || { log=$first_log; fail "restored n${got:-?} after acting $last: $line"; }
echo "$line" | grep -qE 'idb [0-9]+$' || fail "no IndexedDB copy: $line"
wait_log 'zbl-panel branded'
wait_windows '^<b>Fiesta</b> & Co — Panel de control$' 1 --onlyvisible
echo "ok: acted $last, $line"
