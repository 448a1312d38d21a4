#!/usr/bin/env bash
# Printing on a terminal: the reports to a print command (a fake lp on PATH
# that records its arguments and what it reads), to a FIFO with a reader
# and to their text files, which lenslog-db report reproduces byte for
# byte; a directory where DEPT.TXT should be; a default printer without lp
# (one prompt naming the cause, Fail ends the listing, the program goes on);
# a printer command that never reads, ended by Ctrl-Esc within a second and
# not left behind, and one that the program or lenslog-db is printing to
# when a signal ends it; the rebuild notice on the terminal before the
# rebuild.
# The records hold one department in three spellings and a negative cost.
set -euo pipefail
build="$(cd "$1" && pwd)"
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
E2E_NAME=printing
source "$(dirname "$0")/tmux_lib.sh"
data="$work/data"
bin="$work/bin"
mkdir "$data" "$bin" "$work/nolp"

cat >"$bin/lp" <<'LP'
#!/bin/sh
echo "$@" >"$LP_RECORD.args"
cat >"$LP_RECORD.out"
LP
cat >"$bin/stuck" <<'STUCK'
#!/bin/sh
echo $$ >"$1"
exec sleep 1000
STUCK
cat >"$bin/deaf" <<'DEAF'
#!/bin/sh
trap '' TERM
echo $$ >"$1"
exec sleep 60
DEAF
chmod +x "$bin/lp" "$bin/stuck" "$bin/deaf"
mkfifo "$work/fifo"

add() { "$db" -C "$data" add "$@" >/dev/null; }
add DEPT=Studio MAKE=Canon MODEL=A1 DISC="Body" COST=1036.38 VENDER="B&H Photo"
add DEPT=STUDIO MAKE=canon MODEL=A2 DISC="Second body" COST=500 VENDER="b&h photo"
add DEPT=studio MAKE=Nikon MODEL=F3 DISC="Film body" COST=3053.57 VENDER="KEH Camera"
add DEPT=Lighting MAKE=Godox MODEL=AD600 DISC="Strobe, credit note" COST=-50 VENDER="KEH Camera"

# start NAME ENV...: the program in session NAME with the environment given.
start() {
  session=$1
  shift
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$data" \
    env "$@" /bin/sh -c 'ulimit -c 0; "$0"; echo $? >"$1"' "$program" "$work/status.$session"
}
main_menu() { wait_for "Quit Equipment Program"; }
# report ITEM DESTINATION: the report menu ITEM (4 make, 5 dept, 6 vendor)
# and its destination (1 printer 1, 2 printer 2, 3 text file).
report() {
  main_menu
  S send-keys Home
  for _ in $(seq 2 "$1"); do S send-keys Down; done
  S send-keys Enter
  wait_for "Highlight Selection"
  S send-keys Home
  for _ in $(seq 2 "$2"); do S send-keys Down; done
  S send-keys Enter
}
# back_to_menu: the report ended; Esc leaves the destination menu.
back_to_menu() {
  wait_gone "Printing Report"
  wait_for "Highlight Selection"
  S send-keys Escape
  main_menu
}
same_bytes() { cmp -s "$1" "$2" || fail "$3: $(cmp "$1" "$2" 2>&1 | head -1)"; }

# --- the program with lp on PATH, printer 1 "lp -d Q", printer 2 a FIFO
start a PATH="$bin:$PATH" LP_RECORD="$work/lp" LENSLOG_LPT1="lp -d Q" LENSLOG_LPT2="$work/fifo" TERM=xterm-256color
wait_for "Your Name"
S send-keys "Ann Lee" Enter "Lens & Light Studio" Enter
main_menu

for item in 4 5 6; do
  report "$item" 3
  back_to_menu
done
report 5 1
back_to_menu
[ "$(cat "$work/lp.args")" = "-t Lenslog department report -d Q" ] ||
  fail "lp was given '$(cat "$work/lp.args")'"

cat "$work/fifo" >"$work/fifo.out" &
reader=$!
# The printer is opened without waiting: the reader must have the FIFO open.
for _ in $(seq 1 100); do
  [ "$(readlink "/proc/$reader/fd/3" 2>/dev/null)" = "$work/fifo" ] && break
  sleep 0.02
done
report 5 2
back_to_menu
wait "$reader"
same_bytes "$work/fifo.out" "$data/DEPT.TXT" "the FIFO printer did not get DEPT.TXT's bytes"

# lenslog-db report on a copy (the program holds the files): the same bytes
# as the program's text files, and lp got the UTF-8 of them with a title.
cp -r "$data" "$work/copy"
for kind in dept make vendor; do
  case $kind in dept) file=DEPT.TXT ;; make) file=make.txt ;; vendor) file=vendor.txt ;; esac
  "$db" -C "$work/copy" report "$kind" >"$work/$kind.db" || fail "lenslog-db report $kind failed"
  same_bytes "$work/$kind.db" "$data/$file" "lenslog-db report $kind differs from $file"
done
"$db" -C "$work/copy" report dept --utf8 >"$work/dept.utf8"
tr -d '\r' <"$work/lp.out" >"$work/lp.lf"
same_bytes "$work/lp.lf" "$work/dept.utf8" "lp did not get the report in UTF-8"
grep -q "═" "$work/lp.out" || fail "lp got no UTF-8 frame characters"
# lenslog-db report to a printer that is not set, and to a file it cannot write.
status=0
env -u LENSLOG_LPT2 "$db" -C "$work/copy" report dept --printer 2 2>"$work/err" || status=$?
[ "$status" = 4 ] || fail "report to an unset printer 2 ended with $status"
grep -qF "LPT2 is off-line: no printer is set (set LENSLOG_LPT2" "$work/err" || fail "report said '$(cat "$work/err")'"
# A signal while lenslog-db prints to a command that takes its time ends
# the command too (this one ignores SIGTERM: SIGKILL two seconds later),
# leaves no process behind, and ends lenslog-db as the signal would.
for signal in INT TERM; do
  rm -f "$work/deaf.pid"
  LENSLOG_LPT2="$bin/deaf $work/deaf.pid" python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)  # a background job starts with SIGINT ignored
os.execv(sys.argv[1], sys.argv[1:])' "$db" -C "$work/copy" report dept --printer 2 2>"$work/err" &
  reporter=$!
  for _ in $(seq 100); do [ -s "$work/deaf.pid" ] && break; sleep 0.05; done
  [ -s "$work/deaf.pid" ] || fail "the printer command did not start"
  kill "-$signal" "$reporter"
  status=0
  wait "$reporter" || status=$?
  [ "$status" = "$((128 + $(kill -l "$signal")))" ] || fail "lenslog-db report ended with $status after SIG$signal"
  kill -0 "$(cat "$work/deaf.pid")" 2>/dev/null && fail "SIG$signal left the printer command running"
done
status=0
"$db" -C "$work/copy" report vendor -o "$work/copy" 2>"$work/err" || status=$?
[ "$status" = 4 ] && grep -qF "cannot write $work/copy: Is a directory" "$work/err" ||
  fail "report to a directory: status $status, '$(cat "$work/err")'"

# One department in three spellings is one group, under the first spelling;
# the negative cost keeps its sign.
report_text=$(tr -d '\r' <"$data/DEPT.TXT")
[ "$(grep -ac '^Total Cost' <<<"$report_text")" = 2 ] || fail "DEPT.TXT: not two department totals"
grep -aq '^Total Cost Studio  .*4,589\.95$' <<<"$report_text" || fail "DEPT.TXT: no one total of Studio"
grep -aq 'Strobe, credit note  .*-\$50\.00$' <<<"$report_text" || fail "DEPT.TXT: the negative cost lost its sign"
grep -aq '^Total Cost Lighting .*-50\.00$' <<<"$report_text" || fail "DEPT.TXT: the negative total lost its sign"

# A directory at DEPT.TXT: said so, with Retry and Fail; Fail sends nothing.
rm "$data/DEPT.TXT"
mkdir "$data/DEPT.TXT"
report 5 3
wait_for "Cannot write DEPT.TXT: Is a directory"
screen | grep -qF "(A)bort" && fail "the text file prompt offers Abort"
S send-keys f
wait_for "Report Not Printed"
S send-keys Enter
back_to_menu
[ -d "$data/DEPT.TXT" ] || fail "DEPT.TXT is no longer the directory"

# The rebuild notice reaches the terminal before the rebuild runs.
S pipe-pane -o "cat >>'$work/terminal.log'"
S send-keys End Up Enter
wait_for "Conventional Memory"
S send-keys Home Enter
sleep 0.5
wait_for "Conventional Memory"
S pipe-pane
grep -aqF "Rebuilding Keys & Indexes" "$work/terminal.log" || fail "the rebuild notice never reached the terminal"
S send-keys Escape
main_menu
S send-keys End Enter
for _ in $(seq 1 100); do [ -s "$work/status.a" ] && break; sleep 0.05; done
[ "$(cat "$work/status.a")" = 0 ] || fail "the program ended with $(cat "$work/status.a")"

# --- the default printer without lp: one prompt with the cause; Fail ends
# the listing and the program goes on.
start b PATH="$work/nolp" TERM=xterm-256color
report 5 1
wait_for "Printer off-line"
wait_for "lp: command not found"
wait_for "LENSLOG_LPT1"
S send-keys f
wait_for "Report Not Printed"
screen | grep -qF "Printer off-line" && fail "a second prompt came"
S send-keys Enter
back_to_menu

# --- a printer command that never reads: Ctrl-Esc ends it within a second
# and it is not left behind, not even as a zombie.
S send-keys End Enter
start c PATH="$bin:$PATH" LENSLOG_LPT1="stuck $work/stuck.pid" TERM=xterm-256color
report 5 1
wait_for "Printing Report"
for _ in $(seq 1 100); do [ -s "$work/stuck.pid" ] && break; sleep 0.05; done
pid=$(cat "$work/stuck.pid")
sleep 0.3
screen | grep -qF "Printing Report" || fail "the listing did not wait for the stuck printer"
S send-keys C-q
started=$(date +%s%N)
wait_gone "Printing Report"
elapsed=$(( ($(date +%s%N) - started) / 1000000 ))
[ "$elapsed" -lt 1000 ] || fail "Ctrl-Esc took $elapsed ms"
sleep 0.2
[ -z "$(ps -o stat= -p "$pid" 2>/dev/null)" ] || fail "the printer command $pid is still there: $(ps -o stat= -p "$pid")"
wait_for "Highlight Selection"

# --- the program ended by a signal while it prints: the command goes too.
rm -f "$work/stuck.pid"
S send-keys Escape
report 5 1
wait_for "Printing Report"
for _ in $(seq 1 100); do [ -s "$work/stuck.pid" ] && break; sleep 0.05; done
pid=$(cat "$work/stuck.pid")
lenslog=$(pgrep -P "$(T list-panes -t c -F '#{pane_pid}')")
kill -TERM "$lenslog"
for _ in $(seq 1 100); do [ -s "$work/status.c" ] && break; sleep 0.05; done
[ "$(cat "$work/status.c")" = 143 ] || fail "the program ended with $(cat "$work/status.c") on SIGTERM"
[ -z "$(ps -o stat= -p "$pid" 2>/dev/null)" ] || fail "SIGTERM left the printer command $pid: $(ps -o stat= -p "$pid")"
echo "printing_test: passed"
