#!/usr/bin/env bash
# Work files, links, permissions and a full disk, on real files:
# - a stray or a symbolic link at each work-file name (LENSLG.T00, .M00,
#   .KTP, .BLD, VESTRAL.DMP) through lenslog-db check, list, build and pack
#   and a start of Lenslog: no record is lost or changed, the link's target
#   keeps every byte, and a stray keeps its bytes unless the command needs
#   its name (pack and its .T00 / .M00);
# - data, key and notes files that are links stay links to the new files;
# - pack keeps the files' mode 600 and their group;
# - a key entry naming no record stops list --by dept with the key file's
#   name; a key file cut short is rebuilt at the next start;
# - on a full disk (a small tmpfs, when this runs as root) a change fails
#   with "DISK FULL" and its path, and every record added before is kept.
#   work_files_test.sh BUILD_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
db="$build/tools/lenslog_db/lenslog-db"
program="$build/app/lenslog"
E2E_NAME=work_files
source "$(dirname "$0")/tmux_lib.sh"
failures=0
note() { echo "work_files_test: $*" >&2; failures=$((failures + 1)); }

# The records as the export shows them, without their numbers (which a pack
# changes).
records() { "$db" -C "$1" --csv export 2>/dev/null | cut -d, -f2- | sort | md5sum; }
digest() { [ -L "$1" ] && printf 'link:%s ' "$(readlink "$1")"; md5sum <"$1" 2>/dev/null || echo missing; }

# A sample directory with deleted records (so that a pack has work) and
# the control file of a first start.
base="$work/base"
"$db" -C "$base" sample 40 >/dev/null || note "sample failed"
for n in 3 9 17; do "$db" -C "$base" delete $n >/dev/null || note "delete $n failed"; done
printf '' >"$work/nothing"
other="$work/other"
"$db" -C "$other" sample 5 >/dev/null || note "other sample failed"
target="$other/LENSLG.DAT"
target_sum=$(md5sum <"$target")

# A start of Lenslog in DIR, up to its first screen, then Esc (twice: the
# owner form, then the menu).
runs=0
start_program() {
  runs=$((runs + 1))
  session="start$runs"
  T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$1" "$program"
  wait_for "Records Listed By Make"
  S send-keys Escape
  sleep 0.3
  S send-keys Escape
  sleep 0.3
  T kill-session -t "$session" 2>/dev/null || true
  session=""
}

run_command() {
  local dir=$1 command=$2
  case $command in
    start) start_program "$dir" ;;
    "list --by dept") "$db" -C "$dir" list --by dept >/dev/null 2>"$work/err" || note "$command failed: $(cat "$work/err")" ;;
    check) "$db" -C "$dir" check >"$work/check.out" 2>&1 || note "check found problems: $(cat "$work/check.out")" ;;
    *) "$db" -C "$dir" $command >/dev/null 2>"$work/err" || note "$command failed: $(cat "$work/err")" ;;
  esac
}

sound=$(records "$base")
for name in LENSLG.T00 LENSLG.M00 LENSLG.KTP LENSLG.BLD VESTRAL.DMP; do
  for kind in stray link; do
    for command in check "list --by dept" build pack start; do
      case="$name $kind, $command"
      d="$work/case"
      rm -rf "$d"; cp -a "$base" "$d"
      if [ $kind = stray ]; then printf 'V3 stray bytes' >"$d/$name"; else ln -s "$target" "$d/$name"; fi
      before=$(digest "$d/$name")
      run_command "$d" "$command"
      [ "$(md5sum <"$target")" = "$target_sum" ] || note "$case: the link's target changed"
      [ "$(records "$d")" = "$sound" ] || note "$case: the records changed"
      [ ! -L "$d/LENSLG.DAT" ] || note "$case: LENSLG.DAT became a link"
      "$db" -C "$d" check >/dev/null 2>&1 || note "$case: check afterwards found problems"
      if [ "$command" = pack ] && { [ $name = LENSLG.T00 ] || [ $name = LENSLG.M00 ]; }; then
        [ ! -e "$d/$name" ] && [ ! -L "$d/$name" ] || note "$case: pack left its work file"
      else
        [ "$(digest "$d/$name")" = "$before" ] || note "$case: $name changed"
      fi
      if [ "$command" = check ] && [ $name != VESTRAL.DMP ]; then
        grep -q "^$d/$name: work file (" "$work/check.out" || note "$case: check did not list $name: $(cat "$work/check.out")"
      fi
    done
  done
done

# --- data, key and notes files that are links: used as set up, and a pack or
# a rebuild writes the new files beside what the links name
d="$work/linked"
cp -a "$base" "$d"
mkdir "$work/elsewhere"
for f in LENSLG.DAT LENSLG.K01 LENSLG.MEM; do
  mv "$d/$f" "$work/elsewhere/$f"
  ln -s "$work/elsewhere/$f" "$d/$f"
done
for command in pack build; do
  "$db" -C "$d" $command >/dev/null 2>"$work/err" || note "$command over links failed: $(cat "$work/err")"
  for f in LENSLG.DAT LENSLG.K01 LENSLG.MEM; do
    [ -L "$d/$f" ] && [ -f "$work/elsewhere/$f" ] || note "after $command $f is no longer a link to its file"
  done
  [ "$(records "$d")" = "$sound" ] || note "$command over links changed the records"
  "$db" -C "$d" check >/dev/null 2>&1 || note "check after $command over links found problems"
done

# --- pack keeps the mode and the group
d="$work/modes"
cp -a "$base" "$d"
chmod 600 "$d"/LENSLG.*
group=$(id -gn)
if [ "$(id -u)" = 0 ] && getent group daemon >/dev/null; then group=daemon; fi
chgrp "$group" "$d"/LENSLG.* 2>/dev/null
"$db" -C "$d" pack >/dev/null || note "pack for the modes failed"
for f in "$d"/LENSLG.*; do
  [ "$(stat -c '%a %G' "$f")" = "600 $group" ] || note "after pack $(basename "$f") is $(stat -c '%a %G' "$f")"
done

# --- a key entry naming no record, and a key file cut short
d="$work/damage"
cp -a "$base" "$d"
"$db" -C "$d" delete 40 >/dev/null || note "delete 40 failed"
key="$d/LENSLG.K01"
# Record 40's entry names a deleted record once its status byte says so and
# the key is not told: copy the key file from before the delete.
cp -a "$base/LENSLG.K01" "$key"
ln -s "$target" "$d/VESTRAL.DMP"  # the halt's report is not written through it
"$db" -C "$d" list --by dept >/dev/null 2>"$work/err"
code=$?
[ $code -ne 0 ] || note "list --by dept exited 0 over a key entry naming a deleted record"
grep -q "$key :an entry names deleted record" "$work/err" && grep -q "rebuild the key files" "$work/err" ||
  note "list --by dept did not say what to do: $(cat "$work/err")"
[ "$(md5sum <"$target")" = "$target_sum" ] || note "the halt wrote through VESTRAL.DMP"

d="$work/cut"
cp -a "$base" "$d"
truncate -s 1000 "$d/LENSLG.K02"
session=cut
T -f "$work/tmux.conf" new-session -d -s "$session" -x 80 -y 25 -c "$d" "$program"
wait_for "Records Listed By Make"
S send-keys Escape
sleep 0.3
T kill-session -t cut 2>/dev/null || true
session=""
"$db" -C "$d" check >/dev/null 2>&1 || note "a key file cut short was not rebuilt at start"

# --- a full disk
if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=256k tmpfs "$work/full" 2>/dev/null; then
  trap 'umount "$work/full" 2>/dev/null; tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
  d="$work/full/d"
  "$db" -C "$d" sample 10 >/dev/null || note "sample on the tmpfs failed"
  dd if=/dev/zero of="$work/full/filler" bs=1k 2>/dev/null
  added=0
  code=0
  for n in $(seq 1 200); do
    "$db" -C "$d" add DEPT=Full MAKE=M$n "NOTES=note $n" >/dev/null 2>"$work/err"
    code=$?
    [ $code -eq 0 ] || break
    added=$((added + 1))
  done
  [ $code -eq 255 ] || note "a full disk: add exited $code"
  grep -q "ERROR CODE:100 DISK FULL" "$work/err" || note "a full disk was not DISK FULL: $(cat "$work/err")"
  grep -q "^$d/LENSLG\.[A-Z0-9]*" "$work/err" || note "DISK FULL without its path: $(cat "$work/err")"
  "$db" -C "$d" pack >/dev/null 2>"$work/err"
  rm -f "$work/full/filler"
  [ "$("$db" -C "$d" list | tail -n +2 | wc -l)" -eq $((10 + added)) ] || note "records were lost on the full disk"
  "$db" -C "$d" check >"$work/check.out" 2>&1 || note "check after the full disk: $(cat "$work/check.out")"
  umount "$work/full"
else
  echo "work_files_test: no tmpfs (not root); the full disk is left to the unit tests" >&2
fi

[ $failures -eq 0 ] || { echo "work_files_test: $failures failures" >&2; exit 1; }
echo "work_files_test: ok"
