#!/usr/bin/env bash
# The update test hook (another update server and key, read from
# VELMORA_TEST_UPDATES) is in the functional tests' copy of the program only,
# never in the program that is built, run and installed.
# Usage: update_hook_absent.sh <velmora> <velmora-update-test>
set -euo pipefail
program=$1
test_copy=$2
grep -qa VELMORA_TEST_UPDATES "$test_copy" || { echo "the test copy has no hook: nothing is checked"; exit 1; }
if grep -qa VELMORA_TEST_UPDATES "$program"; then
  echo "$program has the update test hook"
  exit 1
fi
echo ok
