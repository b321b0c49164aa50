#!/usr/bin/env bash
# The real binary in browser mode: prints its address, serves, and ends
# cleanly (exit 0) on Ctrl+C.
set -euo pipefail
bin=$1
out=$(mktemp)
# browser mode makes its sound folder in the data folder: keep it out of the home
data=$(mktemp -d)
export XDG_DATA_HOME=$data
trap 'rm -rf "$out" "$data"' EXIT
[ "$("$bin" --version)" = "1.1.0" ] || { echo "wrong --version"; exit 1; }
"$bin" --serve --port 0 >"$out" 2>&1 &
pid=$!
for _ in $(seq 100); do grep -q 'http://127.0.0.1:' "$out" && break; sleep 0.05; done
url=$(grep -o 'http://127.0.0.1:[0-9]*/' "$out")
code=$(curl -s -o /dev/null -w '%{http_code}' "${url}games/zbl/control.html")
[ "$code" = 200 ] || { echo "GET answered $code"; kill "$pid"; exit 1; }
kill -INT "$pid"
rc=0
timeout 5 tail --pid="$pid" -f /dev/null || { echo "did not stop on SIGINT"; kill -9 "$pid"; exit 1; }
wait "$pid" || rc=$?
[ "$rc" = 0 ] || { echo "exit code $rc after SIGINT"; exit 1; }
grep -q 'Servidor detenido' "$out"
