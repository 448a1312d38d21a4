#!/usr/bin/env bash
# Installs what is missing, builds Lenslog (Release) and starts it on a data
# directory: ./scripts/run.sh [DATA_DIR]   (default ./data, created when missing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
data=${1:-"$root/data"}
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release"
mkdir -p "$data"
cd "$data"
shift || true
exec "$root/build/release/app/lenslog" "$@"
