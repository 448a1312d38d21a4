#!/usr/bin/env bash
# What the user cannot see does not act, and what the user does not touch
# does not change: keys typed while the terminal is too small are dropped
# (a delete prompt survives a shrink and an Enter; Downs leave the menu bar
# where it was); a record opened in the form and saved with Ctrl-J without
# typing, one with a negative cost and one with every field filled, keeps
# its bytes.
#   unseen_keys_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
E2E_NAME=unseen_keys
source "$(dirname "$0")/tmux_lib.sh"
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE

data="$work/data"
mkdir "$data"
"$db" -C "$data" add DEPT=aaa MAKE=nikon MODEL=f3 COST=-12.5 >/dev/null
"$db" -C "$data" add DEPT=bbb MAKE=hasselblad MODEL=500cm SN="sn 0042" DISC="medium format body" \
  PURCHASED=1/5/91 COST=9876.54 VENDER="b&h photo" CONTACT="sam ruiz" ADDRESS1="420 ninth ave" \
  ADDRESS2="floor 2" CITY="new york" STATE=ny ZIP=10001 PHONE=212-444-6615 ACCNUMBE=77-1 \
  PAYMENT=visa "NOTES=new film back, strap   " >/dev/null
"$db" -C "$data" export >"$work/export.before"
cp "$data/LENSLG.DAT" "$work/LENSLG.DAT.before"

session=lenslog
status_file="$work/status"
T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$data" \
  sh -c 'ulimit -c 0; "$0"; echo $? >"'"$status_file"'"' "$program"
wait_for "Your Name   :"
S send-keys -l "jane doe"
S send-keys Enter
S send-keys -l "acme photo"
S send-keys Enter
wait_for "Records Listed By Make"

small() {
  S resize-window -x 60 -y 20
  wait_for "Lenslog needs 80 x 25, this terminal is 60 x 20"
}
large() {
  S resize-window -x 80 -y 25
  wait_gone "Lenslog needs 80 x 25"
}

# Downs typed while small leave the bar on the first choice.
S send-keys Home
small
S send-keys Down Down Down
sleep 0.3
large
S send-keys Enter
wait_for 'Records Listed By "MAKE"'
S send-keys Escape
wait_for "Records Listed By Make"

# The delete prompt, a shrink, Enter, a grow: nothing was deleted.
S send-keys Home Down Enter
wait_for 'Listed By "DEPT"'
text_at 10 5 "aaa"
text_at 10 64 "      -\$12.50"
S send-keys DC
wait_for "Press Enter to Delete"
small
S send-keys Enter
sleep 0.3
large
wait_for "Press Enter to Delete"
S send-keys Escape
wait_gone " EQUIPMENT "
text_at 10 5 "aaa"
text_at 11 5 "bbb"

# Each record opened and saved at once with Ctrl-J.
for row in 10 11; do
  S send-keys Home
  [ "$row" = 10 ] || S send-keys Down
  S send-keys Enter
  wait_for "Record will be Changed"
  S send-keys C-j
  wait_gone " EQUIPMENT "
done
S send-keys Escape
wait_for "Records Listed By Make"
S send-keys Escape
status=$(exit_status "$status_file")
[ "$status" = 0 ] || fail "exit status $status, wanted 0"

"$db" -C "$data" export >"$work/export.after"
diff "$work/export.before" "$work/export.after" >&2 || fail "the records changed"
# Each record's 341 data bytes, after the file's 636-byte header and the
# record's 5-byte prefix, byte for byte.
for n in 1 2; do
  at=$((636 + (n - 1) * 346 + 5))
  cmp -s -i "$at:$at" -n 341 "$work/LENSLG.DAT.before" "$data/LENSLG.DAT" || fail "record $n's bytes changed"
done
"$db" -C "$data" check >/dev/null || fail "lenslog-db check: $("$db" -C "$data" check)"
echo "unseen_keys_test: passed"
