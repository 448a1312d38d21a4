#!/usr/bin/env bash
# End-to-end test of lenslog-db against real files: add, list in every order,
# put, delete, pack, check on a sound and on damaged directories, the CSV
# export/import round trip, the refusal while another program holds the files,
# and every kind of bad input (exit status 2, nothing written).
set -uo pipefail
db="$1/tools/lenslog_db/lenslog-db"
source "$(dirname "$0")/db_lib.sh"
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
grep -q 'line 6: DEPT' "$work/err" || fail "import names the bad row: $(cat "$work/err")"
[ "$(digest "$c")" = "$before" ] || fail "a bad import wrote something"
expect 2 -C "$s" sample 5   # not an empty directory

# --- an import is one operation: a write that fails half-way adds nothing
f="$work/full"; cp -r "$c" "$f"
for _ in 1 2 3 4 5 6 7 8; do cat "$work/sample.csv"; done | awk 'NR == 1 || !/^RECORD/' >"$work/many.csv"
before=$(digest "$f")
# Files may not grow past 40 KB: the import's writes fail on the way.
(trap '' XFSZ; ulimit -f 40; exec "$db" -C "$f" import --csv "$work/many.csv") >"$work/out" 2>"$work/err"; got=$?
[ "$got" -eq 3 ] || fail "an import whose writes fail exited $got, not 3"
grep -q 'cannot write .*/LENSLG\.\(DAT\|MEM\): File too large; nothing was imported' "$work/err" ||
  fail "failed import: $(cat "$work/err")"
[ "$(digest "$f")" = "$before" ] || fail "a failed import left something behind"
expect 0 -C "$f" check
# A header without rows adds nothing and changes no byte.
out=$(printf 'dept;make\r\n' | "$db" -C "$f" import --csv - 2>"$work/err") || fail "empty import: $(cat "$work/err")"
[ "$out" = "imported 0 records" ] && [ "$(digest "$f")" = "$before" ] || fail "an empty import: $out"

# --- streaming output: a full disk fails loudly, a closed pipe quietly
"$db" -C "$s" export >/dev/full 2>"$work/err"; got=$?
[ "$got" -eq 4 ] || fail "export > /dev/full exited $got, not 4"
grep -q 'cannot write the output: No space left on device' "$work/err" || fail "full disk: $(cat "$work/err")"
[ "$("$db" -C "$s" export --csv 2>"$work/err" | head -n 1)" = "RECORD,DEPT,MAKE,MODEL,SN,DISC,PURCHASED,COST,VENDER,CONTACT,ADDRESS1,ADDRESS2,CITY,STATE,ZIP,PHONE,ACCNUMBE,PAYMENT,NOTES$(printf '\r')" ] ||
  fail "export | head"
[ ! -s "$work/err" ] || fail "a closed pipe gave a message: $(cat "$work/err")"
# The report writes its sections from a thread of its own: the same ends.
"$db" -C "$s" report dept >/dev/full 2>"$work/err"; got=$?
[ "$got" -eq 4 ] && grep -q 'cannot write the output: No space left on device' "$work/err" ||
  fail "report > /dev/full exited $got: $(cat "$work/err")"
"$db" -C "$s" report dept -o /dev/full 2>"$work/err"; got=$?
[ "$got" -eq 4 ] && grep -q 'cannot write /dev/full: No space left on device' "$work/err" ||
  fail "report -o /dev/full exited $got: $(cat "$work/err")"
"$db" -C "$work/report_pipe" sample 3000 >/dev/null 2>&1 || fail "sample 3000"  # more than a pipe holds
"$db" -C "$work/report_pipe" report dept 2>"$work/err" | head -n 2 >/dev/null; got=${PIPESTATUS[0]}
[ "$got" -eq 141 ] && [ ! -s "$work/err" ] || fail "report | head exited $got: $(cat "$work/err")"

# --- JSON Lines: one object per record, the cost a number
expect 0 -C "$s" export --json
echo "$out" | python3 -c '
import json, sys
rows = [json.loads(line) for line in sys.stdin]
assert len(rows) == 40, len(rows)
assert all(isinstance(r["COST"], (int, float)) and isinstance(r["record"], int) for r in rows)
assert list(rows[0])[:3] == ["record", "DEPT", "MAKE"], list(rows[0])
' || fail "export --json is not JSON Lines of the records"
expect 0 -C "$s" get 3 --json
[ "$(echo "$out" | python3 -c 'import json,sys; print(json.load(sys.stdin)["record"])')" = 3 ] || fail "get --json: $out"
expect 2 -C "$s" list --json --csv

# --- directories: sample and import make them, the rest need them
expect 0 -C "$work/new/deeper" sample 3
[ -f "$work/new/deeper/LENSLG.DAT" ] || fail "sample made no directory"
expect 3 -C "$work/nowhere" list
grep -q "no such directory $work/nowhere" "$work/err" || fail "missing directory: $(cat "$work/err")"
[ ! -e "$work/nowhere" ] || fail "list made a directory"

# --- import from a pipe, as spreadsheets write it: a byte order mark, CRLF,
# semicolons, header names in lower case with blanks, empty lines
p="$work/piped"
python3 - "$work/sample.csv" "$work/semi.csv" <<'PY'
import csv, sys
rows = list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))
rows[0] = [" " + name.lower() + " " for name in rows[0]]
with open(sys.argv[2], "w", newline="", encoding="utf-8-sig") as f:
    w = csv.writer(f, delimiter=";", lineterminator="\r\n")
    for i, row in enumerate(rows):
        if i % 7 == 6: f.write("\r\n")
        w.writerow(row)
PY
out=$(cat "$work/semi.csv" | "$db" -C "$p" import --csv - 2>"$work/err") || fail "import from a pipe: $(cat "$work/err")"
[ "$out" = "imported 40 records" ] || fail "import from a pipe said: $out"
expect 0 -C "$p" export --csv
[ "$out" = "$(cat "$work/sample.csv")" ] || fail "the piped import differs from its source"

# --- the files are refused while another program holds them
# This shell takes the lock Lenslog takes, on a descriptor of its own.
exec 9<"$s/LENSLG.DAT"
flock -x 9
expect 3 -C "$s" list
grep -q 'in use by another program' "$work/err" || fail "refusal message: $(cat "$work/err")"
expect 3 -C "$s" pack
exec 9<&-
expect 0 -C "$s" list

# --- readers share the files; a writer is told which program holds them
b="$work/big"
expect 0 -C "$b" sample 2000
# The export fills a pipe nobody reads and waits, holding its shared lock.
mkfifo "$work/fifo"
sleep 30 <"$work/fifo" &
sleeper=$!
"$db" -C "$b" export >"$work/fifo" &
exporter=$!
for _ in $(seq 100); do grep -q "FLOCK.*READ" /proc/locks && break; sleep 0.05; done
expect 0 -C "$b" list --by make
expect 3 -C "$b" add DEPT=x
grep -q 'in use by another lenslog-db (process [0-9]*)' "$work/err" || fail "reader holds it: $(cat "$work/err")"
kill "$sleeper"
wait "$exporter"; got=$?
[ "$got" -eq 141 ] || fail "the export whose reader went away exited $got, not 141"
if [ "$(id -u)" -ne 0 ]; then
  chmod a-w "$b/LENSLG.DAT"
  expect 3 -C "$b" add DEPT=x
  grep -q 'LENSLG.DAT is write-protected: add changes the files' "$work/err" || fail "write-protected: $(cat "$work/err")"
  chmod u+w "$b/LENSLG.DAT"
fi

# --- check on damaged directories: exit 1, each problem with its file
m="$work/memo"; cp -r "$s" "$m"
printf '\x63\x00\x00\x00' | dd of="$m/LENSLG.MEM" bs=1 seek=6 conv=notrunc status=none
expect 1 -C "$m" check
echo "$out" | grep -q 'LENSLG.MEM: record [0-9]*: memo block 99 lies outside the file' || fail "memo damage: $out"
k="$work/key"; cp -r "$s" "$k"; rm "$k/LENSLG.K02"
expect 1 -C "$k" check
echo "$out" | grep -q 'LENSLG.K02: is missing' || fail "missing key: $out"
before=$(digest "$k")
expect 1 -C "$k" check
[ "$(digest "$k")" = "$before" ] || fail "check wrote to a directory that needs a repair"
# A reader repairs as Lenslog's start does, and says so.
expect 0 -C "$k" list
grep -q 'rebuilding key files for .*/LENSLG.DAT' "$work/err" || fail "repair notice: $(cat "$work/err")"
[ "$(echo "$out" | wc -l)" -eq 41 ] || fail "list after the repair"
expect 0 -C "$k" check
h="$work/header"; cp -r "$s" "$h"
printf '\x01' | dd of="$h/LENSLG.DAT" bs=1 seek=10 conv=notrunc status=none
expect 1 -C "$h" check
echo "$out" | grep -q 'LENSLG.DAT: the header checksum is wrong' || fail "header damage: $out"

expect 0 --help
echo "$out" | grep -q 'import --csv FILE' || fail "help text"

if [ "$failures" -ne 0 ]; then echo "lenslog_db_test: $failures failures"; exit 1; fi
echo "lenslog_db_test: passed"
