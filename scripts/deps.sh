#!/usr/bin/env bash
# Installs the Debian 12 packages that tarnel needs, only those that are missing. Uses sudo when
# not root. One set per purpose, so that trying tarnel does not wait for the test tools:
#   --run      building and running: compiler, CMake, Ninja, Qt with its serial port module,
#              ccache, and Xvfb where there is no display (./run.sh)
#   --windows  the Windows cross-build (scripts/build-windows.sh)
#   (none)     everything: the two above and what the tests use (./test.sh), and the German
#              locale the number tests run under
set -euo pipefail

run_packages=(build-essential cmake ninja-build pkg-config ccache qt6-base-dev qt6-serialport-dev
              libgl-dev)
# Without a display ./run.sh starts the window on a virtual one.
display_packages=(xvfb xauth)
test_packages=(locales clang-format srecord binutils
               # real RFC 2217 servers for the network port tests: ser2net, pyserial's
               ser2net python3-serial
               # the Debian package and its check (scripts/check-package.sh)
               dpkg-dev file lintian desktop-file-utils appstream man-db
               # the fuzz targets: clang with libFuzzer and sanitizers
               clang-14 libclang-rt-14-dev
               # the installed Windows window's screenshot and title (tests/windows/)
               imagemagick x11-utils
               # Wine's Tahoma, the Windows dialog font, for the window under Wine
               fonts-wine)

# The Windows cross-build: mingw-w64 with POSIX threads (for std::thread), the host Qt's moc, rcc
# and uic, zstd for the Qt archive, Wine to run what it builds, NSIS for the installer.
windows_packages=(cmake ninja-build ccache qt6-base-dev qt6-base-dev-tools
                  g++-mingw-w64-x86-64-posix zstd wine64 nsis)

purpose=test
case "${1:-}" in
    --run) purpose=run ;;
    --windows) purpose=windows ;;
    "") ;;
    *) echo "usage: scripts/deps.sh [--run | --windows]" >&2; exit 64 ;;
esac

case $purpose in
    run)
        packages=("${run_packages[@]}")
        [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && packages+=("${display_packages[@]}")
        ;;
    windows) packages=("${windows_packages[@]}") ;;
    test) packages=("${run_packages[@]}" "${display_packages[@]}" "${test_packages[@]}"
                    "${windows_packages[@]}") ;;
esac

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Each package once, in the order first named.
mapfile -t missing < <(printf '%s\n' ${missing[@]+"${missing[@]}"} | awk 'NF && !seen[$0]++')

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

[ "$purpose" = test ] || exit 0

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
