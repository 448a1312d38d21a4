#!/usr/bin/env bash
# The utilities and the department report on a real terminal (tmux), on the
# files of the current directory:
#   - the first start asks for the owner; the key files left without some
#     entries are rebuilt by "Rebuild Indexes" and lenslog-db check is clean;
#   - the department report sent to its text file is byte for byte the
#     listing of the report tests (with today's date);
#   - the utilities screen shows the owner, today, the memory, the record
#     count and the working directory cut to 30 characters;
#   - "Optimize Data File" after deletions shows what remains and leaves the
#     files clean; "Change Default Name" shows on the panel and the main menu.
#   utilities_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
program="$build/app/lenslog"
db="$build/tools/lenslog_db/lenslog-db"
golden="$here/../../app/tests/golden/dept.txt"
E2E_NAME=utilities
source "$here/tmux_lib.sh"
data="$work/the-photography-department-inventory"
mkdir "$data"
data=$(cd "$data" && pwd -P)

runs=0
start() {
  runs=$((runs + 1))
  session="run$runs"
  status_file="$work/status.$runs"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$data" \
    env PATH="/usr/bin:/bin" TERM=xterm-256color sh -c 'ulimit -c 0; ulimit -v 2097152; "$0"; echo $? >"'"$status_file"'"' "$program"
}
# Leaves the main menu by its last item and waits for the program's end.
quit() {
  S send-keys End Enter
  for _ in $(seq 1 100); do
    [ -s "$status_file" ] && break
    sleep 0.05
  done
  [ "$(cat "$status_file" 2>/dev/null)" = 0 ] || fail "exit status $(cat "$status_file" 2>/dev/null), wanted 0"
}
# The main menu's seventh item, then the utilities screen's figures shown.
utilities() {
  S send-keys Home Down Down Down Down Down Down Enter
  wait_for "Conventional Memory"
}
check_clean() {
  "$db" -C "$data" check >"$work/check" 2>&1 || fail "lenslog-db check after $1: $(cat "$work/check")"
}

# The inventory of the report tests, record for record.
money() { local c=$1 s=""; [ "$c" -lt 0 ] && { s=-; c=$((-c)); }; printf '%s%d.%02d' "$s" $((c / 100)) $((c % 100)); }
add() {
  "$db" -C "$data" add "DEPT=$1" "MAKE=$2" "MODEL=$3" "DISC=$4" "COST=$(money "$5")" "SN=$6" "VENDER=$7" \
    "CONTACT=$8" "ADDRESS1=$9" "ADDRESS2=${10}" "CITY=${11}" "STATE=${12}" "ZIP=${13}" "PHONE=${14}" >/dev/null
}
for i in $(seq 1 30); do
  n=$((100 + i))
  vendor="Adorama"; [ $((i % 2)) -eq 1 ] && vendor="B&H Photo"
  add Camera Nikon "F$n" "35mm body $n" $((45000 + i * 1001)) "NK$n" "$vendor" "Sam Ruiz" "420 Ninth Ave" \
    "Floor 2" "New York" NY 10001 212-444-6615
done
for i in $(seq 1 18); do
  n=$((200 + i))
  add Camera canon "EOS $n" "Digital body" $((99999 * i)) "CN$n" Adorama "Lee Park" "42 W 18th St" "" \
    "New York" NY 10011 212-741-0052
done
# The key files as they are now miss the entries of the last four records.
for k in K01 K03; do cp "$data/LENSLG.$k" "$work/$k"; done
add Lighting Profoto B10 "Flash head" 123450 PF1 "KEH Camera" "Jo Hart" "" "Suite 9" Smyrna GA 30080 800-342-5534
add Lighting Profoto A1X "On-camera flash" 0 PF2 "KEH Camera" "Jo Hart" "4900 Highlands Pkwy" "" Smyrna "" 30082 \
  800-342-5534
add Lighting Godox AD600 "Strobe, credit note" -5000 GX1 "KEH Camera" "Al Dunn" "4900 Highlands Pkwy" "Dock 3" \
  Smyrna GA 30082 770-333-1200
add "" "" Loose "Unfiled item" 700 "" "" "" "" "" "" "" "" ""
for k in K01 K03; do cp "$work/$k" "$data/LENSLG.$k"; done
if "$db" -C "$data" check >/dev/null 2>&1; then fail "the damaged key files passed the check"; fi

# --- first start: the owner, then the rebuild
start
wait_for "Your Name"
S send-keys "Ann Lee" Enter "Lens & Light Studio" Enter
wait_for "Records Listed By Make"
utilities
S send-keys Enter
wait_gone "Rebuilding Keys"
wait_for "Conventional Memory"

# The panel's figures.
today=$(date '+%B %-d, %Y')
screen | grep -qF "Ann Lee" || fail "no owner name on the panel"
screen | grep -qF "Lens & Light Studio" || fail "no company on the panel"
row 4 | grep -qF "│ $today" || fail "the date is not $today"
row 6 | grep -qE '│ ( [1-9]|1[0-2]):[0-5][0-9][AP]M ' || fail "no time of day"
row 13 | grep -qE 'Number Of Records +52 │' || fail "the record count is not 52"
row 20 | grep -qF "│ ...${data: -27}│" || fail "the path is not the end of $data"
memory=$(row 8 | sed -nE 's/.*│ +([0-9,]+) MiB .*/\1/p' | tr -d ,)
[ -n "$memory" ] || fail "no memory figure"
# The program runs with 2 GiB of address space: the figure is what is left of
# it, unless the machine has less to give.
available=$(awk '/^MemAvailable:/ { print int($2 / 1024) }' /proc/meminfo)
if [ "$available" -gt 2200 ]; then low=1800 high=2048; else low=$((available / 2)) high=$((available + 100)); fi
[ "$memory" -ge "$low" ] && [ "$memory" -le "$high" ] ||
  fail "memory shows $memory MiB, wanted $low to $high ($available MiB available)"

# --- while the program has the files, lenslog-db names it
"$db" -C "$data" list >/dev/null 2>"$work/err" && fail "lenslog-db list ran while the program had the files"
grep -q "in use by Lenslog (process [0-9]*); close it first" "$work/err" || fail "refusal: $(cat "$work/err")"

# --- the department report to its text file
S send-keys Escape
wait_for "Records Listed By Make"
S send-keys Home Down Down Down Down Enter
wait_for "PRINT REPORTS BY DEPT"
S send-keys Down Down Enter
wait_gone "Printing Report"
wait_for "PRINT REPORTS BY DEPT"
S send-keys Escape
wait_for "Records Listed By Make"
quit
check_clean "the rebuild"
printf -v dated '%-21s' "$today"
sed "s/January 5, 1991      /$dated/g" "$golden" >"$work/dept.txt"
cmp "$work/dept.txt" "$data/DEPT.TXT" || fail "DEPT.TXT differs from the report tests' listing"

# --- optimize after deleting, then a new owner's name
for n in 3 7 52; do "$db" -C "$data" delete "$n" >/dev/null; done
start
wait_for "Records Listed By Make"
utilities
row 13 | grep -qE 'Number Of Records +49 │' || fail "the record count before optimizing is not 49"
S send-keys Down Enter
wait_gone "Optimizing Lenslog"
wait_for "Conventional Memory"
row 13 | grep -qE 'Number Of Records +49 │' || fail "the record count after optimizing is not 49"
S send-keys End Enter
wait_for "Your Name"
S send-keys "Bo Chen" C-End Enter "Chen Imaging" C-End Enter
wait_gone "Your Name"
row 4 | grep -qF "│ Bo Chen " || fail "the panel does not show the new name"
row 5 | grep -qF "│ Chen Imaging " || fail "the panel does not show the new company"
S send-keys Escape
wait_for "Records Listed By Make"
screen | grep -qF "Bo Chen" || fail "the main menu does not show the new name"
quit
check_clean "the optimize"
"$db" -C "$data" info | grep -qE '^record slots +49$' || fail "the optimize left deleted records"
echo "utilities_test: passed"
