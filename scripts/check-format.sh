#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -co --exclude-standard 'host/*.cpp' 'host/*.h' | xargs -r clang-format --dry-run --Werror
