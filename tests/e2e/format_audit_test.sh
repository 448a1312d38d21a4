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
cp "$data/LENSLG.DAT" "$work/undeleted.DAT"
for n in 2 150 299; do "$db" -C "$data" delete "$n" >/dev/null || fail "lenslog-db delete $n"; done
add DEPT=Lab MAKE=Arca MODEL=Swiss COST=0.01 "NOTES=takes a freed block"
# A put that moves a record in two keys and shortens a two-block memo.
"$db" -C "$data" put 305 MAKE=Sinar "NOTES=now one block" >/dev/null || fail "lenslog-db put 305"
# A deleted record's data stays as it was (record 299 was given out again).
for n in 2 150; do
  at=$((636 + (n - 1) * 346 + 5))
  cmp -s -i "$at:$at" -n 341 "$work/undeleted.DAT" "$data/LENSLG.DAT" || fail "deleting record $n changed its data"
done

# The shapes that the insertion and removal rules give, in small directories
# of their own. Department values D01..D18 fill a leaf of 17 entries.
audit() { python3 "$here/format_audit.py" "$@"; }
shape() {
  local got
  got=$(audit tree "$1/LENSLG.K01")
  [ "$got" = "$2" ] || fail "$3: the department key is '$got', expected '$2'"
}
up="$work/up"; mkdir "$up"
for n in $(seq -w 1 18); do "$db" -C "$up" add "DEPT=D$n" >/dev/null; done
shape "$up" "nodes 3: 3:2 / 1:17 2:1" "18 ascending adds"
down="$work/down"; mkdir "$down"
for n in $(seq -w 18 -1 1); do "$db" -C "$down" add "DEPT=D$n" >/dev/null; done
shape "$down" "nodes 3: 3:2 / 2:9 1:9" "18 descending adds"
for c in A B C D E F G H; do "$db" -C "$down" add "DEPT=D10$c" >/dev/null; done
shape "$down" "nodes 3: 3:2 / 2:9 1:17" "8 more into the right leaf"
"$db" -C "$down" add DEPT=D10I >/dev/null
shape "$down" "nodes 3: 3:2 / 2:10 1:17" "a full leaf passing its first entry to its left sibling"
for n in $(seq 9 18); do "$db" -C "$down" delete "$n" >/dev/null; done
shape "$down" "nodes 3: 1:17" "the left leaf emptied, the root left with one child"
"$db" -C "$down" export --csv >"$down/export.csv"
audit "$down" "$down/export.csv" "$owner_id" "$owner_constant" --files-only >"$work/down.out" ||
  fail "the small key directory: $(cat "$work/down.out")"

# Memo blocks: a freed chain goes on the free list last block first and a new
# memo takes the free head. A changed memo goes to new blocks (the free head,
# then, the free chain emptied, appended ones) and its old chain is freed
# after the record names the new one, so an interrupted put leaves one of the
# two memos whole.
memo="$work/memo"; mkdir "$memo"
long=$(printf 'm%.0s' $(seq 1 253))
"$db" -C "$memo" add DEPT=A "NOTES=$long" >/dev/null
"$db" -C "$memo" add DEPT=B "NOTES=ten chars." >/dev/null
"$db" -C "$memo" delete 1 >/dev/null
[ "$(audit memo "$memo" "$owner_id" "$owner_constant")" = "2:3 free:2,1" ] || fail "memo after delete: $(audit memo "$memo" "$owner_id" "$owner_constant")"
"$db" -C "$memo" add DEPT=C "NOTES=ten chars." >/dev/null
"$db" -C "$memo" put 2 "NOTES=$long" >/dev/null
[ "$(audit memo "$memo" "$owner_id" "$owner_constant")" = "1:2 2:1,4 free:3" ] || fail "memo after put: $(audit memo "$memo" "$owner_id" "$owner_constant")"

# The program: the owner, then each report to its text file.
session=audit
status_file="$work/status"
T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$data" \
  env PATH="/usr/bin:/bin" TERM=xterm-256color LENSLOG_LPT1="tee -a $work/lpt1" LENSLOG_LPT2="tee -a $work/lpt2" \
  sh -c 'ulimit -c 0; "$0"; echo $? >"'"$status_file"'"' "$program"
wait_for "Your Name"
S send-keys "Ann Lee" Enter "Lens & Light Studio" Enter
wait_for "Records Listed By Make"
# One record through the equipment form, its notes accepted in the form's
# 70-column box, which the data header keeps as the memo line width.
S send-keys Home Down Enter
wait_for "Present Value"
S send-keys IC
wait_for "Record will be Added"
S send-keys -l "Form"
S send-keys Enter
S send-keys -l "Hasselblad"
S send-keys Enter Enter Enter Enter Enter
S send-keys -l "1200.5"
S send-keys Enter Enter Enter Enter Enter Enter Enter Enter Enter
S send-keys -l "entered through the form"
S send-keys C-Enter
sleep 0.3
S send-keys Escape
wait_for "Present Value"
S send-keys Escape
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
# The department listing to the first printer, the make listing to the
# second.
for report in "4 DEPT" "3 MAKE"; do
  set -- $report
  S send-keys Home
  for _ in $(seq 1 "$1"); do S send-keys Down; done
  S send-keys Enter
  wait_for "PRINT REPORTS BY $2"
  [ "$2" = DEPT ] || S send-keys Down
  S send-keys Enter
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
audit "$data" "$data/export.csv" "$owner_id" "$owner_constant" --memo-width=70 --lpt1="$work/lpt1" --lpt2="$work/lpt2" || exit 1

# Packed: the live records renumbered in their order, memos re-chained, keys
# built whole. A second pack, with nothing deleted or free, changes no byte
# but the data header's stamp and checksum (offsets 75-78 and 83-84): the
# header marks the pack in progress and clears the mark, and every header
# write stamps it.
"$db" -C "$data" pack >/dev/null || fail "lenslog-db pack"
"$db" -C "$data" export --csv >"$work/packed.csv" || fail "lenslog-db export after pack"
audit "$data" "$work/packed.csv" "$owner_id" "$owner_constant" --packed --memo-width=70 || exit 1
cut -d, -f2- "$data/export.csv" | cmp -s - <(cut -d, -f2- "$work/packed.csv") ||
  fail "packing changed the records or their order"
mkdir "$work/before"; cp "$data"/LENSLG.* "$work/before/"
"$db" -C "$data" pack >/dev/null || fail "the second lenslog-db pack"
for f in MEM K01 K02 K03; do
  cmp -s "$work/before/LENSLG.$f" "$data/LENSLG.$f" || fail "a pack with nothing to drop changed LENSLG.$f"
done
changed=$( (cmp -l "$work/before/LENSLG.DAT" "$data/LENSLG.DAT" || true) | awk '$1 < 76 || ($1 > 79 && $1 < 84) || $1 > 85 { print $1 - 1 }')
[ -z "$changed" ] || fail "a pack with nothing to drop changed LENSLG.DAT at offsets $changed"
