# Shared helpers of the end-to-end tests that drive a program in tmux.
# Source it after setting E2E_NAME (the test's name for its messages); it
# makes $work (a scratch directory) and a private tmux server named $sock,
# both removed on exit, and writes $work/tmux.conf with the extended keys on.
#   T ARGS...          a tmux command on the private server
#   S COMMAND ARGS...  a tmux command aimed at the session $session
#   screen             the screen as text;  row N: its N-th row
#   colour_row N       the N-th row with its colours (SGR sequences)
#   fail MESSAGE       prints the message and the screen, exits 1
#   wait_for TEXT      waits (up to E2E_WAIT_TRIES x 50 ms) for TEXT on screen
#   wait_gone TEXT     waits for TEXT to leave the screen
#   text_at R C TEXT   waits for TEXT at row R, column C
#   exit_status FILE   waits for the exit status a run writes to FILE, prints it
sock="lenslog-${E2E_NAME}-$$"
work=$(mktemp -d)
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cat >"$work/tmux.conf" <<'CONF'
set -s extended-keys on
set -as terminal-features 'xterm*:extkeys'
set -s escape-time 10
set -g remain-on-exit on
CONF
: "${E2E_WAIT_TRIES:=200}"

T() { tmux -L "$sock" "$@"; }
S() {
  local command=$1
  shift
  T "$command" -t "$session" "$@"
}
screen() { S capture-pane -p; }
row() { screen | sed -n "$1p"; }
colour_row() { S capture-pane -p -e | sed -n "$1p"; }
fail() {
  echo "${E2E_NAME}_test: $*" >&2
  [ -n "${session:-}" ] && screen >&2 2>/dev/null
  exit 1
}
wait_for() {
  for _ in $(seq 1 "$E2E_WAIT_TRIES"); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed '$1'"
}
wait_gone() {
  for _ in $(seq 1 "$E2E_WAIT_TRIES"); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.05
  done
  fail "the screen still shows '$1'"
}
text_at() {
  local line
  for _ in $(seq 1 "$E2E_WAIT_TRIES"); do
    line=$(row "$1")
    [ "${line:$(($2 - 1)):${#3}}" = "$3" ] && return 0
    sleep 0.05
  done
  fail "row $1, column $2: wanted '$3', got '${line:$(($2 - 1)):${#3}}'"
}
exit_status() {
  for _ in $(seq 1 100); do
    [ -s "$1" ] && break
    sleep 0.05
  done
  cat "$1" 2>/dev/null || true
}
