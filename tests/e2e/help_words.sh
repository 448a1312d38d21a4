# The words a program's --help text names, for the tests that hold the
# completion and the manual pages to it. Each reads the help text as its
# argument and prints one word a line, sorted.
#   help_commands HELP   the commands of its "Commands:" list
#   help_fields HELP     the field names of its "Fields:" paragraph
#   help_options HELP    every option it names (-C, --csv, ...)
help_commands() { sed -n '/^Commands:/,/^$/p' <<<"$1" | sed -n 's/^  \([a-z][a-z-]*\).*/\1/p' | sort; }
help_fields() { sed -n '/^Fields:/,/^$/p' <<<"$1" | grep -o '\b[A-Z][A-Z0-9]* (' | tr -d ' (' | sort; }
help_options() { grep -o -- '\(^\|[ [|]\)--\?[a-zA-Z][a-z0-9-]*' <<<"$1" | grep -o -- '-.*' | sort -u; }
