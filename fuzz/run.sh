#!/usr/bin/env bash
# Runs every fuzz target in DIR for a bounded time each (FUZZ_SECONDS, default 60,
# shared out among the targets, at least 10 s each). A finding prints the
# fuzzer's report (with the input in Base64) and fails the run.
set -euo pipefail
dir=$1
total=${FUZZ_SECONDS:-60}
targets=()
for t in "$dir"/fuzz_*; do [ -x "$t" ] && targets+=("$t"); done
if [ ${#targets[@]} -eq 0 ]; then echo "no fuzz targets"; exit 0; fi
each=$(( total / ${#targets[@]} )); [ "$each" -lt 10 ] && each=10
failed=0
for t in "${targets[@]}"; do
  scratch=$(mktemp -d)
  mkdir "$scratch/corpus"
  echo "fuzzing $(basename "$t") for ${each}s"
  if "$t" -max_total_time="$each" -print_final_stats=0 -artifact_prefix="$scratch/" \
       "$scratch/corpus" >"$scratch/log" 2>&1; then
    tail -1 "$scratch/log"
  else
    tail -60 "$scratch/log"
    echo "FAILED: $(basename "$t")"
    failed=1
  fi
  rm -rf "$scratch"
done
exit "$failed"
