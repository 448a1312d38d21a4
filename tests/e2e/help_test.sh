#!/usr/bin/env bash
# Help on a real terminal (tmux): the shipped help file is found through
# PATH, F1 shows the topic's window beside the field, Tab and Enter follow a
# reference, PgUp comes back, Esc and Ctrl-Q close it and leave the screen as
# it was; a missing topic and a missing help file show their messages.
#   help_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
viewer="$build/tools/helpview/helpview"
E2E_NAME=help
source "$(dirname "$0")/tmux_lib.sh"
runs=0
# start HELP_DIR ARGS...: runs the viewer in an empty directory with HELP_DIR
# first on PATH.
start() {
  local help_dir=$1
  shift
  runs=$((runs + 1))
  session="run$runs"
  status_file="$work/status.$runs"
  mkdir -p "$work/cwd"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$work/cwd" \
    env PATH="$help_dir:/usr/bin:/bin" ${extra_env:-} sh -c 'ulimit -c 0; "$0" "$@"; echo $? >"'"$status_file"'"' "$viewer" "$@"
  wait_for "helpview: F1 shows the help"
}
expect_end() {
  for _ in $(seq 1 100); do
    [ -s "$status_file" ] && break
    sleep 0.05
  done
  [ "$(cat "$status_file" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$status_file" 2>/dev/null), wanted 0"
}

# The main menu's field is at row 4, column 78: the window opens left of it.
start "$build/help" LENSLG 4 78 1
before=$(screen)
S send-keys F1
wait_for "Lenslog Main Menu"
screen | sed -n 5p | grep -qE '^.{17}╔═+ Lenslog Main Menu ═+╗' || fail "main menu help not at row 5, column 18"
# The first reference, to the key page, is selected: yellow on red.
S capture-pane -p -e | sed -n 6p | grep -qF $'\e[93m\e[41mThe keys' || fail "the key page is not the first reference"
S send-keys Tab Tab Enter
wait_for "Printing Reports"
S send-keys PPage
wait_for "Lenslog Main Menu"
S send-keys Home Enter
wait_for "If your terminal does not send a key"
S send-keys PPage Escape
wait_gone "Lenslog Main Menu"
[ "$(screen)" = "$before" ] || fail "Esc did not leave the screen as it was"
S send-keys F1
wait_for "Lenslog Main Menu"
S send-keys C-q
wait_gone "Lenslog Main Menu"
S send-keys x
wait_for "Key: 120"
S send-keys C-x
expect_end

# In black and white (NO_COLOR) the text is normal, the references are
# underlined and the selected one is reversed, as the help on help says.
extra_env=NO_COLOR=1 start "$build/help" LENSLG 4 78 1
S send-keys F1
wait_for "Lenslog Main Menu"
S capture-pane -p -e | sed -n 6p | grep -qF $'\e[7mThe keys' || fail "the selected reference is not reversed in monochrome"
S capture-pane -p -e | grep -qF $'\e[4mprint or save' || fail "the references are not underlined in monochrome"
S send-keys Escape
wait_gone "Lenslog Main Menu"
S send-keys C-x
expect_end

start "$build/help" NOWHERE 12 40 5
S send-keys F1
wait_for "No help for this topic can be found"
S send-keys Enter
wait_gone "No help for this topic"
S send-keys C-x
expect_end

start "$work/nothing-here" LENSLG
S send-keys S-F1
wait_for "No help is available"
S send-keys Escape
wait_gone "No help is available"
S send-keys C-x
expect_end
echo "help_test: passed"
