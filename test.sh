#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest: first the Windows build's
# tests under Wine (where the Qt for Windows is beside the checkout), then the Linux build's,
# which include the Windows program's end-to-end checks.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh

windows_dir=""
status=0
scripts/build-windows.sh || status=$?
if [ "$status" -eq 0 ]; then
    windows_dir=$PWD/build-win
    (cd build-win && ctest --output-on-failure -j2 --timeout 300)
elif [ "$status" -eq 77 ]; then
    echo "test.sh: no Qt for Windows beside the checkout: the Windows build and its tests are left out"
else
    exit "$status"
fi

# The fuzz targets build with clang on their own; the main build runs them as tests.
cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14
cmake --build build/fuzz -j2
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_FUZZ_DIR="$PWD/build/fuzz" \
      -DTARNEL_WINDOWS_DIR="$windows_dir" ${TARNEL_CMAKE_ARGS:-}
cmake --build build -j2
cd build
ctest --output-on-failure -j2 --timeout 300 "$@"
