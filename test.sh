#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TARNEL_CMAKE_ARGS:-}
cmake --build build -j2
cd build
ctest --output-on-failure -j2 --timeout 300 "$@"
