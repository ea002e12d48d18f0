#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
# The fuzz targets build with clang on their own; the main build runs them as tests.
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/fuzz -j2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_FUZZ_DIR="$PWD/build/fuzz" \
      ${TARNEL_CMAKE_ARGS:-}
cmake --build build -j2
cd build
ctest --output-on-failure -j2 --timeout 300 "$@"
