#!/usr/bin/env bash
# Find in the three lists on a terminal: F3 (or Alt-F) opens the prompt on
# the locator's row, a serial number typed there selects its record, F3
# again finds the next or wraps, a text no record holds says so, and Esc
# gives back the screen exactly as it was.
set -euo pipefail
build="$(cd "$1" && pwd)"
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
E2E_NAME=find
source "$(dirname "$0")/tmux_lib.sh"
cd "$work"

mkdir data
"$db" -C data sample 40 >/dev/null
session=find
T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$work/data" "$program"
# The owner form comes first in a directory without a control file.
wait_for "Your Name   :"
S send-keys -l "jane doe"
S send-keys Enter
S send-keys -l "Acme Photo"
S send-keys Enter

# open_list N TITLE: the Nth browse of the main menu (1 make, 2 dept, 3
# vendor), waiting for its title.
open_list() {
  wait_for "Records Listed By Make"
  S send-keys Home
  for _ in $(seq 2 "$1"); do S send-keys Down; done
  S send-keys Enter
  wait_for "$2"
}
# find KEY TEXT: opens the prompt with KEY, types over what it holds and
# presses Enter.
find() {
  S send-keys "$1"
  wait_for "Find:"
  S send-keys C-Home
  S send-keys -l "$2"
  S send-keys Enter
  sleep 0.3
}
# nothing_found PROMPT_ROW: a text no record holds leaves the list as it
# was; Esc then gives back the screen as it was before the prompt.
nothing_found() {
  local before
  before=$(screen)
  find F3 "no such text"
  wait_for "Not found"
  S send-keys Escape
  wait_gone "Find:"
  [ "$(screen)" = "$before" ] || { diff <(echo "$before") <(screen) >&2; fail "Esc did not restore the screen"; }
}
leave_list() {
  S send-keys Escape
  wait_for "Records Listed By Make"
}

# The department list: a serial number's record on the top row; F3 again
# wraps to it, as no other record holds it.
open_list 2 "Photography Equipment Listed By \"DEPT\""
nothing_found
find F3 m6597476
text_at 10 5 "Archive   "
text_at 10 18 "Leica"
text_at 20 6 "Find: m6597476"
S send-keys F3
text_at 20 43 "Wrapped"
text_at 10 18 "Leica"
S send-keys Escape
wait_for "Look Up \"DEPT\""
leave_list

# The make list: Alt-F, and the next holder each time, in make and model
# order, then the wrap to the first (records 10, 17 and 39 are Leicas).
open_list 1 "Photography Equipment Records Listed By \"MAKE\""
nothing_found
find M-f leica
text_at 9 7 "Leica           M6               rangefinder body          Video"
S send-keys F3
text_at 9 66 "Archive"
S send-keys Enter  # Enter on the same text: the next
text_at 9 66 "Press"
S send-keys F3
text_at 9 66 "Video"
text_at 20 45 "Wrapped"
S send-keys Escape
wait_for "Look Up \"MAKE\""
leave_list

# The vendor list: the serial number's record as the top entry of five
# lines.
open_list 3 "Photography Equipment Records Listed By \"VENDOR\""
nothing_found
find F3 M6597476
text_at 8 10 "Photo-Tech Repair"
text_at 9 10 "Ann Lindqvist"
text_at 10 16 "Leica"
S send-keys Escape
wait_for "Look Up \"VENDORS\""
leave_list

S send-keys Escape
for _ in $(seq 1 100); do
  T has-session -t "$session" 2>/dev/null || break
  screen | grep -q "Pane is dead" && break
  sleep 0.05
done
"$db" -C data check >/dev/null || fail "lenslog-db check: $("$db" -C data check)"
echo "find_test: passed"
