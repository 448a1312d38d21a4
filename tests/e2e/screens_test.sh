#!/usr/bin/env bash
# Screens in a real terminal (tmux): a menu, a form with text, number, date
# and memo fields run through with Ctrl-Enter, and a list that runs past its
# filled rows, as the screen demo drives them.
#   screens_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
demo="$build/tools/screendemo/screendemo"
E2E_NAME=screens
source "$(dirname "$0")/tmux_lib.sh"
session=demo
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE


tmux -L "$sock" -f "$work/tmux.conf" new-session -d -s demo -x 80 -y 25 \
  sh -c '"$0" "$1"; echo $? >"$2"' "$demo" "$work/result" "$work/status"
wait_for "Quit The Demo"

# The form: typed field by field, the memo wraps, Ctrl-Enter runs the rest.
S send-keys Enter
wait_for "Notes:"
S send-keys -l "nikon f3"
S send-keys Enter
S send-keys -l "1234.5"
S send-keys Enter
wait_for '$1,234.50'
S send-keys -l "12/25/99"
S send-keys Enter
S send-keys -l "a very long note that has to wrap"
wait_for "WRAP"
[[ "$(row 12)" == *"A VERY LONG NOTE THAT HAS TO"* ]] || fail "the memo's first line: '$(row 12)'"
[[ "$(row 13)" == *"                    WRAP"* ]] || fail "the wrapped word: '$(row 13)'"
S send-keys C-Enter
wait_gone "Notes:"

# The list: Down passes the empty rows and ends on the last.
S send-keys Down Enter
wait_for "Leica M6"
S send-keys Down Down Down
wait_for "Picked 0 with 269"
wait_gone "Leica M6"

# Back in the menu on the list's item: a first letter, then Enter ends.
S send-keys q
S send-keys Enter
for _ in $(seq 1 200); do [ -s "$work/status" ] && break; sleep 0.05; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || fail "the demo did not end with 0"
expected="name=[NIKON F3            ]
cost=1234.50
bought=[12/25/99]
notes=[A VERY LONG NOTE THAT HAS TO  WRAP                          ]"
[ "$(cat "$work/result")" = "$expected" ] || fail "the form held: $(cat "$work/result")"
echo "screens_test: passed"
