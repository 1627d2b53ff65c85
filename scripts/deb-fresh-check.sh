#!/bin/sh
# Installs the package `make deb` built on a fresh, minimal Debian 12 (debootstrap into a
# directory of the build, downloaded from Debian's mirror the first time and kept for later runs)
# and uses it there: apt installs it with the dependencies it names (and no home directory
# changes), kovtool captures the demo link and describes and dumps the capture, korvane prints
# that capture to a PDF.
#   deb-fresh-check.sh PACKAGE.deb ROOT
# Needs root (chroot), or sudo.
set -eu
deb=$(realpath "$1")
root=$(realpath -m "$2")
fail() { echo "deb-fresh-check: $*" >&2; exit 1; }
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || fail "needs root or sudo"
  exec sudo "$0" "$@"
fi
command -v debootstrap >/dev/null 2>&1 ||
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends debootstrap >/dev/null
if [ ! -x "$root/usr/bin/apt-get" ]; then
  echo "deb-fresh-check: making a minimal Debian 12 in $root"
  rm -rf "$root"
  debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian >/dev/null
fi
# A copy of the fresh root for each run, so that every run starts from a machine without the
# package or its dependencies.
work="$root.run"
rm -rf "$work"
cp -a "$root" "$work"
cleanup() {
  umount "$work/proc" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mount -t proc proc "$work/proc"
cp /etc/resolv.conf "$work/etc/resolv.conf"
cp "$deb" "$work/tmp/"
package="/tmp/$(basename "$deb")"
in_root() { chroot "$work" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root sh -eu -c "$1"; }
in_root "apt-get update -q >/dev/null" || fail "apt-get update failed in the fresh root"
homes() { in_root "find /root /home -printf '%p %s %T@\n' | sort"; }
before=$(homes)
in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
         $package >/tmp/install.log 2>&1" ||
  fail "the package does not install: $(tail -20 "$work/tmp/install.log")"
[ "$(homes)" = "$before" ] || fail "installing the package changed a home directory"
in_root "cd /tmp
  kovtool --version
  kovtool capture --demo --duration 6 -o demo.kov
  kovtool info demo.kov
  kovtool dump --mode ascii demo.kov | tail -3
  mkdir -m 700 runtime
  QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=/tmp/runtime korvane --print-to-pdf demo.pdf demo.kov
  test -s demo.pdf
  korvane --version" || fail "the installed programs do not run"
echo "deb-fresh-check: $(basename "$deb") installs and runs on a fresh Debian 12"
