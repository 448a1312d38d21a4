#!/usr/bin/env bash
# Runs every fuzz target in DIR for a bounded time each (FUZZ_SECONDS, default 60,
# shared out among the targets).
set -euo pipefail
dir=$1
total=${FUZZ_SECONDS:-60}
targets=()
for t in "$dir"/fuzz_*; do [ -x "$t" ] && targets+=("$t"); done
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz targets"; exit 0; fi
each=$(( total / ${#targets[@]} )); [ "$each" -lt 10 ] && each=10
for t in "${targets[@]}"; do
  corpus=$(mktemp -d)
  echo "fuzzing $(basename "$t") for ${each}s"
  "$t" -max_total_time="$each" -print_final_stats=0 "$corpus" 2>&1 | tail -3
  rm -rf "$corpus"
done
