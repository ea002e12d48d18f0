#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing tarnel need, only those
# that are missing, and generates the German locale the number tests run under. Uses sudo when
# not root. The Windows cross-build's packages are installed too (test.sh builds and tests it);
# with --windows only those are (scripts/build-windows.sh).
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
          libgl-dev xvfb xauth locales clang-format srecord binutils
          # a real RFC 2217 server for the network port tests
          ser2net
          # the Debian package and its check (scripts/check-package.sh)
          dpkg-dev file lintian desktop-file-utils appstream man-db
          # the fuzz targets: clang with libFuzzer and sanitizers
          clang-14 libclang-rt-14-dev)
# The Windows cross-build: mingw-w64 with POSIX threads (for std::thread), the host Qt's moc, rcc
# and uic, zstd for the Qt archive, Wine to run what it builds, NSIS for the installer.
windows_packages=(cmake ninja-build qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix
                  zstd wine64 nsis)
windows=0
if [ "${1:-}" = --windows ]; then
    windows=1
    packages=("${windows_packages[@]}")
else
    packages+=("${windows_packages[@]}")
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$windows" -eq 1 ] && exit 0

# Numbers on the wire and on screen use "." whatever the desktop's language; the tests check
# that under a locale whose decimal point is ",".
if ! locale -a | grep -ix 'de_DE\.utf-\?8' >/dev/null; then
    echo "Generating the de_DE.UTF-8 locale"
    if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        $sudo sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    elif ! grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen; then
        echo 'de_DE.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    fi
    $sudo locale-gen
fi
