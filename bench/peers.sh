#!/usr/bin/env bash
# The engine against its peers on the same generated records, in one run,
# each ratio printed with its goal:
#   - BUILD against SQLite's CREATE INDEX at 200 000 records and at RECORDS
#     (goals 0.2 and, from 1 000 000 on, 0.1), BUILD with a 1 MB sort area
#     (its key files compared with cmp), PACK against SQLite's DELETE +
#     VACUUM and the sort alone (BUILD from memory) against GNU sort in the
#     C locale (bench_peers);
#   - durable ADD, PUT and DELETE against SQLite's rollback journal and WAL,
#     synchronous=FULL, 1000 of each on a base of 100 000 records, so that
#     ten statements of each lie above its 99th percentile (goals: medians
#     at most 0.5 times the journal's, p99 at most the journal's), each beside the
#     replay of its own writes and commits: its record in the change log and
#     that commit, and now and then a checkpoint making the held writes to
#     the files (bench_durable);
#   - the department list's opening against a plain read of the data file,
#     at 100 000 records and at RECORDS, median of 9 (bench_browse);
#   - export --csv against sqlite3 -csv (bench/export_peers.sh);
#   - the department report against SQLite (bench/report_peers.sh).
#
#   bench/peers.sh BUILD_DIR [RECORDS]     (default 1000000; 200000 is quick)
#
# BUILD_DIR: a build directory configured with -DLENSLOG_BENCH=ON.
set -euo pipefail
bench=$1/bench
records=${2:-1000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
same=yes

# build_peers N: the bulk work on N records.
build_peers() {
  local n=$1 dir=$tmp/build_$1
  mkdir -p "$dir"
  "$bench/bench_peers" "$n" "$dir" | tee "$dir/figures"
  for k in K01 K02 K03; do
    cmp -s "$dir/full_sort_area/LENSLG.$k" "$dir/small_sort_area/LENSLG.$k" || same=no
  done
  echo "  key files of BUILD with a 1 MB sort area identical to the default's (cmp): $same"
  figure() { awk -v n="$1" '$1 == n { print $2 }' "$dir/figures"; }
  awk -v ours="$(figure build)" -v peer="$(figure create_index)" -v n="$n" 'BEGIN {
    goal = n >= 1000000 ? 0.10 : 0.20; r = ours / peer
    printf "  BUILD / CREATE INDEX x3 at %d records: %.2f (goal <= %.2f: %s)\n", n, r, goal, r <= goal ? "met" : "NOT met" }'
  # GNU sort as it comes (several threads), and on one thread as BUILD sorts.
  for threads in "" 1; do
    local total=0
    for key in by_dept by_make by_vender; do
      local start
      start=$(date +%s%N)
      LC_ALL=C sort ${threads:+--parallel=$threads} "$dir/$key" > "$dir/$key.sorted"
      total=$(( total + $(date +%s%N) - start ))
    done
    awk -v ours="$(figure build_memory)" -v gnu="$total" -v peer="GNU sort${threads:+ --parallel=1} x3" 'BEGIN {
      printf "  %-34s %8.3f s   %-28s %8.3f s   ratio %.2f\n",
        "sort alone (BUILD from memory) x3", ours, peer, gnu / 1e9, ours / (gnu / 1e9) }'
  done
  rm -rf "$dir"
}

[ "$records" -ne 200000 ] && build_peers 200000
build_peers "$records"
echo
"$bench/bench_durable" "$tmp/durable" 100000 1000
rm -rf "$tmp/durable"
echo
for n in 100000 "$records"; do
  mkdir -p "$tmp/browse"
  "$bench/bench_browse" "$n" "$tmp/browse" 9 | sed -n '1p;$p'
  rm -rf "$tmp/browse"
done
echo
"$(dirname "$0")/export_peers.sh" "$1" "$records"
echo
"$(dirname "$0")/report_peers.sh" "$1" "$records"
[ "$same" = yes ]
