#!/usr/bin/env bash
# The manual pages against the programs' own --help: lenslog-db(1) names
# every command, option, field and exit status that lenslog-db --help names,
# and lenslog(1) every option of lenslog --help.
#   manual_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
man_dir="$(cd "$(dirname "$0")/../.." && pwd)/docs/man"
source "$(dirname "$0")/help_words.sh"
failures=0
fail() { echo "manual_test: $*" >&2; failures=$((failures + 1)); }

# page NAME: the page's source as plain words (font changes and escaped
# hyphens undone).
page() { sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$man_dir/$1.1.in"; }

help=$("$build/tools/lenslog_db/lenslog-db" --help)
db_page=$(page lenslog-db)
commands=$(help_commands "$help")
fields=$(help_fields "$help")
statuses=$(sed -n '/^Exit status:/,/^$/p' <<<"$help" | grep -o '\(^Exit status: \|; \)[0-9]\+' | grep -o '[0-9]\+')
[ -n "$commands" ] && [ -n "$fields" ] && [ -n "$statuses" ] || fail "cannot read lenslog-db --help"
entries=$(sed -n '/^\.SH COMMANDS/,/^\.SH FIELDS/{/^\.TP/{n;p}}' <<<"$db_page" | sed 's/^\.B[IR]* *"\?//')
for command in $commands; do
  grep -q "^$command\b" <<<"$entries" || fail "lenslog-db(1) has no entry for the command $command"
done
for word in $fields $(help_options "$help"); do
  grep -qw -- "$word" <<<"$db_page" || fail "lenslog-db(1) does not name $word"
done
for status in $statuses; do
  sed -n '/^\.SH EXIT STATUS/,/^\.SH/p' <<<"$db_page" | grep -qx "\.B $status" \
    || fail "lenslog-db(1) does not list the exit status $status"
done

program_help=$("$build/app/lenslog" --help)
for option in $(help_options "$program_help"); do
  grep -qw -- "$option" <<<"$(page lenslog)" || fail "lenslog(1) does not name $option"
done

if [ "$failures" -ne 0 ]; then echo "manual_test: $failures failures"; exit 1; fi
echo "manual_test: passed"
