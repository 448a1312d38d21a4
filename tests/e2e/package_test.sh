#!/usr/bin/env bash
# The Debian package: made by CPack from the release build, its file list
# and version checked, passed by lintian when lintian is installed, unpacked
# into a scratch root, and the installed programs run from there: --help and
# --version; a first start in an empty directory on a
# terminal (tmux), its help found in the installed share/lenslog; a sample
# directory of 1000 records that check passes and whose three lists show
# them from the first page to the last.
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
/usr/share/bash-completion/completions/lenslog-db
/usr/share/doc/lenslog/changelog.gz
/usr/share/doc/lenslog/copyright
/usr/share/lenslog/LENSLG.HLP
/usr/share/man/man1/lenslog-db.1.gz
/usr/share/man/man1/lenslog.1.gz"
[ "$(cat "$work/files")" = "$expected" ] || { cat "$work/files" >&2; fail "unexpected file list"; }
[ "$(dpkg-deb -f "$deb" Package)" = lenslog ] || fail "package name"
# The run-time libraries the programs link are named, so that apt brings
# them on a fresh system.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
  [[ "$depends" == *"$lib "* ]] || fail "the package does not depend on $lib: $depends"
done

# lintian, as Debian's archive would run it, with its informational tags
# (hardening among them): not a word.
if command -v lintian >/dev/null; then
  as_root=()
  [ "$(id -u)" -ne 0 ] || as_root=(--allow-root)
  lintian "${as_root[@]}" --display-info "$deb" >"$work/lintian.out" 2>&1 || true
  [ ! -s "$work/lintian.out" ] || { cat "$work/lintian.out" >&2; fail "lintian has something to say"; }
fi

# One version: the project's, in the package, its changelog, both programs
# and the manual pages' headers.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] \
  || fail "the package's version $(dpkg-deb -f "$deb" Version) is not the project's $version"
root="$work/root"
dpkg-deb -x "$deb" "$root"
zcat "$root/usr/share/doc/lenslog/changelog.gz" | sed -n 1p | grep -qF "lenslog ($version)" \
  || fail "the changelog's latest entry is not $version"
for page in lenslog lenslog-db; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | sed -n 1p | grep -qF "\"Lenslog $version\"" \
    || fail "the header of $page(1) does not name $version"
  [ "$("$root/usr/bin/$page" --version)" = "$page (Lenslog) $version" ] || fail "$page --version"
done
"$root/usr/bin/lenslog" --help | grep -q 'Usage:' || fail "lenslog --help"
"$root/usr/bin/lenslog-db" --help | grep -q 'Usage: lenslog-db' || fail "lenslog-db --help"
lenslog="$root/usr/bin/lenslog"
db="$root/usr/bin/lenslog-db"

# --- The installed program on a terminal ----------------------------------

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
for order in dept make vendor; do
  "$db" -C "$s" --csv list --by "$order" | tail -n +2 >"$work/by_$order.csv"
  [ "$(wc -l <"$work/by_$order.csv")" -eq 1000 ] || fail "the sample has not 1000 records by $order"
done
total=$(awk -F, '{ cents += int($6 * 100 + ($6 < 0 ? -0.5 : 0.5)) } END { printf "%.2f", cents / 100 }' "$work/by_dept.csv")
# The Present Value field holds 10 characters; a larger sum shows asterisks.
present=$(dollars "$total")
[ ${#present} -le 10 ] || present="**********"

# rows_show FIRST LAST TEXT...: rows FIRST to LAST together hold every TEXT
# (waiting a little for them).
rows_show() {
  local first=$1 last=$2 text missing shown
  shift 2
  for _ in $(seq 1 60); do
    shown=$(screen | sed -n "${first},${last}p" | tr '\n' ' ')
    missing=""
    for text in "$@"; do [[ "$shown" == *"$text"* ]] || missing=$text; done
    [ -z "$missing" ] && return 0
    sleep 0.05
  done
  fail "rows $first-$last have no '$missing'"
}
# shows_record ORDER N FIRST LAST: rows FIRST to LAST show the N-th record of
# that order with the fields its list has.
shows_record() {
  local dept make model cost vendor
  IFS=, read -r _ dept make model _ cost vendor < <(sed -n "$2p" "$work/by_$1.csv" | tr -d "\r")
  case $1 in
    dept) rows_show "$3" "$4" "$dept" "$make" "$(dollars "$cost")" ;;
    make) rows_show "$3" "$4" "$make" "$model" "$dept" ;;
    vendor) rows_show "$3" "$4" "$vendor" "$make" "$model" "$(dollars "$cost")" ;;
  esac
}

# Each list: its place in the menu, its order, where its first page shows
# the first record and its last page the last, whether it shows the Present
# Value.
start "$s"
wait_for "Your Name   :"
S send-keys Escape
while read -r downs order title top_first top_last end_first end_last value; do
  wait_for "Quit Equipment Program"
  S send-keys Home
  for _ in $(seq 1 "$downs"); do S send-keys Down; done
  S send-keys Enter
  wait_for "Listed By \"$title\""
  [ "$value" = no ] || wait_for "$present"
  shows_record "$order" 1 "$top_first" "$top_last"
  S send-keys C-NPage
  shows_record "$order" 1000 "$end_first" "$end_last"
  S send-keys Escape
  wait_gone "Listed By \"$title\""
done <<'LISTS'
0 make   MAKE   9  9  19 19 yes
1 dept   DEPT   10 10 19 19 yes
2 vendor VENDOR 8  12 13 17 no
LISTS
S send-keys Escape
expect_end 0
"$db" -C "$s" check >/dev/null || fail "check after the browse"

echo "package_test: $(wc -l <"$work/files") files in $(basename "$deb"), installed program run"
