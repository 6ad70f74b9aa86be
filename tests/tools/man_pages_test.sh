#!/usr/bin/env bash
# Each manual page lists, as the items of its OPTIONS section, exactly the
# long options that its program's --help shows, and groff reads it without a
# warning. A program that has no --help ("-") has no OPTIONS section.
#
#   man_pages_test.sh PAGE PROGRAM|- [PAGE PROGRAM|- ...]
set -euo pipefail

if ! command -v groff >/dev/null; then
  echo "FAIL: groff is missing (scripts/deps installs it)" >&2
  exit 1
fi

long_options() { { grep -oE -- '--[a-z][a-z-]*' || true; } | sort -u; }

# The heading of each item (the line after .TP) of the OPTIONS section, with
# roff's \- read as -.
page_options() {
  awk '/^\.SH /{ in_options = ($2 == "OPTIONS") } in_options && heading { print; heading = 0 }
       in_options && /^\.TP/ { heading = 1 }' "$1" | sed 's/\\-/-/g' | long_options
}

failed=0
while (($# >= 2)); do
  page=$1 program=$2
  shift 2
  name=$(basename "$page")
  warnings=$(groff -man -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: $name: groff warns: $warnings" >&2
    failed=1
  fi
  if [ "$program" = - ]; then
    help=""
  else
    help=$("$program" --help | long_options)
    [ -n "$help" ] || { echo "FAIL: $program --help shows no option" >&2; failed=1; }
  fi
  listed=$(page_options "$page")
  if [ "$help" != "$listed" ]; then
    only_help=$(comm -23 <(echo "$help") <(echo "$listed") | grep . || true)
    only_page=$(comm -13 <(echo "$help") <(echo "$listed") | grep . || true)
    echo "FAIL: $name lists other options than --help shows" \
      "(only in --help: ${only_help:-none}; only in the page: ${only_page:-none})" >&2
    failed=1
  else
    echo "$name: ${listed:-no options}" | tr '\n' ' '
    echo
  fi
done
exit $failed
