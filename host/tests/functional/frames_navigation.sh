#!/usr/bin/env bash
# Only the page's own bridge reaches the host: not the raw message handler,
# not any frame, not an inline script; the window never leaves our pages.
# Usage: frames_navigation.sh <velmora binary>
set -euo pipefail
VELMORA_BIN=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/lib.sh"

start_launcher "$here/frames_navigation.js"
wait_log 'main inside /index.html\?otra' 40
wait_exit 20
[ "$exit_code" -eq 0 ] || fail "launcher exit code $exit_code"

grep -q '^velmora-test: main raw-handler-main false$' "$log" || fail "the page sees the host's message handler"
grep -q '^velmora-test: main raw-handler-frame false$' "$log" || fail "a frame sees the host's message handler"
grep -q '^velmora-test: main inline refused$' "$log" || fail "an inline script ran"
grep -q '^velmora-test: main still-here velmora://app/index.html popups refused$' "$log" ||
  fail "the window left our pages or opened a popup"
if grep -E '^velmora-test: .*(from-|came-back)' "$log"; then
  fail "something other than the bridge reached the host, or the window left"
fi
echo ok
