#!/bin/sh
# `cmake --install` under a prefix and a staging root puts the program, its desktop entry and its
# icon where the desktop finds them: the entry names the icon, the icon is the program's SVG.
set -eu
build="$1"
source_icon="$2"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /opt/kv >/dev/null
fail() { echo "install_test: $*" >&2; exit 1; }
[ -x "$root/opt/kv/bin/korvane" ] || fail "no korvane in bin"
entry="$root/opt/kv/share/applications/korvane.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Icon=korvane' "$entry" || fail "the desktop entry does not name the korvane icon"
icon="$root/opt/kv/share/icons/hicolor/scalable/apps/korvane.svg"
[ -f "$icon" ] || fail "no icon in the hicolor theme"
cmp -s "$icon" "$source_icon" || fail "the installed icon is not the program's"
[ -z "$(find "$root" -path "$root/opt" -prune -o -print | grep -v "^$root\$")" ] ||
  fail "files installed outside the prefix"
echo "install_test: ok"
