#!/bin/sh
# Writes a man page from a program's own help texts, so that the two never say different things:
#   man-page.sh OUT NAME VERSION "SUMMARY" PROGRAM [COMMAND...]
# The page holds `PROGRAM --help` and, for each COMMAND, `PROGRAM COMMAND --help`, each as it is
# printed (no-fill), under a section of its own. An OUT ending in .gz is compressed, as Debian
# installs man pages.
set -eu
out="$1" name="$2" version="$3" summary="$4" program="$5"
shift 5
upper=$(echo "$name" | tr '[:lower:]' '[:upper:]')
# roff: backslashes and dashes escaped, a leading dot or quote made harmless, the program's path
# shown as its name.
escape() {
  sed -e "s|$program|$name|g" -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}
{
  echo ".TH $upper 1 \"\" \"Korvane $version\" \"User Commands\""
  echo ".SH NAME"
  echo "$name \\- $summary"
  echo ".SH DESCRIPTION"
  echo ".nf"
  "$program" --help | escape
  echo ".fi"
  for command in "$@"; do
    echo ".SH \"$upper $(echo "$command" | tr '[:lower:]' '[:upper:]')\""
    echo ".nf"
    "$program" "$command" --help | escape
    echo ".fi"
  done
  echo ".SH SEE ALSO"
  case "$name" in
    korvane) echo "kovtool(1), korvane\-extcap(1)" ;;
    kovtool) echo "korvane(1), korvane\-extcap(1)" ;;
    *) echo "korvane(1), kovtool(1), wireshark(1)" ;;
  esac
} >"$out.tmp"
case "$out" in
  *.gz) gzip -9n <"$out.tmp" >"$out.tmp.gz" && rm "$out.tmp" && mv "$out.tmp.gz" "$out" ;;
  *) mv "$out.tmp" "$out" ;;
esac
