#!/usr/bin/env bash
# lenslog-db on whole inventories against sqlite3, in one run:
#
#   import --csv of ROWS rows into a new directory   against   sqlite3 .import
#     of the same CSV into a new database plus its three CREATE INDEX (the
#     columns of the three keys, upper-cased as the keys are)
#   sample ROWS                                       (the same bulk path)
#   export --csv and list of the ROWS records         (streaming output)
#
# Each is run RUNS times (the two importers alternately); it prints the
# medians, the ratio import / sqlite3 (goal at most 1.0) and the peak memory
# of each command as /usr/bin/time -v reports it (goals: import and sample
# at most 128 MB, export and list at most 32 MB).
#
#   bench/import_vs_sqlite.sh BUILD_DIR [ROWS] [RUNS]   (default 1000000 3)
#
# BUILD_DIR: any Release build directory (lenslog-db is all it needs).
set -euo pipefail
db=$1/tools/lenslog_db/lenslog-db
rows=${2:-1000000}
runs=${3:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$db" -C "$tmp/made" sample "$rows" >/dev/null
"$db" -C "$tmp/made" export --csv >"$tmp/rows.csv"
cat >"$tmp/peer.sql" <<SQL
.mode csv
.import $tmp/rows.csv items
CREATE INDEX by_dept ON items(upper(DEPT), upper(MAKE));
CREATE INDEX by_make ON items(upper(MAKE), upper(MODEL));
CREATE INDEX by_vender ON items(upper(VENDER));
SQL

# measure NAME COMMAND...: appends "NAME SECONDS PEAK_KB" to the figures.
measure() {
  local name=$1; shift
  /usr/bin/time -f "$name %e %M" -o "$tmp/one" "$@" >/dev/null
  cat "$tmp/one" >>"$tmp/figures"
}
: >"$tmp/figures"
for _ in $(seq "$runs"); do
  rm -rf "$tmp/into" "$tmp/peer.db" "$tmp/sampled"
  measure import "$db" -C "$tmp/into" import --csv "$tmp/rows.csv"
  measure sqlite3 sqlite3 "$tmp/peer.db" <"$tmp/peer.sql"
  measure sample "$db" -C "$tmp/sampled" sample "$rows"
  measure export "$db" -C "$tmp/into" export --csv
  measure list "$db" -C "$tmp/into" list --by dept
done
"$db" -C "$tmp/into" check >/dev/null || { echo "the imported directory does not pass check"; exit 1; }
[ "$("$db" -C "$tmp/into" export --csv | cmp - "$tmp/rows.csv" && echo same)" = same ] ||
  { echo "the export of the import differs from its CSV"; exit 1; }

# median NAME FIELD: the median of a figure (2 seconds, 3 peak KB).
median() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$tmp/figures" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
peak() { awk -v n="$1" '$1 == n && $3 > m { m = $3 } END { printf "%.1f", m / 1024 }' "$tmp/figures"; }
echo "$rows rows, $(du -k "$tmp/rows.csv" | cut -f1) KB of CSV, median of $runs runs"
for name in import sqlite3 sample export list; do
  printf "  %-8s %8.2f s   peak %7s MB\n" "$name" "$(median "$name" 2)" "$(peak "$name")"
done
awk -v ours="$(median import 2)" -v peer="$(median sqlite3 2)" \
  'BEGIN { printf "  import / sqlite3 .import + CREATE INDEX x3: ratio %.2f (goal at most 1.0)\n", ours / peer }'
