#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing tarnel need, only those
# that are missing. Uses sudo when not root.
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-serialport-dev
          libgl-dev xvfb xauth clang-format)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
