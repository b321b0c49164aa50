#!/usr/bin/env bash
# The program's command line as a user types it: the help in Spanish with
# exit 0, an unknown option with exit 2 and the help's first line.
# Usage: cli_binary.sh <velmora binary>
set -uo pipefail
bin=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

for flag in --help -h; do
  out=$("$bin" "$flag") || fail "$flag exited $?"
  [ "$(printf '%s\n' "$out" | head -1)" = "uso: velmora [--version | --help | --serve [--port N]]" ] || fail "$flag: first line: $out"
  printf '%s\n' "$out" | grep -q -- '--serve' || fail "$flag does not list --serve"
done

err=$("$bin" --bogus 2>&1 >/dev/null)
code=$?
[ $code -eq 2 ] || fail "--bogus exited $code"
[ "$err" = $'velmora: opción desconocida: --bogus\nuso: velmora [--version | --help | --serve [--port N]]' ] || fail "--bogus said: $err"
echo ok
