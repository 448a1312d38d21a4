#!/usr/bin/env bash
# Start-up on a real terminal (tmux) and from the command line: the argument
# limit, --help and --version; the first start in an empty directory (the
# files created silently, the owner form before the menu); the main menu's
# texts, colours and bar; Esc ends with 0; a deleted key file is rebuilt
# with its notice; a deleted memo file and a read-only data file stop the
# program; Ctrl-C shows the stop prompt; a damaged data file halts with 255.
#   startup_test.sh BUILD_DIR
set -euo pipefail
program="$(cd "$1" && pwd)/app/lenslog"
E2E_NAME=startup
source "$(dirname "$0")/tmux_lib.sh"
cd "$work"

# --- The command line, without a terminal ---------------------------------

# Runs the program with the given arguments; sets $out and $code.
run() {
  set +e
  "$program" "$@" </dev/null >"$work/out"
  code=$?
  out=$(od -An -c "$work/out")
  set -e
}

args18=(a b c d e f g h i j k l m n o p q r)

run "${args18[@]}" s
[ "$code" -eq 255 ] || fail "19 arguments: exit $code"
expected=$(printf '\r\nToo many arguments on the command line!\r\n' | od -An -c)
[ "$out" = "$expected" ] || fail "19 arguments: printed $out"

run a,b a,b a,b a,b a,b a,b a,b a,b a,b a,b
[ "$code" -eq 255 ] || fail "commas split arguments: exit $code"

set +e
version=$("$program" --version "${args18[@]}" </dev/null); code=$?
help=$("$program" --help </dev/null); help_code=$?
set -e
[ "$code" -eq 0 ] && [[ "$version" == "lenslog (Lenslog) "[0-9]* ]] || fail "--version: exit $code, printed $version"
[ "$help_code" -eq 0 ] && [[ "$help" == Usage:* ]] || fail "--help: exit $help_code"

# --- On a terminal --------------------------------------------------------

runs=0
# start DIR [PREFIX...] -- ARGS...: runs the program in DIR, through the
# commands of PREFIX; all it writes to the terminal goes to $log. It waits
# for the recording to be in place before it starts.
start() {
  local dir=$1
  shift
  local prefix=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do prefix+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  runs=$((runs + 1))
  session="run$runs"
  status_file="$work/status.$runs"
  log="$work/log.$runs"
  go="$work/go.$runs"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$dir" \
    sh -c 'ulimit -c 0; while [ ! -e "'"$go"'" ]; do sleep 0.02; done; "$0" "$@"; echo $? >"'"$status_file"'"' \
    "${prefix[@]}" "$program" "$@"
  S pipe-pane -o "cat >>'$log'"
  touch "$go"
}
expect_end() {
  for _ in $(seq 1 100); do
    [ -s "$status_file" ] && break
    sleep 0.05
  done
  [ "$(cat "$status_file" 2>/dev/null)" = "$1" ] || fail "exit status $(cat "$status_file" 2>/dev/null), wanted $1"
  [ "$(S display -p '#{alternate_on}')" = 0 ] || fail "the terminal was not given back"
}
expect_running() {
  sleep 0.3
  [ ! -s "$status_file" ] || fail "the program ended with $(cat "$status_file")"
}
# The menu item under the bar: cyan on black, the others black on cyan.
bar_on() {
  colour_row "$1" | grep -qF $'\e[36m\e[40m'"$2" || fail "the bar is not on '$2'"
}

# First start in an empty directory: the files are created without a
# question and the owner form comes before the menu.
mkdir "$work/first"
start "$work/first" --
wait_for "Your Name   :"
for f in LENSLG.DAT LENSLG.K01 LENSLG.K02 LENSLG.K03 LENSLG.MEM CONTROL.DAT; do
  [ -e "$work/first/$f" ] || fail "$f was not created"
done
screen | grep -qF "Records Listed By Make" || fail "the menu is not beneath the owner form"
S send-keys -l "jane doe"
S send-keys Enter
S send-keys -l "Acme Photo"
S send-keys Enter
wait_gone "Your Name   :"

# The main menu: texts at their places, colours, the bar.
text_at 1 1 "╔══════════════════════════════════════════════════════════════════════════════╗"
text_at 2 22 "                jane doe                "
text_at 3 22 "               Acme Photo               "
text_at 4 26 "Lenslog"
[[ "$(row 4)" =~ ^.{7}[\ 1][0-9]:[0-5][0-9][AP]M ]] || fail "no time at row 4, column 8"
[[ "$(row 4)" =~ ^.{69}[01][0-9]/[0-3][0-9]/[0-9][0-9]\  ]] || fail "no date at row 4, column 70"
text_at 7 24 "┌───────────────────────────┐"
text_at 20 24 "└───────────────────────────┘"
text_at 9 27 "Records Listed By Make  "
text_at 10 27 "Records Listed By Dept  "
text_at 11 27 "Records Listed By Vendor"
text_at 13 27 "Print Report By Make   "
text_at 14 27 "Print Report By Dept   "
text_at 15 27 "Print Report By Vendor "
text_at 17 27 "Utilities Menu        "
text_at 18 27 "Quit Equipment Program "
text_at 24 1 "╚══════════════════════════════════════════════════════════════════════════════╝"
text_at 25 70 "<F1> Help"
colour_row 1 | grep -qF $'\e[94m\e[40m╔' || fail "the frame is not light blue on black"
colour_row 2 | grep -qF $'\e[36m                jane doe' || fail "the name is not cyan on black"
colour_row 4 | grep -qF $'\e[93mLenslog' || fail "the title is not yellow on black"
colour_row 8 | grep -qF $'\e[97m\e[46m░' || fail "the shading is not white on cyan"
colour_row 10 | grep -qF $'\e[30m  Records Listed By Dept' || fail "an item is not black on cyan"
bar_on 9 "Records Listed By Make"
S send-keys Down Down Down Down Down Down Down
sleep 0.2
bar_on 18 "Quit Equipment Program"
S send-keys Down
sleep 0.2
bar_on 9 "Records Listed By Make"
S send-keys P
sleep 0.2
bar_on 13 "Print Report By Make"
# Back from the item's procedure, the bar is on the item again.
S send-keys Enter
wait_for "PRINT REPORTS BY MAKE"
S send-keys Escape
wait_gone "PRINT REPORTS BY MAKE"
bar_on 13 "Print Report By Make"
S send-keys Escape
expect_end 0
cp -r "$work/first" "$work/memo"
cp -r "$work/first" "$work/readonly"

# A deleted key file is rebuilt, with its notice on row 25, and the menu
# follows. Started with 18 arguments, which is allowed.
rm "$work/first/LENSLG.K02"
start "$work/first" -- "${args18[@]}"
wait_for "Records Listed By Make"
[ -e "$work/first/LENSLG.K02" ] || fail "the key file was not rebuilt"
grep -aqF "REBUILDING KEY FILES FOR LENSLG.DAT" "$log" || fail "no rebuilding notice"
text_at 2 22 "                jane doe                "

# Ctrl-C shows the stop prompt; Enter goes back to the menu.
S send-keys C-c
wait_for "'Ctrl-Break'"
wait_for "Press Esc to quit program, Enter to continue"
S send-keys Enter
wait_gone "'Ctrl-Break'"
expect_running
# A SIGINT from outside is a Ctrl-Break too.
kill -INT "$(pgrep -P "$(S display -p '#{pane_pid}')")"
wait_for "'Ctrl-Break'"
S send-keys Enter
wait_gone "'Ctrl-Break'"
expect_running
S send-keys Escape
expect_end 0

# A deleted memo file: the stop prompt, again after Enter, until Esc.
rm "$work/memo/LENSLG.MEM"
start "$work/memo" --
wait_for "'Cannot Open Memo File for LENSLG.DATMEMO FILE"
wait_for "NOT FOUND'"
S send-keys Enter
expect_running
wait_for "'Cannot Open Memo File for LENSLG.DATMEMO FILE"
S send-keys Escape
expect_end 0
[ ! -e "$work/memo/LENSLG.MEM" ] || fail "a memo file was made"

# A data file that can only be read: it opens, but the program stops. Run
# as a user who may not write there.
prefix=()
if [ "$(id -u)" = 0 ]; then
  # root writes any file: run as nobody, who can only read these.
  chmod 755 "$work" "$work/readonly"
  chmod 644 "$work/readonly"/*
  prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod 444 "$work/readonly/LENSLG.DAT"
fi
start "$work/readonly" "${prefix[@]}" --
wait_for "'Cannot Open LENSLG.DAT - Error: FILE OPENED"
wait_for "READ-ONLY'"
S send-keys Escape
expect_end 0

# A directory where the files cannot be made: the stop prompt, until Esc.
mkdir "$work/nowrite"
chmod 555 "$work/nowrite"
start "$work/nowrite" "${prefix[@]}" --
wait_for "'Cannot Create LENSLG.DAT - Error: ACCESS"
wait_for "DENIED'"
S send-keys Enter
expect_running
wait_for "'Cannot Create LENSLG.DAT - Error: ACCESS"
S send-keys Escape
expect_end 0

# A damaged data file halts: the halt window, then the dump file and 255.
mkdir "$work/halt"
printf 'not a data file' >"$work/halt/LENSLG.DAT"
start "$work/halt" --
wait_for "Program Halt"
wait_for "ERROR CODE:36 INVALID DATA FILE"
S send-keys Enter
expect_end 255
grep -qF "ERROR CODE:36 INVALID DATA FILE" "$work/halt/VESTRAL.DMP" || fail "no halt report in the dump file"

echo "startup_test: passed"
