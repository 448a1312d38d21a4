#!/usr/bin/env bash
# The engine against its peers on the same generated records, in one run:
# BUILD against SQLite's CREATE INDEX, BUILD with a 1 MB sort area (its key
# files compared with cmp), PACK against SQLite's DELETE + VACUUM, and the
# sort alone (BUILD from memory) against GNU sort in the C locale; then the
# department report against SQLite (bench/report_peers.sh).
#
#   bench/peers.sh BUILD_DIR [RECORDS]     (default 1000000; 100000 is quick)
#
# BUILD_DIR: a build directory configured with -DLENSLOG_BENCH=ON.
set -euo pipefail
bench=$1/bench/bench_peers
records=${2:-1000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$bench" "$records" "$tmp" | tee "$tmp/figures"

same=yes
for k in K01 K02 K03; do
  cmp -s "$tmp/full_sort_area/LENSLG.$k" "$tmp/small_sort_area/LENSLG.$k" || same=no
done
echo "  key files of BUILD with a 1 MB sort area identical to the default's (cmp): $same"

figure() { awk -v n="$1" '$1 == n { print $2 }' "$tmp/figures"; }
# GNU sort as it comes (several threads), and on one thread as BUILD sorts.
for threads in "" 1; do
  total=0
  for key in by_dept by_make by_vender; do
    start=$(date +%s%N)
    LC_ALL=C sort ${threads:+--parallel=$threads} "$tmp/$key" > "$tmp/$key.sorted"
    total=$(( total + $(date +%s%N) - start ))
  done
  awk -v ours="$(figure build_memory)" -v gnu="$total" -v peer="GNU sort${threads:+ --parallel=1} x3" 'BEGIN {
    printf "  %-34s %8.3f s   %-28s %8.3f s   ratio %.2f\n",
      "sort alone (BUILD from memory) x3", ours, peer, gnu / 1e9, ours / (gnu / 1e9) }'
done
"$(dirname "$0")/report_peers.sh" "$1" "$records"
[ "$same" = yes ]
