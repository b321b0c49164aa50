#!/usr/bin/env bash
# Runs every benchmark under bench/ and prints its figures. No pass/fail.
set -uo pipefail
cd "$(dirname "$0")/.."
for b in bench/*.bench.js; do
  [ -e "$b" ] || continue
  echo "== $b"
  VELMORA_BIN="$PWD/build/velmora" node "$b"
done
for b in bench/*.sh; do
  [ -e "$b" ] || continue
  echo "== $b"
  VELMORA_BIN="$PWD/build/velmora" bash "$b"
done
