#!/usr/bin/env bash
# The browse lists and the equipment form on a terminal: an empty file opens
# the form, records added, changed and deleted with the Present Value
# following, the notes, the locator, paging at the edges, the make and
# vendor lists; the files checked by lenslog-db after every run.
set -euo pipefail
build="$(cd "$1" && pwd)"
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
E2E_NAME=browse
source "$(dirname "$0")/tmux_lib.sh"
cd "$work"

runs=0
# start DIR: runs the program in DIR until it ends.
start() {
  runs=$((runs + 1))
  session="run$runs"
  status_file="$work/status.$runs"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$1" \
    sh -c 'ulimit -c 0; "$0"; echo $? >"'"$status_file"'"' "$program"
}
# quit: Esc back to the main menu and out of it; the files then pass the
# check.
quit() {
  wait_for "Records Listed By Make"
  S send-keys Escape
  for _ in $(seq 1 100); do
    [ -s "$status_file" ] && break
    sleep 0.05
  done
  [ "$(cat "$status_file" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$status_file" 2>/dev/null)"
  "$db" -C "$1" check >/dev/null || fail "lenslog-db check: $("$db" -C "$1" check)"
}
# open_list N: the Nth browse of the main menu (1 make, 2 dept, 3 vendor).
open_list() {
  wait_for "Records Listed By Make"
  S send-keys Home
  for _ in $(seq 2 "$1"); do S send-keys Down; done
  S send-keys Enter
}
# add DEPT MAKE COST [NOTES]: fills the form from the department to the
# cost, or on to the notes, and writes the record with Ctrl-Enter.
add() {
  wait_for "Record will be Added"
  S send-keys -l "$1"
  S send-keys Enter
  S send-keys -l "$2"
  S send-keys Enter Enter Enter Enter Enter
  S send-keys -l "$3"
  if [ $# -gt 3 ]; then
    S send-keys Enter Enter Enter Enter Enter Enter Enter Enter Enter
    S send-keys -l "$4"
  fi
  S send-keys C-Enter
  sleep 0.3
}
# dept_row N DEPT [MAKE]: list row N shows the department and the make.
dept_row() {
  text_at $((9 + $1)) 5 "$2"
  [ $# -lt 3 ] || text_at $((9 + $1)) 18 "$3"
}
present_value() { text_at 20 51 "Present Value: $1"; }

# An empty directory: the owner form first, then the department list opens
# the equipment form at once.
mkdir "$work/one"
start "$work/one"
wait_for "Your Name   :"
S send-keys -l "jane doe"
S send-keys Enter
S send-keys -l "Acme Photo"
S send-keys Enter
open_list 2
wait_for " EQUIPMENT "
add studio hasselblad 1200.50
add camera nikon 99.99 "cleaned in may"
add lighting profoto 15000
S send-keys Escape
wait_for "Photography Equipment Listed By \"DEPT\""
dept_row 1 CAMERA NIKON
dept_row 2 LIGHTING PROFOTO
dept_row 3 STUDIO HASSELBLAD
text_at 10 64 "       \$99.99"
present_value "\$16,300.49"
S send-keys Escape
quit "$work/one"
[ "$("$db" -C "$work/one" info | grep -c .)" -gt 0 ] || fail "lenslog-db info"

# A change of cost moves the total by the difference.
start "$work/one"
open_list 2
wait_for "Photography Equipment Listed By \"DEPT\""
S send-keys Down Enter
wait_for "Record will be Changed"
S send-keys Enter Enter Enter Enter Enter Enter
S send-keys -l "300"
S send-keys C-Enter
wait_gone " EQUIPMENT "
present_value " \$1,600.49"
S send-keys Escape
quit "$work/one"

# Enter shows a record's notes; Del and Enter delete it.
start "$work/one"
open_list 2
wait_for "Photography Equipment Listed By \"DEPT\""
S send-keys Enter
wait_for "CLEANED IN MAY"
S send-keys Escape
wait_gone " EQUIPMENT "
S send-keys DC
wait_for "Press Enter to Delete"
S send-keys Enter
wait_gone " EQUIPMENT "
dept_row 1 "LIGHTING"
dept_row 2 "STUDIO"
present_value " \$1,500.50"
S send-keys Escape
quit "$work/one"
"$db" -C "$work/one" list | grep -q camera && fail "the deleted record is still listed"

# Fifteen records: paging at the edges, the locator typed quickly, the make
# list's 11 rows and the vendor list's two entries of five lines.
mkdir "$work/many"
cp "$work/one/CONTROL.DAT" "$work/many/"
for i in 01 02 03 04 05 06 07 08 09 10 11 12 13 14 15; do
  "$db" -C "$work/many" add "DEPT=D$i" "MAKE=M$i" "MODEL=X$i" COST=1 "VENDER=V$i" "CITY=C$i" >/dev/null
done
start "$work/many"
open_list 2
wait_for "Photography Equipment Listed By \"DEPT\""
present_value "    \$15.00"
S send-keys PPage
sleep 0.2
dept_row 1 "D01"
S send-keys NPage
dept_row 1 "D06"
dept_row 10 "D15"
S send-keys NPage
sleep 0.2
dept_row 1 "D06"
S send-keys C-PPage
dept_row 1 "D01"
S send-keys -l "d03"
dept_row 1 "D03"
text_at 20 22 "d03"
S send-keys Escape
open_list 1
wait_for "Photography Equipment Records Listed By \"MAKE\""
text_at 9 7 "M01"
text_at 19 7 "M11"
S send-keys Escape
open_list 3
wait_for "Photography Equipment Records Listed By \"VENDOR\""
text_at 8 10 "V01"
text_at 10 10 "Make :M01"
text_at 10 42 "C01"
text_at 13 10 "V02"
S send-keys Down Down
text_at 8 10 "V02"
text_at 13 10 "V03"
S send-keys Escape
quit "$work/many"
echo "browse_test: passed"
