#!/usr/bin/env bash
# End-to-end test of lenslog-db against real files: add, list in every order,
# put, delete, pack, check on a sound and on damaged directories, the CSV
# export/import round trip, the refusal while another program holds the files,
# and every kind of bad input (exit status 2, nothing written).
set -uo pipefail
db="$1/tools/lenslog_db/lenslog-db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# expect STATUS COMMAND...: runs lenslog-db, keeps its output in $out.
expect() {
  local want=$1; shift
  out=$("$db" "$@" 2>"$work/err"); local got=$?
  [ "$got" -eq "$want" ] || fail "lenslog-db $* exited $got, not $want: $(cat "$work/err")"
}
# The first column of a list (the record numbers), one line.
numbers() { echo "$out" | awk 'NR > 1 { printf "%s ", $1 }'; }
digest() { (cd "$1" && cat LENSLG.* | md5sum); }

# --- add, list in each order, get, put, delete
d="$work/small"; mkdir "$d"
expect 0 -C "$d" add DEPT=Studio MAKE=Nikon MODEL=F3HP VENDER=Beta COST=450 PURCHASED=1/5/91 "NOTES=shutter serviced"
[ "$out" = "added record 1" ] || fail "add said: $out"
expect 0 -C "$d" add DEPT=Archive MAKE=Canon VENDER=Gamma
expect 0 -C "$d" add dept=lab make=Arca vender=Alpha
expect 0 -C "$d" list;              [ "$(numbers)" = "1 2 3 " ] || fail "file order: $(numbers)"
expect 0 -C "$d" list --by dept;    [ "$(numbers)" = "2 3 1 " ] || fail "dept order: $(numbers)"
expect 0 -C "$d" list --by make;    [ "$(numbers)" = "3 2 1 " ] || fail "make order: $(numbers)"
expect 0 -C "$d" list --by vendor;  [ "$(numbers)" = "3 1 2 " ] || fail "vendor order: $(numbers)"
expect 0 -C "$d" get 1
echo "$out" | grep -q '^PURCHASED  1/05/91$' || fail "get 1 date: $out"
echo "$out" | grep -q '^COST       450.00$' || fail "get 1 cost: $out"
echo "$out" | grep -q '^NOTES      shutter serviced$' || fail "get 1 notes: $out"
expect 0 -C "$d" put 1 MAKE=Leica "NOTES=Größe ½"
expect 0 -C "$d" list --by make;    [ "$(numbers)" = "3 2 1 " ] || fail "make order after put: $(numbers)"
expect 0 -C "$d" get 1 --csv
echo "$out" | grep -q '^1,Studio,Leica,F3HP,.*,Größe ½' || fail "get --csv: $out"
expect 0 -C "$d" delete 2
expect 2 -C "$d" get 2
expect 0 -C "$d" list --by dept;    [ "$(numbers)" = "3 1 " ] || fail "dept order after delete: $(numbers)"
expect 0 -C "$d" check
expect 0 -C "$d" pack
expect 0 -C "$d" list;              [ "$(numbers)" = "1 2 " ] || fail "renumbered by pack: $(numbers)"
expect 0 -C "$d" get 1
echo "$out" | grep -q '^NOTES      Größe ½$' || fail "memo after pack: $out"
expect 0 -C "$d" check
[ ! -e "$d/LENSLG.T00" ] && [ ! -e "$d/LENSLG.M00" ] || fail "pack left its work files"

# --- bad input: exit 2, a message, nothing written
before=$(digest "$d")
for bad in "add FOO=1" "add DEPT=Photography" "add MAKE=Canon€" "add COST=12a" \
           "add COST=1000000000" "add COST=1.234" "add PURCHASED=13/1/90" "add PURCHASED=2/29/00" \
           "put 9 DEPT=x" "delete 9" "get 0" "list --by model" "frobnicate"; do
  # shellcheck disable=SC2086
  expect 2 -C "$d" $bad
  [ -s "$work/err" ] || fail "no message for: $bad"
done
[ "$(digest "$d")" = "$before" ] || fail "bad input changed the files"

# --- export / import round trip, and an import with one bad row
s="$work/sample"; mkdir "$s"
expect 0 -C "$s" sample 40
expect 0 -C "$s" check
expect 0 -C "$s" export --csv; echo "$out" > "$work/sample.csv"
c="$work/copy"; mkdir "$c"
expect 0 -C "$c" import --csv "$work/sample.csv"
[ "$out" = "imported 40 records" ] || fail "import said: $out"
expect 0 -C "$c" export --csv
[ "$out" = "$(cat "$work/sample.csv")" ] || fail "export of the import differs"
expect 0 -C "$s" export;  [ "$(echo "$out" | wc -l)" -eq 41 ] || fail "text export lines"
# Row 6 gets a department longer than its field.
awk -F, -v OFS=, 'NR == 6 { $2 = "Photography" } { print }' "$work/sample.csv" > "$work/bad.csv"
before=$(digest "$c")
expect 2 -C "$c" import --csv "$work/bad.csv"
grep -q 'row 6: DEPT' "$work/err" || fail "import names the bad row: $(cat "$work/err")"
[ "$(digest "$c")" = "$before" ] || fail "a bad import wrote something"
expect 2 -C "$s" sample 5   # not an empty directory

# --- the files are refused while another program holds them
# This shell takes the lock Lenslog takes, on a descriptor of its own.
exec 9<"$s/LENSLG.DAT"
flock -x 9
expect 3 -C "$s" list
grep -q 'in use by another program' "$work/err" || fail "refusal message: $(cat "$work/err")"
expect 3 -C "$s" pack
exec 9<&-
expect 0 -C "$s" list

# --- check on damaged directories: exit 1, each problem with its file
m="$work/memo"; cp -r "$s" "$m"
printf '\x63\x00\x00\x00' | dd of="$m/LENSLG.MEM" bs=1 seek=6 conv=notrunc status=none
expect 1 -C "$m" check
echo "$out" | grep -q 'LENSLG.MEM: record [0-9]*: memo block 99 lies outside the file' || fail "memo damage: $out"
k="$work/key"; cp -r "$s" "$k"; rm "$k/LENSLG.K02"
expect 1 -C "$k" check
echo "$out" | grep -q 'LENSLG.K02: is missing' || fail "missing key: $out"
expect 3 -C "$k" list
grep -q 'lenslog-db build rebuilds the key files' "$work/err" || fail "missing key hint: $(cat "$work/err")"
expect 0 -C "$k" build
expect 0 -C "$k" check
h="$work/header"; cp -r "$s" "$h"
printf '\x01' | dd of="$h/LENSLG.DAT" bs=1 seek=10 conv=notrunc status=none
expect 1 -C "$h" check
echo "$out" | grep -q 'LENSLG.DAT: the header checksum is wrong' || fail "header damage: $out"

expect 0 --help
echo "$out" | grep -q 'import --csv FILE' || fail "help text"

if [ "$failures" -ne 0 ]; then echo "lenslog_db_test: $failures failures"; exit 1; fi
echo "lenslog_db_test: passed"
