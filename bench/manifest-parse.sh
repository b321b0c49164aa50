#!/usr/bin/env bash
# Update manifest parse: the time to read a hostile manifest of the largest
# size the updater takes (1 MiB), per shape. Prints figures only.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(dirname "${VELMORA_BIN:-$root/build/velmora}")
exec "$build/velmora-manifest-bench"
