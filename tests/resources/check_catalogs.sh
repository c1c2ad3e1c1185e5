#!/bin/sh
# Checks the German and English catalogs against the templates:
#   check_catalogs.sh SRCDIR            every template text translated, nothing fuzzy
#                                       (English too: a text missing there would be
#                                       taken from the next language the user lists)
#   check_catalogs.sh SRCDIR --sources  the committed templates hold every text of the sources
set -eu
src=$1
po=$src/resources/po
status=0
fail() {
  echo "FAIL: $*"
  status=1
}

if [ "${2:-}" = --sources ]; then
  fresh=$(mktemp -d)
  trap 'rm -rf "$fresh"' EXIT
  "$src/resources/extract-templates" "$src" "$fresh"
  for domain in korvalt novelo; do
    # Same set of texts both ways: nothing new in the sources, nothing stale.
    msgcmp --use-untranslated "$po/$domain.pot" "$fresh/$domain.pot" ||
      fail "$domain.pot lacks texts of the sources: run 'make pot' and translate them in $domain/de.po and $domain/en.po"
    msgcmp --use-untranslated "$fresh/$domain.pot" "$po/$domain.pot" ||
      fail "$domain.pot holds texts the sources no longer use: run 'make pot'"
  done
  exit $status
fi

for domain in korvalt novelo; do
  for language in de en; do
    catalog=$po/$domain/$language.po
    grep -q '^"Plural-Forms: nplurals=2; plural=(n != 1);\\n"$' "$catalog" || fail "$catalog: plural forms"
    stats=$(msgfmt --check --statistics -o /dev/null "$catalog" 2>&1) || fail "$catalog: msgfmt --check: $stats"
    case $stats in
      *fuzzy* | *untranslated*) fail "$catalog: $stats" ;;
    esac
    msgcmp "$catalog" "$po/$domain.pot" || fail "$catalog does not translate every text of $domain.pot"
  done
done
exit $status
