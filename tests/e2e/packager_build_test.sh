#!/usr/bin/env bash
# A packager's configuration: -DBUILD_TESTING=OFF with GoogleTest and Google
# Benchmark out of reach configures, and what it would build is the two
# programs, the help compiler, the help file and the manual pages, with no
# test library or header anywhere in its build rules. (The build itself is
# the release build's, already done.)
#   packager_build_test.sh BUILD_DIR
set -euo pipefail
E2E_NAME=packager_build
source "$(dirname "$0")/tmux_lib.sh"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
b="$work/b"

cmake -S "$source_dir" -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "configure without the tests"; }

# What "all" would do in the fresh folder: link these programs and make the
# help file and the compressed manual pages.
ninja -C "$b" -n all >"$work/plan"
programs=$(sed -n 's#.* Linking CXX executable \(.*/\)\?##p' "$work/plan" | sort)
[ "$programs" = "$(printf '%s\n' helpc lenslog lenslog-db)" ] \
  || fail "all would link $(echo $programs), not helpc lenslog lenslog-db"
for step in "Compiling the help file LENSLG.HLP" "Generating docs/lenslog.1.gz" \
  "Generating docs/lenslog-db.1.gz" "Generating docs/changelog.gz"; do
  grep -qF "$step" "$work/plan" || fail "all would not do: $step"
done
if grep -iE 'gtest|gmock|vterm|benchmark' "$b/build.ninja" >"$work/refs" \
  || grep -E '^(GTest|GTEST|benchmark|LENSLOG_VTERM)' "$b/CMakeCache.txt" >>"$work/refs"; then
  head "$work/refs" >&2
  fail "the build without tests refers to a test dependency"
fi
echo "packager_build_test: all makes $(echo $programs), the help file and the manual pages"
