#!/usr/bin/env bash
# lenslog-db export --csv against sqlite3 -csv of the same rows, in one run:
# RECORDS sample records, imported into SQLite from their own export (table
# `item`), then `export --csv > FILE` and `sqlite3 -csv DB "select * from
# item" > FILE` RUNS times each, one after the other; it prints the medians,
# the ratio (goal at most 0.5) and the peak memory of each.
#
#   bench/export_peers.sh BUILD_DIR [RECORDS] [RUNS]   (default 1000000 5)
#
# BUILD_DIR: any Release build directory (lenslog-db is all it needs).
set -euo pipefail
db=$1/tools/lenslog_db/lenslog-db
records=${2:-1000000}
runs=${3:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$db" -C "$tmp/made" sample "$records" >/dev/null
"$db" -C "$tmp/made" export --csv >"$tmp/rows.csv"
sqlite3 "$tmp/peer.db" ".import --csv $tmp/rows.csv item"

: >"$tmp/figures"
for _ in $(seq "$runs"); do
  /usr/bin/time -f "export %e %M" -a -o "$tmp/figures" "$db" -C "$tmp/made" export --csv >"$tmp/ours.csv"
  /usr/bin/time -f "sqlite3 %e %M" -a -o "$tmp/figures" sqlite3 -csv "$tmp/peer.db" "select * from item" >"$tmp/peer.csv"
done

median() { awk -v n="$1" '$1 == n { print $2 }' "$tmp/figures" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { awk -v n="$1" '$1 == n && $3 > m { m = $3 } END { printf "%.1f", m / 1024 }' "$tmp/figures"; }
ours=$(median export) peer=$(median sqlite3)
echo "export of $records records ($(du -k "$tmp/ours.csv" | cut -f1) KB of CSV), median of $runs runs"
printf "  %-44s %7.2f s   peak %6s MB\n" "lenslog-db export --csv > FILE" "$ours" "$(peak export)"
printf "  %-44s %7.2f s   peak %6s MB\n" "sqlite3 -csv DB \"select * from item\" > FILE" "$peer" "$(peak sqlite3)"
awk -v ours="$ours" -v peer="$peer" 'BEGIN {
  r = ours / peer; printf "  export / sqlite3: ratio %.2f (goal <= 0.50: %s)\n", r, r <= 0.5 ? "met" : "NOT met" }'
