#!/usr/bin/env bash
# Without a display the launcher says so and ends with code 1.
set -uo pipefail
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" 2>&1 >/dev/null)
rc=$?
[ "$rc" -eq 1 ] || { echo "exit code $rc"; exit 1; }
case "$out" in
  "no se pudo iniciar el launcher: "?*) echo ok ;;
  *) echo "unexpected error output: $out"; exit 1 ;;
esac
