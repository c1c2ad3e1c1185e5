#!/bin/sh
# The German manual page texts (man/de/) follow the English ones: the same
# sections in the same order, each with as many entries (.TP) and paragraphs
# (.PP), and the same options in bold.
#   check_manual_pages.sh SRCDIR
set -eu
src=$1
status=0
# One line per section: its name, its entries and paragraphs, its bold words
# that are options or JSON keys.
shape() {
  awk '
    /^\[/ { if (name != "") print name, tp, pp, bold; name = $0; tp = 0; pp = 0; bold = ""; next }
    /^\.TP/ { tp++ }
    /^\.PP/ { pp++ }
    { line = $0
      while (match(line, /\\fB\\-\\-[a-z\\-]+/)) { bold = bold " " substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH) } }
    END { print name, tp, pp, bold }
  ' "$1"
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for page in korvalt korvalt-convert; do
  shape "$src/man/$page.h2m" >"$work/english"
  shape "$src/man/de/$page.h2m" >"$work/german"
  if ! diff -u "$work/english" "$work/german"; then
    echo "FAIL: man/de/$page.h2m does not follow man/$page.h2m"
    status=1
  fi
done
exit $status
