#!/usr/bin/env bash
# Installs what building the programs needs, builds lenslog, lenslog-db and
# the help file (Release, without the tests, in build/run) and starts Lenslog
# on a data directory:
#   ./scripts/run.sh [DATA_DIR [ARGUMENTS...]]   (default ./data, created when
#                                               missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-"$root/data"}
build="$root/build/run"
"$root/scripts/deps.sh" run
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target lenslog lenslog-db lenslog_help_file
mkdir -p "$data"
cd "$data"
shift || true
exec "$build/app/lenslog" "$@"
