#!/usr/bin/env bash
# The operator's daily job on a terminal, in one run of the program: three
# items added through the department list, seen in key order with the
# Present Value, one cost changed, one item deleted, the department report
# printed to DEPT.TXT and its totals read back. The files are checked by
# lenslog-db after every step (on a copy, as the running program holds the
# lock; every change is in the change log on disk before the program goes
# on, and the files take it at the log's next checkpoint).
set -euo pipefail
build="$(cd "$1" && pwd)"
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
E2E_NAME=operator
source "$(dirname "$0")/tmux_lib.sh"
session=op
data="$work/data"
mkdir "$data"

# checked STEP: the files as they are now pass lenslog-db check, but for
# the changes waiting in the change log, which a repair writes to them.
checked() {
  rm -rf "$work/copy"
  cp -r "$data" "$work/copy"
  local found
  found=$("$db" -C "$work/copy" check) && return
  grep -v '\.JNL' <<<"$found" && fail "after $1: $found"
  "$db" -C "$work/copy" list >/dev/null
  "$db" -C "$work/copy" check >/dev/null || fail "after $1, repaired: $("$db" -C "$work/copy" check)"
}
# field TEXT: types TEXT into the field under the cursor and completes it.
field() {
  S send-keys -l "$1"
  S send-keys Enter
}
# add DEPT MAKE DESCRIPTION COST NOTES: one item through the add form, the
# notes ended by Enter on the last line, which writes the record.
add() {
  wait_for "Record will be Added"
  text_at 4 12 "          "
  field "$1"
  field "$2"
  field ""
  field ""
  field "$3"
  field ""
  field "$4"
  for _ in 1 2 3 4 5 6 7 8; do field ""; done
  S send-keys -l "$5"
  S send-keys Enter Enter Enter Enter
}
# dept_row N DEPT DESCRIPTION COST: list row N of the department list.
dept_row() {
  text_at $((9 + $1)) 5 "$2"
  text_at $((9 + $1)) 36 "$3"
  text_at $((9 + $1)) 64 "$4"
}
present_value() { text_at 20 51 "Present Value: $1"; }

tmux -L "$sock" -f "$work/tmux.conf" new-session -d -s op -x 80 -y 25 -c "$data" \
  sh -c 'ulimit -c 0; "$0"; echo $? >"$1"' "$program" "$work/status"

# First start: the owner form, then the main menu with the owner's name.
wait_for "Your Name   :"
field "Dana Reyes"
field "Northside Photo"
wait_for "Quit Equipment Program"
text_at 2 37 "Dana Reyes"
checked "the owner form"

# The department list of an empty file opens the add form at once.
S send-keys Down Enter
add studio hasselblad "medium format body" 2450.00 "serviced in march"
add darkroom beseler enlarger 375.25 ""
add lighting profoto "flash head" 1899.99 "two heads"
wait_for "Record will be Added"
S send-keys Escape
wait_for "Photography Equipment Listed By \"DEPT\""
dept_row 1 DARKROOM ENLARGER "      \$375.25"
dept_row 2 LIGHTING "FLASH HEAD" "    \$1,899.99"
dept_row 3 STUDIO "MEDIUM FORMAT BODY" "    \$2,450.00"
present_value " \$4,725.24"
checked "three items added"
[ "$("$db" -C "$work/copy" get 3 | grep NOTES)" = "NOTES      TWO HEADS" ] ||
  fail "the notes of the third item: $("$db" -C "$work/copy" get 3)"

# A new cost for the lighting item, under the bar as the last one written:
# the total moves by the difference.
S send-keys Enter
wait_for "Record will be Changed"
text_at 4 12 "LIGHTING"
S send-keys Enter Enter Enter Enter Enter Enter
S send-keys -l "2100"
S send-keys C-Enter
wait_for "Photography Equipment Listed By \"DEPT\""
dept_row 2 LIGHTING "FLASH HEAD" "    \$2,100.00"
present_value " \$4,925.25"
checked "a cost changed"

# The darkroom item deleted: its cost leaves the total.
S send-keys Up DC
wait_for "Press Enter to Delete"
text_at 4 12 "DARKROOM"
S send-keys Enter
wait_for "Photography Equipment Listed By \"DEPT\""
dept_row 1 LIGHTING "FLASH HEAD" "    \$2,100.00"
dept_row 2 STUDIO "MEDIUM FORMAT BODY" "    \$2,450.00"
text_at 12 5 "          "
present_value " \$4,550.00"
checked "an item deleted"

# The department report to DEPT.TXT.
S send-keys Escape
wait_for "Quit Equipment Program"
S send-keys Home Down Down Down Down Enter
wait_for "PRINT REPORTS BY DEPT"
S send-keys Down Down Enter
# Done when the notice has gone and the file ends with its page's form feed.
report_done() {
  [ -s "$data/DEPT.TXT" ] && ! screen | grep -qF "Printing Report" &&
    [ "$(tail -c 2 "$data/DEPT.TXT" | od -An -tx1 | tr -d ' ')" = "0c0d" ]
}
for _ in $(seq 1 200); do
  report_done && break
  sleep 0.05
done
report_done || fail "the department report never ended with its form feed"
report=$(tr -d '\r' <"$data/DEPT.TXT")
total_line() { grep -a "^$1" <<<"$report" || fail "DEPT.TXT has no line '$1'"; }
# total LINE_START AMOUNT: the line ends in column 77 with the amount.
total() {
  local line
  line=$(total_line "$1")
  [ "${#line}" = 77 ] && [ "${line:65:12}" = "$(printf '%12s' "$2")" ] ||
    fail "DEPT.TXT: wanted '$1 ... $2' in columns 66 to 77, got '$line'"
}
total "Total Cost LIGHTING " 2,100.00
total "Total Cost STUDIO " 2,450.00
total "Grand Total All Equipment:" 4,550.00
grep -aq "DARKROOM" <<<"$report" && fail "the deleted item is in the report"
checked "the department report"

# Esc back to the main menu and out: exit code 0, the files still sound.
S send-keys Escape
wait_for "Quit Equipment Program"
S send-keys Escape
for _ in $(seq 1 100); do
  [ -s "$work/status" ] && break
  sleep 0.05
done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "exit status '$(cat "$work/status" 2>/dev/null)'"
"$db" -C "$data" check >/dev/null || fail "after the end: $("$db" -C "$data" check)"
# A clean end leaves no change log behind.
leftover=$(find "$data" -maxdepth 1 -name "*.JNL")
[ -z "$leftover" ] || fail "the end left $leftover"
echo "operator_test: passed"
