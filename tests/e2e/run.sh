#!/usr/bin/env bash
# Runs every end-to-end test script (tests/e2e/*_test.sh) against BUILD_DIR.
# A script that runs longer than E2E_TIMEOUT seconds (default 900) is ended
# and counts as failed, so that one hung test cannot hold up the whole run.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
passed=0; failed=0
for t in "$here"/*_test.sh; do
  [ -e "$t" ] || continue
  if timeout -k 10 "${E2E_TIMEOUT:-900}" bash "$t" "$build"; then passed=$((passed+1)); else failed=$((failed+1)); echo "FAILED: $(basename "$t")"; fi
done
echo "e2e: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
