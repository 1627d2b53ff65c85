#!/bin/sh
# The Debian package holds both programs under /usr with the desktop entry, the MIME type, the
# icon, the metainfo, the man pages and the bash completion; its dependencies are the runtime packages the
# binaries link against (computed); unpacked into a scratch root, kovtool runs and the desktop
# entry validates; lintian finds no error and no warning; the changelog's first entry is this
# version.
set -eu
build="$1"
source="$2"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "deb_test: $*" >&2; exit 1; }
(cd "$build" && cpack -G DEB -B "$scratch/out" >/dev/null) || fail "cpack could not build the package"
deb=$(ls "$scratch"/out/korvane_*.deb)
[ -f "$deb" ] || fail "no package"
dpkg-deb -x "$deb" "$scratch/root"
for path in usr/bin/korvane usr/bin/kovtool usr/share/applications/korvane.desktop \
    usr/share/mime/packages/korvane.xml usr/share/icons/hicolor/scalable/apps/korvane.svg \
    usr/share/metainfo/org.korvane.Korvane.metainfo.xml usr/share/bash-completion/completions/kovtool \
    usr/share/man/man1/korvane.1.gz usr/share/man/man1/kovtool.1.gz \
    usr/share/man/man1/korvane-extcap.1.gz \
    usr/share/doc/korvane/copyright usr/share/doc/korvane/changelog.gz; do
  [ -e "$scratch/root/$path" ] || fail "the package has no /$path"
done
[ -z "$(cd "$scratch/root" && find . -type f ! -path './usr/*')" ] || fail "files outside /usr"
"$scratch/root/usr/bin/kovtool" --help | grep -q '^Usage: kovtool' || fail "kovtool does not run"
for page in korvane kovtool korvane-extcap; do
  man -l "$scratch/root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q "^NAME" ||
    fail "$page(1) does not render"
done
desktop-file-validate "$scratch/root/usr/share/applications/korvane.desktop" ||
  fail "the desktop entry does not validate"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6core6 libqt6widgets6; do
  echo "$depends" | grep -q "$library" || fail "Depends lacks $library: $depends"
done
version=$(dpkg-deb -f "$deb" Version)
[ "$("$scratch/root/usr/bin/kovtool" --version)" = "kovtool $version" ] ||
  fail "kovtool --version does not say $version"
logged=$(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version)
[ "$version" = "$logged" ] || fail "the package is $version, its changelog's first entry $logged"
# lintian's notes (I:) pass; an error or a warning fails.
lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1 ||
  fail "lintian: $(cat "$scratch/lintian")"
echo "deb_test: ok ($depends)"
