#!/usr/bin/env bash
# The Debian package: made by CPack from the release build, its file list
# checked, unpacked into a scratch root, and the installed programs run from
# there.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package_test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$work"/pkg/lenslog_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no lenslog_*.deb made"

dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./#/#' | grep -v '/$' | sort >"$work/files"
expected="/usr/bin/lenslog
/usr/bin/lenslog-db
/usr/share/lenslog/LENSLG.HLP
/usr/share/man/man1/lenslog-db.1
/usr/share/man/man1/lenslog.1"
[ "$(cat "$work/files")" = "$expected" ] || { cat "$work/files" >&2; fail "unexpected file list"; }
[ "$(dpkg-deb -f "$deb" Package)" = lenslog ] || fail "package name"

root="$work/root"
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/lenslog" --version | grep -q '^Lenslog' || fail "lenslog --version"
"$root/usr/bin/lenslog" --help | grep -q 'Usage:' || fail "lenslog --help"
"$root/usr/bin/lenslog-db" --help | grep -q 'Usage: lenslog-db' || fail "lenslog-db --help"
echo "package_test: $(wc -l <"$work/files") files in $(basename "$deb")"
