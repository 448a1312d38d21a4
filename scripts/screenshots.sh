#!/usr/bin/env bash
# Makes the README's screenshots from the real program: builds Lenslog
# (Release), runs it in a private tmux server at 80 x 25, captures the main
# menu and the department list of a sample directory with their colours,
# and draws them as PNGs in the VGA palette. Installs what it needs.
#   ./scripts/screenshots.sh [OUT_DIR]   (default docs/screenshots)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$root/docs/screenshots}" && cd "${1:-$root/docs/screenshots}" && pwd)
"$root/scripts/deps.sh"
need=()
for p in python3-pil fonts-dejavu-core; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${need[@]}"
fi
build="${LENSLOG_BUILD:-$root/build/release}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target lenslog lenslog-db lenslog_help_file

# The tmux helpers of the end-to-end tests: $work, a private server, wait_for.
E2E_NAME=screenshots
source "$root/tests/e2e/tmux_lib.sh"
session=shot
# shoot NAME: the screen as it is now, drawn into OUT_DIR/NAME.png.
shoot() {
  sleep 0.3
  S capture-pane -p -e -N >"$work/$1.txt"
  /usr/bin/python3 "$root/tools/screenshot/ansi_to_png.py" "$work/$1.txt" "$out/$1.png"
  echo "screenshots: $out/$1.png"
}

mkdir "$work/data"
"$build/tools/lenslog_db/lenslog-db" -C "$work/data" sample 40 >/dev/null
T -f "$work/tmux.conf" new-session -d -s shot -x 80 -y 25 -c "$work/data" \
  env TERM=xterm-256color COLORTERM= "$build/app/lenslog"
wait_for "Your Name   :"
S send-keys -l "Dana Whitfield"
S send-keys Enter
S send-keys -l "Northgate College Photography"
S send-keys Enter
wait_for "Records Listed By Make"
shoot main-menu
S send-keys Down Enter
wait_for "Present Value"
shoot browse
