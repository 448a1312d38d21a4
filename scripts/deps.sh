#!/usr/bin/env bash
# Installs the Debian packages Lenslog needs. Idempotent: installs only what
# is missing. Uses sudo when not root.
#   ./scripts/deps.sh run    what building the two programs needs
#   ./scripts/deps.sh        that, and what the tests, the fuzzing, the
#                            benchmarks' peers and the package test need
set -euo pipefail
packages=(cmake ninja-build g++)
if [ "${1:-test}" != run ]; then
  packages+=(
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libvterm-dev tmux sqlite3 libsqlite3-dev coreutils python3 dpkg-dev lintian
  )
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
