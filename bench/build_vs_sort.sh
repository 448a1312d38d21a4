#!/usr/bin/env bash
# BUILD of the department key from 1,000,000 generated records against GNU
# sort of the same 1,000,000 lines (25-byte key and record number, C locale),
# run side by side; prints both times and the ratio. $1: a build directory
# configured with -DLENSLOG_BENCH=ON.
set -euo pipefail
bench=$1/bench/bench_keyfile
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
awk 'BEGIN { for (r = 1; r <= 1000000; r++)
  printf "%-10s%-15s%010d\n", "D" (r * 7919) % 97, "M" (r * 104729) % 1013, r }' > "$tmp/lines"
start=$(date +%s%N)
LC_ALL=C sort "$tmp/lines" > "$tmp/sorted"
sort_ms=$(( ($(date +%s%N) - start) / 1000000 ))
build_ms=$("$bench" --benchmark_filter='BM_Build/1000000/0' --benchmark_format=csv 2>/dev/null |
  awk -F, '/BM_Build/ { printf "%d", $3 }')
echo "GNU sort of 1M lines: ${sort_ms} ms"
echo "BUILD of 1M entries:  ${build_ms} ms"
awk -v b="$build_ms" -v s="$sort_ms" 'BEGIN { printf "ratio BUILD / sort: %.2f\n", b / s }'
