#!/usr/bin/env bash
# The stored and the printed bytes, read a second time by format_audit.py
# from the file layouts alone: a directory filled by lenslog-db (a 300-record
# sample and a few awkward records, one deleted), the three reports printed
# to their text files by the program on a real terminal (tmux), then every
# file decoded and every report rebuilt from the CSV export.
#   format_audit_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
E2E_NAME=format_audit
source "$here/tmux_lib.sh"
data="$work/data"
mkdir "$data"

# The owner identifier and constant are build settings.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt" 2>/dev/null; }
owner_id=${LENSLOG_OWNER_ID:-$(cache_value LENSLOG_OWNER_ID)}
owner_constant=${LENSLOG_OWNER_CONSTANT:-$(cache_value LENSLOG_OWNER_CONSTANT)}
[ -n "$owner_id" ] && [ -n "$owner_constant" ] || fail "no owner identifier or constant in $build/CMakeCache.txt"

add() { "$db" -C "$data" add "$@" >/dev/null || fail "lenslog-db add $*"; }
"$db" -C "$data" sample 300 >/dev/null
add DEPT=studio MAKE=Arca MODEL=F-Line VENDER=Calumet COST=1.05
add DEPT=STUDIO MAKE=zeiss MODEL=Planar VENDER=calumet COST=-250.50 "NOTES=credit note, returned lens"
add DEPT=Études MAKE=Leica MODEL=M6 VENDER="Größe Optik" COST=9499999.99 ZIP=80331 CITY=München
add MODEL=Loose DISC="no keys but vendor" VENDER=Adorama COST=12
add DISC="no key values at all" COST=3 "NOTES=$(printf 'x%.0s' $(seq 1 254))!"
add DEPT=Lab MAKE=Nikon MODEL=F3 COST=450 PURCHASED=1/5/91 "NOTES=$(printf 'n%.0s' $(seq 1 252))"
for n in 2 150 299; do "$db" -C "$data" delete "$n" >/dev/null || fail "lenslog-db delete $n"; done
add DEPT=Lab MAKE=Arca MODEL=Swiss COST=0.01 "NOTES=takes a freed block"
# A put that moves a record in two keys and shortens a two-block memo.
"$db" -C "$data" put 305 MAKE=Sinar "NOTES=now one block" >/dev/null || fail "lenslog-db put 305"

# The program: the owner, then each report to its text file.
session=audit
status_file="$work/status"
T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$data" \
  env PATH="/usr/bin:/bin" TERM=xterm-256color sh -c 'ulimit -c 0; "$0"; echo $? >"'"$status_file"'"' "$program"
wait_for "Your Name"
S send-keys "Ann Lee" Enter "Lens & Light Studio" Enter
wait_for "Records Listed By Make"
for report in "3 MAKE" "4 DEPT" "5 VENDOR"; do
  set -- $report
  S send-keys Home
  for _ in $(seq 1 "$1"); do S send-keys Down; done
  S send-keys Enter
  wait_for "PRINT REPORTS BY $2"
  S send-keys Down Down Enter
  wait_gone "Printing Report"
  wait_for "PRINT REPORTS BY $2"
  S send-keys Escape
  wait_for "Records Listed By Make"
done
S send-keys End Enter
for _ in $(seq 1 100); do [ -s "$status_file" ] && break; sleep 0.05; done
[ "$(cat "$status_file" 2>/dev/null)" = 0 ] || fail "the program ended with $(cat "$status_file" 2>/dev/null)"

"$db" -C "$data" export --csv >"$data/export.csv" || fail "lenslog-db export failed"
# FORMAT_AUDIT_KEEP=DIR keeps a copy of the files for a closer look.
[ -n "${FORMAT_AUDIT_KEEP:-}" ] && cp -r "$data/." "$FORMAT_AUDIT_KEEP/"
python3 "$here/format_audit.py" "$data" "$data/export.csv" "$owner_id" "$owner_constant" || exit 1
