#!/usr/bin/env bash
# Start-up from the command line: the argument limit, --help and --version.
set -euo pipefail
program="$(cd "$1" && pwd)/app/lenslog"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "startup_test: $*"; exit 1; }

# Runs the program with the given arguments; sets $out and $code.
run() {
  set +e
  "$program" "$@" </dev/null >"$work/out"
  code=$?
  out=$(od -An -c "$work/out")
  set -e
}

args18=(a b c d e f g h i j k l m n o p q r)

run "${args18[@]}" s
[ "$code" -eq 255 ] || fail "19 arguments: exit $code"
expected=$(printf '\r\nToo many arguments on the command line!\r\n' | od -An -c)
[ "$out" = "$expected" ] || fail "19 arguments: printed $out"

run a,b a,b a,b a,b a,b a,b a,b a,b a,b a,b
[ "$code" -eq 255 ] || fail "commas split arguments: exit $code"

run "${args18[@]}" --ascii
[ "$code" -eq 0 ] || fail "18 arguments and --ascii: exit $code"

set +e
version=$("$program" --version "${args18[@]}" </dev/null); code=$?
help=$("$program" --help </dev/null); help_code=$?
set -e
[ "$code" -eq 0 ] && [[ "$version" == Lenslog* ]] || fail "--version: exit $code, printed $version"
[ "$help_code" -eq 0 ] && [[ "$help" == Usage:* ]] || fail "--help: exit $help_code"
echo "startup_test: passed"
