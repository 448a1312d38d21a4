#!/usr/bin/env bash
# The Debian package: made by CPack from the release build, its file list
# checked, unpacked into a scratch root, and the installed programs run from
# there: --help and --version; a first start in an empty directory on a
# terminal (tmux), its help found in the installed share/lenslog; a sample
# directory of 1000 records that check passes and whose department list
# shows them from the first page to the last.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
E2E_NAME=package
source "$(dirname "$0")/tmux_lib.sh"

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/lenslog_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no lenslog_*.deb made"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#' | grep -v '/$' | sort >"$work/files"
expected="/usr/bin/lenslog
/usr/bin/lenslog-db
/usr/share/lenslog/LENSLG.HLP
/usr/share/man/man1/lenslog-db.1
/usr/share/man/man1/lenslog.1"
[ "$(cat "$work/files")" = "$expected" ] || { cat "$work/files" >&2; fail "unexpected file list"; }
[ "$(dpkg-deb -f "$deb" Package)" = lenslog ] || fail "package name"

root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/lenslog" --version | grep -q '^Lenslog' || fail "lenslog --version"
"$root/usr/bin/lenslog" --help | grep -q 'Usage:' || fail "lenslog --help"
"$root/usr/bin/lenslog-db" --help | grep -q 'Usage: lenslog-db' || fail "lenslog-db --help"
lenslog="$root/usr/bin/lenslog"
db="$root/usr/bin/lenslog-db"

# --- The installed program on a terminal ----------------------------------

# row_shows ROW TEXT...: the row holds every TEXT (waiting a little for it).
row_shows() {
  local n=$1 line text missing
  shift
  for _ in $(seq 1 60); do
    line=$(row "$n")
    missing=""
    for text in "$@"; do [[ "$line" == *"$text"* ]] || missing=$text; done
    [ -z "$missing" ] && return 0
    sleep 0.05
  done
  fail "row $n has no '$missing': $line"
}
runs=0
# start DIR: runs the installed lenslog in DIR at 80 x 25, with a PATH that
# leads nowhere near the build tree.
start() {
  runs=$((runs + 1))
  session="run$runs"
  status_file="$work/status.$runs"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$1" \
    "env -i PATH=/usr/bin:/bin TERM=xterm-256color LANG=C.UTF-8 HOME='$work' '$lenslog'; echo \$? >'$status_file'"
}
expect_end() {
  for _ in $(seq 1 100); do
    [ -s "$status_file" ] && break
    sleep 0.05
  done
  [ "$(cat "$status_file" 2>/dev/null)" = "$1" ] || fail "exit status $(cat "$status_file" 2>/dev/null), wanted $1"
}

# A first start in an empty directory: the owner form, Esc, the main menu;
# F1 shows the main menu's help from the installed help file.
mkdir "$work/empty"
start "$work/empty"
wait_for "Your Name   :"
S send-keys Escape
wait_gone "Your Name   :"
wait_for "Records Listed By Make"
S send-keys F1
wait_for "Lenslog Main Menu"
wait_for "Lenslog keeps one record for each item of equipment of"
S send-keys Escape
wait_gone "Lenslog Main Menu"
wait_for "Quit Equipment Program"
S send-keys Escape
expect_end 0
[ ! -e "$work/empty/LENSLG.HLP" ] || fail "a help file was made in the data directory"

# --- A sample directory of 1000 records ------------------------------------

# The dollar form of a sum of costs: $1,234,567.89.
dollars() {
  awk '{ s = sprintf("%.2f", $1); while (s ~ /[0-9][0-9][0-9][0-9][.,]/) sub(/[0-9][0-9][0-9][.,]/, ",&", s); print "$" s }' <<<"$1"
}

s="$work/sample"
mkdir "$s"
"$db" -C "$s" sample 1000 >/dev/null || fail "sample 1000"
"$db" -C "$s" check >"$work/check.out" || { cat "$work/check.out" >&2; fail "check of the sample"; }
"$db" -C "$s" --csv list --by dept | tail -n +2 >"$work/by_dept.csv"
[ "$(wc -l <"$work/by_dept.csv")" -eq 1000 ] || fail "the sample has not 1000 records by department"
total=$(awk -F, '{ cents += int($6 * 100 + ($6 < 0 ? -0.5 : 0.5)) } END { printf "%.2f", cents / 100 }' "$work/by_dept.csv")
# record ROW_OF_CSV: the department, make and cost the list shows for it.
record() {
  local dept make cost
  IFS=, read -r _ dept make _ _ cost _ < <(sed -n "$1p" "$work/by_dept.csv")
  echo "$dept|$make|$(dollars "$cost")"
}
IFS='|' read -r first_dept first_make first_cost < <(record 1)
IFS='|' read -r last_dept last_make last_cost < <(record 1000)
# The Present Value field holds 10 characters; a larger sum shows asterisks.
present=$(dollars "$total")
[ ${#present} -le 10 ] || present="**********"

start "$s"
wait_for "Your Name   :"
S send-keys Escape
wait_for "Records Listed By Dept"
S send-keys Down Enter
wait_for "Present Value: $present"
row_shows 10 "$first_dept" "$first_make" "$first_cost"
S send-keys C-NPage
row_shows 19 "$last_dept" "$last_make" "$last_cost"
wait_for "Present Value: $present"
S send-keys Escape
wait_for "Quit Equipment Program"
S send-keys Escape
expect_end 0
"$db" -C "$s" check >/dev/null || fail "check after the browse"

echo "package_test: $(wc -l <"$work/files") files in $(basename "$deb"), installed program run"
