#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests through
# CTest, the same unit tests under AddressSanitizer + UndefinedBehaviorSanitizer,
# the fuzz targets for a bounded time, and the end-to-end tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$root/scripts/deps.sh"

echo "== Layers: the folder include graph runs downward"
python3 "$root/scripts/layers.py" --strict "$root"

echo "== Release build and unit tests"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLENSLOG_WERROR=ON >/dev/null
cmake --build "$root/build/release" -j "$jobs"
ctest --test-dir "$root/build/release" -j "$jobs" --output-on-failure

echo "== Sanitizer build (ASan + UBSan) and unit tests"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLENSLOG_SANITIZE=ON -DLENSLOG_WERROR=ON >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure

echo "== Fuzz targets (bounded)"
cmake -S "$root" -B "$root/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DLENSLOG_FUZZ=ON -DLENSLOG_WERROR=ON >/dev/null
cmake --build "$root/build/fuzz" -j "$jobs"
"$root/fuzz/run.sh" "$root/build/fuzz/fuzz"

echo "== End-to-end tests"
"$root/tests/e2e/run.sh" "$root/build/release"
