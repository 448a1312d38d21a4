#!/usr/bin/env bash
# The bash completion of lenslog-db: what it offers after a table of command
# lines, and that it knows every command, field and option that
# lenslog-db --help names, and no command it does not.
#   completion_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
completion="$here/../../packaging/lenslog-db.bash-completion"
db="$build/tools/lenslog_db/lenslog-db"
source "$here/help_words.sh"
failures=0
fail() { echo "completion_test: $*" >&2; failures=$((failures + 1)); }

# offers LINE: what the completion offers at the end of LINE, one per line,
# sorted, with file names as seen from this folder. LINE is split as
# readline splits it: at blanks and around "=".
offers() (
  cd "$here" && bash --norc --noprofile -c '
    source "$1"
    line=$2
    read -r -a COMP_WORDS <<<"${line//=/ = }"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _lenslog_db
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$1" | sed '/^$/d' | sort
)

# Each case: the command line, then the words that must all be offered
# (none: nothing at all).
while IFS='|' read -r line wanted; do
  got=$(offers "$line")
  if [ -z "$wanted" ]; then
    [ -z "$got" ] || fail "'$line' offers $(echo $got), wanted nothing"
    continue
  fi
  for word in $wanted; do
    grep -qxF -- "$word" <<<"$got" || fail "'$line' does not offer $word (offers: $(echo $got))"
  done
done <<'CASES'
lenslog-db |info list get add put delete build pack check export import sample help
lenslog-db -|-C --csv --json --help --version
lenslog-db -C /tmp li|list
lenslog-db list --by |dept make vendor
lenslog-db list -|--by --where --sort --desc --csv --json
lenslog-db list --sort |DEPT COST PURCHASED VENDER
lenslog-db list --sort c|cost city contact
lenslog-db list --where c|cost= city= contact=
lenslog-db list --where COST=|
lenslog-db add D|DEPT= DISC=
lenslog-db add dept=Studio ve|vender=
lenslog-db -C /tmp put 3 MO|MODEL=
lenslog-db add DEPT=|
lenslog-db add DEPT=Stu|
lenslog-db get 3 --|--csv --json --help
lenslog-db sample 40 -|--seed
lenslog-db sample 40 --seed |
lenslog-db import -|--csv --delimiter
lenslog-db import --csv |- completion_test.sh
lenslog-db report |dept make vendor
lenslog-db report dept |
lenslog-db report dept -|-o --printer --utf8
lenslog-db report make --printer |1 2
lenslog-db report vendor -o |completion_test.sh
lenslog-db find |
lenslog-db find Canon -|--field --by --where --sort --desc --csv --json
lenslog-db find Canon --field |DEPT MAKE NOTES
lenslog-db find Canon --by |dept make vendor
CASES

# The completion against the program's own help: the same commands, every
# field and every option.
help=$("$db" --help)
commands=$(help_commands "$help")
[ "$(offers "lenslog-db " | grep -vx -- '')" = "$commands" ] \
  || fail "the completion's commands $(offers 'lenslog-db ' | tr '\n' ' ')differ from --help's $(echo $commands)"
fields=$(help_fields "$help")
[ -n "$fields" ] && [ "$(offers "lenslog-db add " | tr -d = )" = "$fields" ] \
  || fail "the completion's fields differ from --help's $(echo $fields)"
for option in $(help_options "$help"); do
  grep -qw -- "$option" "$completion" || fail "the completion does not know $option"
done

if [ "$failures" -ne 0 ]; then echo "completion_test: $failures failures"; exit 1; fi
echo "completion_test: passed"
