# Shared helpers of the end-to-end tests of lenslog-db. Source it after
# setting db (the program's path); it makes $work (a scratch directory,
# removed on exit) and counts failures in $failures.
#   fail MESSAGE             counts a failure and says what it was
#   expect STATUS COMMAND... runs lenslog-db, keeps its output in $out
#   numbers                  the first column of a listing in $out (the
#                            record numbers), one line
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {
  local want=$1; shift
  out=$("$db" "$@" 2>"$work/err"); local got=$?
  [ "$got" -eq "$want" ] || fail "lenslog-db $* exited $got, not $want: $(cat "$work/err")"
}
numbers() { echo "$out" | awk 'NR > 1 { printf "%s ", $1 }'; }
