#!/usr/bin/env bash
# Cross-builds tarnel for 64-bit Windows with Debian's mingw-w64 into build-win/, against the Qt
# built for Windows in the shared qt-mingw folder (Debian's host Qt supplies moc, rcc and uic).
# The Qt archive is unpacked into build-win/qt once. TARNEL_QT_MINGW names the folder holding the
# archive and the toolchain file; without it the shared folder beside the checkout (or beside
# the folder of worktrees) is used; without the archive it exits with 77. Extra arguments go to
# the build (e.g. --target NAME).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
scripts/deps.sh --windows

qt_mingw=${TARNEL_QT_MINGW:-}
if [ -z "$qt_mingw" ]; then
    for candidate in "$repo/../shared/qt-mingw" "$repo/../../shared/qt-mingw"; do
        if [ -f "$candidate/mingw-toolchain.cmake" ]; then
            qt_mingw=$(cd "$candidate" && pwd)
            break
        fi
    done
fi
archive=$qt_mingw/qt6.4.2-mingw-x86_64.tar.zst
if [ -z "$qt_mingw" ] || [ ! -f "$archive" ]; then
    # 77: nothing to build here (test.sh goes on without the Windows part).
    echo "build-windows.sh: no qt-mingw folder with the Qt archive; set TARNEL_QT_MINGW" >&2
    exit 77
fi

out=build-win
qt=$out/qt
# Unpacked into a scratch folder and moved into place whole, so an interrupted run is redone.
if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    rm -rf "$qt" "$qt.partial"
    mkdir -p "$qt.partial"
    tar -C "$qt.partial" --zstd --strip-components=1 -xf "$archive"
    mv "$qt.partial" "$qt"
fi

cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNEL_WERROR=ON \
      -DCMAKE_TOOLCHAIN_FILE="$qt_mingw/mingw-toolchain.cmake" \
      -DCMAKE_PREFIX_PATH="$repo/$qt" -DQT_HOST_PATH=/usr \
      -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake ${TARNEL_CMAKE_ARGS:-}
cmake --build "$out" -j2 "$@"
