#!/usr/bin/env bash
# End-to-end test of lenslog-db's questions the keys do not answer: find
# (any field or the named ones, letter case aside, the cost as printed),
# list --where (exact, letter case aside, values read as their fields read
# them) and --sort (costs as numbers, dates as dates, key fields as their
# keys order), with their exit statuses: 0 with records, 1 without, 2 for
# bad input.
set -uo pipefail
db="$1/tools/lenslog_db/lenslog-db"
source "$(dirname "$0")/db_lib.sh"
# check COMMAND... -- NUMBERS: the listing holds those records in that order.
check() {
  local args=()
  while [ "$1" != -- ]; do args+=("$1"); shift; done
  expect 0 -C "$d" "${args[@]}"
  [ "$(numbers)" = "$2 " ] || fail "${args[*]}: records $(numbers), not $2"
}

d="$work/d"; mkdir "$d"
add() { "$db" -C "$d" add "$@" >/dev/null || fail "add $*"; }
add DEPT=Studio MAKE=Nikon MODEL=F3HP SN=FN-4471 COST=1200.50 PURCHASED=1/5/91 VENDER=Beta "NOTES=sticky shutter"
add DEPT=Archive MAKE=Canon SN=CA-1 COST=99.99 PURCHASED=12/1/85 VENDER=gamma
add DEPT=lab MAKE=arca SN=AR-9 COST=15000 PURCHASED=3/3/88 VENDER=Alpha
add MAKE=Nikon SN=NK-2 COST=99.99 "NOTES=shutter ok"  # no department, so not in the dept key
add DEPT=studio MAKE=Leica SN=LE-5 COST=0.05 VENDER=Beta

# find: any field, letter case aside; the named fields only; the cost as the
# lists print it and as plain digits; key order with --by.
check find SHUTTER -- "1 4"
check find shutter --field sn --field notes -- "1 4"
expect 1 -C "$d" find 4471 --field notes
[ "$(echo "$out" | grep -c .)" = 1 ] || fail "find without records: more than the header: $out"
check find '$1,200.50' -- "1"
check find 1200.5 -- "1"
check find 0.05 -- "5"
check find nikon --by make -- "4 1"
check find studio --by dept -- "5 1"
expect 0 -C "$d" find -- -4471
[ "$(numbers)" = "1 " ] || fail "find -- -4471: records $(numbers)"
expect 0 -C "$d" find leica --json
[ "$out" = '{"record":5,"DEPT":"studio","MAKE":"Leica","MODEL":"","SN":"LE-5","COST":0.05,"VENDER":"Beta"}' ] ||
  fail "find --json: $out"
expect 1 -C "$d" find "no such text"
expect 2 -C "$d" find shutter --field colour
expect 2 -C "$d" find
expect 2 -C "$d" find "  "

# --where: exact, letter case aside, as many as given; values read as their
# fields read them.
check list --where dept=STUDIO -- "1 5"
check list --where vender=beta --where make=leica -- "5"
check list --where cost=99.99 -- "2 4"
check list --where COST=1200.5 -- "1"
check list --where purchased=12/01/85 -- "2"
check list --where dept= -- "4"
check find shutter --where dept=studio -- "1"
expect 1 -C "$d" list --where dept=stud
expect 1 -C "$d" list --where cost=1
expect 2 -C "$d" list --where cost=cheap
expect 2 -C "$d" list --where purchased=13/45/91
expect 2 -C "$d" list --where colour=red
expect 2 -C "$d" list --where dept=a-department-name-too-long

# --sort: costs as numbers, dates as dates, text letter case aside, equal
# values by record number; --desc turns the whole order over; a key's field
# orders as the key does (department then make, make then model), the
# records the key leaves out first.
check list --sort cost -- "5 2 4 1 3"
check list --sort cost --desc -- "3 1 4 2 5"
check list --sort purchased -- "4 5 2 3 1"
check list --sort vender -- "4 3 1 5 2"
check list --sort dept -- "4 2 3 5 1"
check list --sort dept --desc -- "1 5 3 2 4"
check list --sort make -- "3 2 5 4 1"
check find shutter --sort cost -- "4 1"
check list --where make=nikon --sort cost --desc -- "1 4"
expect 0 -C "$d" list --sort cost --csv
[ "$(echo "$out" | tr -d '\r' | sed -n 2p)" = "5,studio,Leica,,LE-5,0.05,Beta" ] || fail "--sort --csv: $out"
expect 2 -C "$d" list --sort notes
expect 2 -C "$d" list --sort colour
expect 2 -C "$d" list --sort cost --by dept
expect 2 -C "$d" list --desc

if [ "$failures" -ne 0 ]; then
  echo "lenslog_db_find_test: $failures failures"
  exit 1
fi
echo "lenslog_db_find_test: passed"
