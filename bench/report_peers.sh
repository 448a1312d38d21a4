#!/usr/bin/env bash
# The department report against SQLite writing the same rows in the same
# order through its index, on the same generated records, side by side:
#
#   ours:  lenslog-db -C DIR report dept -o FILE   (flushed after every section)
#   peer:  sqlite3 -list DB "SELECT DEPT, MAKE, MODEL, DISC, COST FROM items
#            ORDER BY upper(DEPT), upper(MAKE)" > FILE   (index by_dept)
#
#   bench/report_peers.sh BUILD_DIR [RECORDS] [RUNS]   (default 1000000, 3)
#
# SQLite's table holds every field of the records and their notes, as the
# equipment file does. Prints the median of RUNS of each and the ratio; the
# goal is a ratio of at most 0.50.
set -euo pipefail
build=$(cd "$1" && pwd)
records=${2:-1000000}
runs=${3:-3}
db="$build/tools/lenslog_db/lenslog-db"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$build/bench/bench_report_peers" "$records" "$tmp"
query="SELECT DEPT, MAKE, MODEL, DISC, COST FROM items ORDER BY upper(DEPT), upper(MAKE)"
seconds() {  # the wall time of a command, in seconds
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  echo "$(( end - start ))" | awk '{ printf "%.3f\n", $1 / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ours=() peer=()
for _ in $(seq "$runs"); do
  ours+=("$(seconds "$db" -C "$tmp/lenslog" report dept -o "$tmp/report.txt")")
  peer+=("$(seconds sh -c 'sqlite3 -list "$1" "$2" > "$3"' sh "$tmp/items.sqlite" "$query" "$tmp/sqlite.txt")")
done
o=$(printf '%s\n' "${ours[@]}" | median)
p=$(printf '%s\n' "${peer[@]}" | median)
sections=$(tr -cd '\n' < "$tmp/report.txt" | wc -c)
awk -v o="$o" -v p="$p" -v n="$records" -v runs="$runs" 'BEGIN {
  printf "\n%d records, median of %d\n", n, runs
  printf "  %-34s %8.3f s   %-28s %8.3f s   ratio %.2f\n", "department report (lenslog-db)", o, "SQLite SELECT ... ORDER BY", p, o / p
  printf "  goal: report / SQLite <= 0.50 (%s)\n", o <= p / 2 ? "met" : "NOT met"
}'
echo "  report: $(wc -c < "$tmp/report.txt") bytes, $sections lines; SQLite: $(wc -l < "$tmp/sqlite.txt") rows"
