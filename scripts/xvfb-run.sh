#!/usr/bin/env bash
# Runs a command on a virtual 1920x1080 display with a session bus and a
# window manager (bare Xvfb ignores maximise and full screen).
set -euo pipefail
if [ "${1:-}" != "--inner" ]; then
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inner "$@"
fi
shift
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null || true' EXIT
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
"$@"
