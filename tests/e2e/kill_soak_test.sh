#!/usr/bin/env bash
# Kill soak: a child adds, changes and deletes records and imports CSV files
# through lenslog-db, logging each statement before it starts and again once
# it has returned; the parent kills the child with SIGKILL at random moments
# (fixed seed, bounded in rounds and time). Then check must report what it
# finds without changing a byte, the export repairs what the killed statement
# left (as Lenslog's start does), check finds nothing, and the records are
# compared with the log: every statement that returned is there, the one that
# was killed is there whole or not at all; an import has added all its rows
# or none.
set -uo pipefail
db="$1/tools/lenslog_db/lenslog-db"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
d="$work/files"
mkdir "$d"
log="$work/log"
: >"$log"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

RANDOM=1991
rounds=40
deadline=$((SECONDS + 60))
import_rows=2000

# The child: random statements until it is killed. "begin" comes before a
# statement, its own line after it returned.
child() {
  RANDOM=$1
  local i=0 n tag out
  while true; do
    i=$((i + 1))
    tag="T$2x$i"
    n=$((RANDOM % 12 + 1))
    case $((RANDOM % 6)) in
      0 | 1)
        echo "begin add - $tag" >>"$log"
        out=$("$db" -C "$d" add "DEPT=D$((RANDOM % 4))" "MAKE=$tag" "NOTES=n-$tag") || exit 1
        echo "add ${out#added record } $tag" >>"$log" ;;
      2)
        echo "begin put $n $tag" >>"$log"
        if "$db" -C "$d" put "$n" "MAKE=$tag" "NOTES=n-$tag" >/dev/null 2>&1; then
          echo "put $n $tag" >>"$log"
        else
          echo "none" >>"$log"
        fi ;;
      3)
        echo "begin delete $n -" >>"$log"
        if "$db" -C "$d" delete "$n" >/dev/null 2>&1; then echo "delete $n -" >>"$log"; else echo "none" >>"$log"; fi ;;
      4)
        echo "begin build - -" >>"$log"
        "$db" -C "$d" build >/dev/null || exit 1
        echo "none" >>"$log" ;;
      5)
        [ $((RANDOM % 3)) -eq 0 ] || continue
        # Every row of the import carries its tag as its make.
        tag="I$2x$i"
        sed "s/@TAG@/$tag/" "$rows_csv" >"$rows_csv.$tag"
        echo "begin import - $tag" >>"$log"
        out=$("$db" -C "$d" import --csv "$rows_csv.$tag") || exit 1
        rm -f "$rows_csv.$tag"
        echo "import ${out//[!0-9]/} $tag" >>"$log" ;;
    esac
  done
}

# The sample records give BUILD some work; the statements' own records are
# those whose make is a tag ("T...").
"$db" -C "$d" sample 3000 --seed 7 >/dev/null || fail "sample"
# The rows of an import: sample records with a tag for their make.
rows_csv="$work/rows.csv"
m="$work/made"
"$db" -C "$m" sample "$import_rows" --seed 11 >/dev/null || fail "sample for the import"
"$db" -C "$m" export --csv | awk -F, -v OFS=, 'NR > 1 { $3 = "@TAG@" } { print }' >"$rows_csv"

# The records the log gives, as "NUMBER MAKE NOTES" lines in order.
expected() {
  awk '$1 == "add" || $1 == "put" { s[$2] = $3 } $1 == "delete" { delete s[$2] }
       END { for (n in s) print n, s[n], "n-" s[n] }' "$1" | sort
}
# The imports the log gives, and those the files hold: "TAG ROWS" lines.
expected_imports() { awk '$1 == "import" { print $3, $2 }' "$1" | sort; }
# The export (which repairs first) as two files: the statements' records and
# the imports' counts.
read_files() {
  "$db" -C "$d" export --csv 2>"$work/repair" | tr -d '\r' >"$work/export" || fail "round $round: export"
  now=$(awk -F, 'NR > 1 && $3 ~ /^T/ { print $1, $3, $NF }' "$work/export" | sort)
  imports=$(awk -F, 'NR > 1 && $3 ~ /^I/ { n[$3]++ } END { for (t in n) print t, n[t] }' "$work/export" | sort)
}
digest() { (cd "$d" && cat LENSLG.* | md5sum); }
# The child has its own process group once setsid has run in it; a kill sent
# to the group before then would miss and leave the child running.
await_group() {
  for _ in $(seq 500); do
    [ "$(ps -o pgid= -p "$1" | tr -d ' ')" = "$1" ] && return 0
    sleep 0.01
  done
}
# kill_after PID SECONDS: kills the process group of PID after SECONDS and
# waits until it is gone (a killed lenslog-db holds its lock until then; a
# zombie is gone).
kill_after() {
  await_group "$1"
  sleep "$2"
  kill -KILL -- "-$1" 2>/dev/null
  wait "$1" 2>/dev/null
  for _ in $(seq 200); do ps -o stat= -g "$1" | grep -qv '^Z' || break; sleep 0.01; done
}
# settle WHERE: check (its report kept in $work/first_check) must change no
# byte; the export then repairs and reads the files (read_files), and check
# finds nothing left.
settle() {
  local before
  before=$(digest)
  "$db" -C "$d" check >"$work/first_check" 2>&1
  [ "$(digest)" = "$before" ] || fail "$1: check changed the files"
  read_files
  "$db" -C "$d" check >"$work/check" 2>&1 || fail "$1: check after the export's repair: $(cat "$work/check")"
}

killed_inside=0
repaired=0
killed_imports=0
whole_imports=0
round=0
while [ "$round" -lt "$rounds" ] && [ "$SECONDS" -lt "$deadline" ]; do
  round=$((round + 1))
  setsid bash -c "$(declare -f child); db='$db' d='$d' log='$log' rows_csv='$rows_csv'; child $RANDOM $round" &
  kill_after $! "0.$((RANDOM % 4))$((RANDOM % 10))"
  settle "round $round"
  grep -q "operation was interrupted" "$work/first_check" && repaired=$((repaired + 1))
  last=$(tail -n 1 "$log")
  set -- $last
  if [ "${1:-}" = "begin" ]; then
    killed_inside=$((killed_inside + 1))
    # The killed statement: whole or absent, and the log is settled either way.
    op=$2 n=$3 tag=$4
    [ "$op" = "add" ] && n=$(echo "$now" | awk -v t="$tag" '$2 == t { print $1 }')
    [ "$op" = "build" ] && n=
    if [ "$op" = "import" ]; then
      n=$(echo "$imports" | awk -v t="$tag" '$1 == t { print $2 }')
      killed_imports=$((killed_imports + 1))
      [ -n "$n" ] && [ "$n" -ne "$import_rows" ] && fail "round $round: a killed import left $n of its $import_rows rows"
      [ -z "$n" ] || whole_imports=$((whole_imports + 1))
    fi
    cp "$log" "$work/with"
    if [ -n "$n" ]; then echo "$op $n $tag" >>"$work/with"; fi
    if [ -n "$n" ] && [ "$now" = "$(expected "$work/with")" ] && [ "$imports" = "$(expected_imports "$work/with")" ]; then
      echo "$op $n $tag" >>"$log"
    elif [ "$now" != "$(expected "$log")" ] || [ "$imports" != "$(expected_imports "$log")" ]; then
      fail "round $round: killed in '$last', the records are neither before nor after it"
    fi
    echo "none" >>"$log"
  elif [ "$now" != "$(expected "$log")" ] || [ "$imports" != "$(expected_imports "$log")" ]; then
    fail "round $round: the records differ from the log"
  fi
  [ "$failures" -eq 0 ] || break
done

# Then large imports alone, each killed at a random moment of its run: all
# its rows or none, the check changing no byte, the rest as the log says.
big_rows=20000
"$db" -C "$work/big" sample "$big_rows" --seed 13 >/dev/null || fail "sample for the large import"
"$db" -C "$work/big" export --csv | awk -F, -v OFS=, 'NR > 1 { $3 = "@TAG@" } { print }' >"$work/big.csv"
big_kills=0 big_whole=0
for k in $(seq 1 10); do
  [ "$failures" -eq 0 ] || break
  tag="Ibig$k"
  sed "s/@TAG@/$tag/" "$work/big.csv" >"$work/big.$k.csv"
  setsid "$db" -C "$d" import --csv "$work/big.$k.csv" >/dev/null 2>&1 &
  kill_after $! "0.$((RANDOM % 2))$((RANDOM % 10))"
  settle "large import $k"
  n=$(echo "$imports" | awk -v t="$tag" '$1 == t { print $2 }')
  big_kills=$((big_kills + 1))
  if [ -n "$n" ]; then
    [ "$n" -eq "$big_rows" ] || fail "large import $k: $n of its $big_rows rows"
    big_whole=$((big_whole + 1))
    echo "import $n $tag" >>"$log"
  fi
  [ "$now" = "$(expected "$log")" ] && [ "$imports" = "$(expected_imports "$log")" ] ||
    fail "large import $k: the other records changed"
done

statements=$(grep -c '^begin' "$log")
echo "kill_soak_test: $round kills, $killed_inside inside a statement, $repaired inside the engine's writes, $statements statements"
echo "kill_soak_test: $killed_imports kills inside an import ($whole_imports after its rows were in), $(grep -c '^import' "$log") imports whole"
echo "kill_soak_test: $big_kills kills of an import of $big_rows rows ($big_whole after its rows were in)"
if [ "$failures" -ne 0 ]; then
  echo "kill_soak_test: $failures failures"
  exit 1
fi
echo "kill_soak_test: passed"
