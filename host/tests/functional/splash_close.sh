#!/usr/bin/env bash
# A splash closed before its sequence ends (Alt+F4, or the page itself) brings
# the library up instead of leaving the program running with nothing on screen.
# Usage: splash_close.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_launcher "$here/splash_close.js"
wait_log 'splash closing' 30
wait_log 'main visible' 15
wait_windows '^Velmora$' 1 --onlyvisible
library=$(windows '^Velmora$' --onlyvisible)
wait_size "$library" 1180x760
echo ok
