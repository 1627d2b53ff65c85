#!/bin/sh
# `cmake --install` under a prefix and a staging root puts both programs, the desktop entry, the
# icon, the AppStream metainfo and kovtool's bash completion where the desktop and the shell find
# them: the entry names the icon and validates, the man pages render, the icon is the program's SVG, the metainfo
# validates and names the entry, the completion offers every option kovtool's help names.
set -eu
build="$1"
source_icon="$2"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /opt/kv >/dev/null
fail() { echo "install_test: $*" >&2; exit 1; }
[ -x "$root/opt/kv/bin/korvane" ] || fail "no korvane in bin"
kovtool="$root/opt/kv/bin/kovtool"
[ -x "$kovtool" ] || fail "no kovtool in bin"
"$kovtool" --help | grep -q '^Usage: kovtool' || fail "the installed kovtool does not run"
entry="$root/opt/kv/share/applications/korvane.desktop"
[ -f "$entry" ] || fail "no desktop entry"
grep -qx 'Icon=korvane' "$entry" || fail "the desktop entry does not name the korvane icon"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
metainfo="$root/opt/kv/share/metainfo/org.korvane.Korvane.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metainfo"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "the metainfo does not validate"
grep -q '<launchable type="desktop-id">korvane.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not name the desktop entry"
# The man pages render and hold every option the programs' help names.
for page in korvane kovtool korvane-extcap; do
  man -l "$root/opt/kv/share/man/man1/$page.1.gz" >"$root/$page.txt" 2>/dev/null ||
    fail "$page(1) does not render"
done
for option in $("$root/opt/kv/bin/korvane" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
  grep -q -- "$option" "$root/korvane.txt" || fail "korvane(1) lacks $option"
done
for command in "" dump info convert capture recover; do
  for option in $("$kovtool" $command --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
    grep -q -- "$option" "$root/kovtool.txt" || fail "kovtool(1) lacks $command $option"
  done
done
extcap_help=$(find "$root/opt/kv/lib" -path '*/wireshark/extcap/korvane-extcap' | head -1)
for option in $("$extcap_help" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
  grep -q -- "$option" "$root/korvane-extcap.txt" || fail "korvane-extcap(1) lacks $option"
done
rm "$root/korvane.txt" "$root/kovtool.txt" "$root/korvane-extcap.txt"
completion="$root/opt/kv/share/bash-completion/completions/kovtool"
[ -f "$completion" ] || fail "no bash completion for kovtool"
# What the completion offers after `kovtool WORDS...`.
complete_words() {
  bash -c '. "$1"; shift; COMP_WORDS=(kovtool "$@"); COMP_CWORD=$(($# )); _kovtool;
           printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "$@"
}
[ "$(complete_words d)" = dump ] || fail "the completion does not complete the command dump"
for option in $("$kovtool" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
  complete_words -- | grep -qx -- "$option" || fail "the completion does not offer $option"
done
[ "$(complete_words dump --time "" | tr '\n' ' ')" = "relative delta wall " ] ||
  fail "the completion does not offer the Time formats"
for command in dump info convert capture recover; do
  for option in $("$kovtool" "$command" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
    complete_words "$command" -- | grep -qx -- "$option" ||
      fail "the completion does not offer $command $option"
  done
done
# Wireshark's capture source, in the extcap folder under the prefix (lib/<multiarch>/ on Debian).
extcap=$(find "$root/opt/kv/lib" -path '*/wireshark/extcap/korvane-extcap' | head -1)
[ -x "$extcap" ] || fail "no korvane-extcap in lib/.../wireshark/extcap"
"$extcap" --extcap-interfaces | grep -q '^interface {value=korvane:demo}' ||
  fail "the installed korvane-extcap does not list its interfaces"
icon="$root/opt/kv/share/icons/hicolor/scalable/apps/korvane.svg"
[ -f "$icon" ] || fail "no icon in the hicolor theme"
cmp -s "$icon" "$source_icon" || fail "the installed icon is not the program's"
[ -z "$(find "$root" -path "$root/opt" -prune -o -print | grep -v "^$root\$")" ] ||
  fail "files installed outside the prefix"
# Under the usual /usr/local on a machine with Wireshark, a link in Wireshark's own folder.
wireshark_extcap=$(find /usr/lib -maxdepth 3 -path '*/wireshark/extcap' -type d 2>/dev/null | head -1)
if [ -n "$wireshark_extcap" ]; then
  local_root=$(mktemp -d)
  DESTDIR="$local_root" cmake --install "$build" --prefix /usr/local >/dev/null
  link="$local_root$wireshark_extcap/korvane-extcap"
  [ -L "$link" ] || { rm -rf "$local_root"; fail "no link to korvane-extcap in $wireshark_extcap"; }
  target=$(readlink "$link")
  rm -rf "$local_root"
  case "$target" in
    /usr/local/lib/*/wireshark/extcap/korvane-extcap) ;;
    *) fail "the link in Wireshark's folder leads to $target" ;;
  esac
fi
echo "install_test: ok"
