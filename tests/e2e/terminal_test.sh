#!/usr/bin/env bash
# The terminal layer in a real terminal (tmux): the keys of every kind come
# out as their codes, colours and frames are drawn, a small window shows the
# size notice, the terminal is put back on every way out, Ctrl-Z and fg in
# a job-control shell leave and take up the terminal's modes, NO_COLOR= keeps
# the colours and TERM=dumb is refused before anything is sent.
#   terminal_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
demo="$build/tools/termdemo/termdemo"
E2E_NAME=terminal
source "$(dirname "$0")/tmux_lib.sh"
# The demo draws in UTF-8 when the locale is UTF-8, whatever the caller's.
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
runs=0
# start [-e NAME=VALUE]... [DEMO-ARGUMENTS]: starts the demo under a shell
# that keeps its exit status (tmux itself may miss it when the terminal
# closes first).
start() {
  local environment=()
  while [ "${1:-}" = -e ]; do
    environment+=(-e "$2")
    shift 2
  done
  runs=$((runs + 1))
  session="run$runs"
  status_file="$work/status.$runs"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 "${environment[@]}" \
    sh -c 'ulimit -c 0; "$0" "$@"; echo $? >"'"$status_file"'"' "$demo" "$@"
  wait_for "Lenslog terminal demo"
  wait_for "Breaks: 0"
  count=0
}
demo_pid() {
  local shell_pid
  shell_pid=$(S display -p '#{pane_pid}')
  cat "/proc/$shell_pid/task/$shell_pid/children"
}
# expect_key SEND-KEYS-ARGS... CODE: sends the key, checks the code shown
# once the demo has counted it.
expect_key() {
  local code=${*: -1} line=""
  S send-keys "${@:1:$#-1}"
  count=$((count + 1))
  for _ in $(seq 1 200); do
    line=$(screen | sed -n 3p)
    [[ "$line" == *"#$count" ]] && break
    sleep 0.05
  done
  [[ "$line" == " Key: $code "*"#$count" ]] || fail "key ${*:1:$#-1}: wanted $code as key $count, got '$line'"
}
# expect_restored WHAT STATUS: the program has ended with STATUS (128 + the
# signal for a signal) and left the main screen and the normal keypad.
expect_restored() {
  for _ in $(seq 1 200); do
    [ -s "$status_file" ] && break
    sleep 0.05
  done
  [ -s "$status_file" ] || fail "$1: the program did not end"
  [ "$(cat "$status_file")" = "$2" ] || fail "$1: exit status $(cat "$status_file"), wanted $2"
  local state
  state=$(S display -p '#{alternate_on} #{keypad_flag}')
  [ "$state" = "0 0" ] || fail "$1: alternate screen, keypad = $state, wanted 0 0"
}

start
expect_key Escape 256
expect_key Enter 257
expect_key BSpace 258
expect_key Tab 259
expect_key BTab 276
expect_key Home 261
expect_key End 268
expect_key PPage 263
expect_key NPage 270
expect_key IC 271
expect_key DC 272
expect_key Up 262
expect_key Down 269
expect_key Left 265
expect_key Right 266
expect_key C-Left 285
expect_key C-Right 286
expect_key C-Home 283
expect_key C-End 287
expect_key C-PPage 284
expect_key C-NPage 288
expect_key M-PPage 284
expect_key M-NPage 288
expect_key F1 2049
expect_key F4 2052
expect_key F5 2053
expect_key F10 2058
expect_key F12 2060
expect_key S-F1 3585
expect_key S-F12 3596
expect_key C-F1 2561
expect_key M-F2 3074
expect_key M-a 1089
expect_key M-1 1073
expect_key C-a 577
expect_key 'C-\' 604
expect_key C-Space 290
expect_key C-q 279
expect_key C-j 280
expect_key C-Escape 279
expect_key C-Enter 280
expect_key S-Enter 274
expect_key KP* 260
expect_key KP- 264
expect_key KP+ 267
expect_key KPEnter 257
expect_key -l a 97
expect_key -l 'é' 130
expect_key -l 'β' 225
# Other terminals' bytes: the Linux console's F1, kitty's Ctrl-A, Konsole's Shift-F1.
expect_key -H 1b 5b 5b 41 2049
expect_key -H 1b 5b 39 37 3b 35 75 577
expect_key -H 1b 4f 32 50 3585
S send-keys C-c
wait_for "Breaks: 1"

# Colours: bright white on blue, DOS red as ANSI red, blink; frames in UTF-8.
colours=$(S capture-pane -p -e)
sed -n 1p <<<"$colours" | grep -qF $'\e[97m\e[44m' || fail "title not bright white on blue"
sed -n 10p <<<"$colours" | grep -qF $'\e[30m\e[41mAb' || fail "DOS red background not ANSI red"
sed -n 10p <<<"$colours" | grep -qF $'\e[5m\e[91mblink' || fail "blinking light red not shown"
screen | grep -qF '╔════╗' || fail "frame characters not drawn"
screen | grep -qF '║☺♥éß║' || fail "code page characters not drawn"

# A window too small shows the notice until it is large enough again.
S resize-window -x 60 -y 20
wait_for "Lenslog needs 80 x 25, this terminal is 60 x 20"
S resize-window -x 80 -y 25
wait_for "Lenslog terminal demo"

S send-keys C-x
expect_restored "normal end" 0

start
S send-keys C-e
expect_restored "exit from inside" 255

start
S send-keys C-t
expect_restored "an uncaught exception" $((128 + $(kill -l ABRT)))

signal_number() { kill -l "$1"; }
for signal in TERM HUP QUIT ABRT SEGV; do
  start
  kill -s "$signal" "$(demo_pid)"
  expect_restored "SIG$signal" $((128 + $(signal_number "$signal")))
done

# Ctrl-Z and SIGTSTP from the shell stop the program with the terminal as it
# was before it started; fg takes the program's modes up again and brings
# its screen back whole. (A job-control shell: without one nothing can stop.)
runs=$((runs + 1))
session="shell$runs"
T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 \
  env PS1='shell$ ' HISTFILE=/dev/null bash --norc --noprofile -i
wait_for 'shell$'
S send-keys -l "stty -g >$work/stty.before; $demo"
S send-keys Enter
wait_for "Breaks: 0"
count=0
expect_key -l a 97
expect_suspended() {
  wait_for "Stopped"
  [ "$(S display -p '#{alternate_on} #{keypad_flag}')" = "0 0" ] || fail "$1: terminal modes kept"
  S send-keys -l "clear; stty -g >$work/stty.during"
  S send-keys Enter
  for _ in $(seq 1 200); do [ -s "$work/stty.during" ] && break; sleep 0.05; done
  cmp -s "$work/stty.before" "$work/stty.during" || fail "$1: terminal settings not as before"
  rm -f "$work/stty.during"
  S send-keys -l fg
  S send-keys Enter
  wait_for "Lenslog terminal demo"
  wait_for "Key: 97"
  [ "$(S display -p '#{alternate_on} #{keypad_flag}')" = "1 1" ] || fail "$1: modes not taken up"
}
S send-keys C-z
expect_suspended "Ctrl-Z"
kill -s TSTP "$(demo_pid)"
expect_suspended "SIGTSTP"
expect_key -l z 122
S send-keys C-x
wait_for 'shell$'
[ "$(S display -p '#{alternate_on} #{keypad_flag}')" = "0 0" ] || fail "after fg: not restored"

# Asked for, or without a UTF-8 locale, frames are drawn in ASCII.
start --ascii
screen | grep -qF '+====+' || fail "--ascii: frames not in ASCII"
S send-keys C-x
expect_restored "--ascii" 0
start -e LANG=C
screen | grep -qF '+====+' || fail "LANG=C: frames not in ASCII"
S send-keys C-x
expect_restored "LANG=C" 0

# NO_COLOR: the monochrome display, bright white on blue as bold.
start -e NO_COLOR=1
S capture-pane -p -e | sed -n 1p | grep -qF $'\e[1m' || fail "NO_COLOR: title not bold"
S capture-pane -p -e | sed -n 1p | grep -qF '44m' && fail "NO_COLOR: colours still sent"
S send-keys C-x
expect_restored "NO_COLOR" 0
# NO_COLOR set but empty counts as unset: colours kept.
start -e NO_COLOR=
S capture-pane -p -e | sed -n 1p | grep -qF $'\e[97m\e[44m' || fail "NO_COLOR=: colours dropped"
S send-keys C-x
expect_restored "NO_COLOR=" 0

# TERM=dumb: the program says so, ends with exit status 1, and sends nothing
# to the terminal nor makes a file.
mkdir "$work/dumb"
status=0
(cd "$work/dumb" && TERM=dumb script -qec "$build/app/lenslog" /dev/null) >"$work/dumb.out" 2>&1 || status=$?
[ "$status" = 1 ] || fail "TERM=dumb: exit status $status, wanted 1"
grep -qF "Lenslog needs a terminal that can move the cursor (TERM=dumb)" "$work/dumb.out" ||
  fail "TERM=dumb: no message"
grep -q $'\e' "$work/dumb.out" && fail "TERM=dumb: escape sequences written"
[ -z "$(ls -A "$work/dumb")" ] || fail "TERM=dumb: files made: $(ls -A "$work/dumb")"
echo "terminal_test: passed"
