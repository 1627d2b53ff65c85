#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests, the benchmarks and the program
# need and is not yet on this machine. Runs apt-get update only when something is missing.
# Works as root or through sudo. Nothing else is downloaded.
set -eu

packages="
  g++ make cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  dbus xdg-utils poppler-utils fonts-dejavu-core locales
  libx11-dev xvfb xauth
  appstream desktop-file-utils dpkg-dev man-db lintian
  python3 mbpoll libmodbus5 tshark python3-pymodbus python3-serial python3-serial-asyncio
"

missing=""
for p in $packages; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing="$missing $p" ;;
  esac
done

[ -z "$missing" ] && exit 0

echo "bootstrap: installing$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "bootstrap: these Debian packages are missing and neither root nor sudo is available:$missing" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# tshark's package asks whether non-root users may capture; they may not (no set-user-ID dumpcap).
echo "wireshark-common wireshark-common/install-setuid boolean false" | $as_root debconf-set-selections
$as_root apt-get update
# shellcheck disable=SC2086
$as_root apt-get install -y --no-install-recommends $missing
