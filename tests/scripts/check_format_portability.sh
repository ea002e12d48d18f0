#!/usr/bin/env bash
# scripts/check-format.sh on a small repository of its own: each planted POSIX header or
# __attribute__ is listed (path:line: text) where the Windows build compiles it, and passed over
# where only POSIX does (a *_posix file, an #ifndef _WIN32 branch, a Linux-only test or program).
set -uo pipefail
script=$1
repo_root=$(cd "$(dirname "$script")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# plant FILE LINES...: a formatted file with the lines given, in a fresh copy of the skeleton.
plant() {
    local file=$1
    shift
    mkdir -p "$work/repo/$(dirname "$file")"
    printf '%s\n' "$@" >"$work/repo/$file"
}
fresh() {
    rm -rf "$work/repo"
    mkdir -p "$work/repo/scripts" "$work/repo/tests"
    cp "$script" "$work/repo/scripts/check-format.sh"
    cp "$repo_root/.clang-format" "$work/repo/"
    printf '%s\n' 'tarnel_test(tst_a SOURCES engine/tst_a.cpp LIBS tarnel_core)' \
        >"$work/repo/tests/windows_tests.cmake"
    plant tests/rig.h '#pragma once'
    plant tests/engine/tst_a.cpp '#include "rig.h"'
}
# check NAME STATUS EXPECTED_LISTING: runs the check on the repository as planted.
check() {
    local name=$1 want_status=$2 want=$3
    (cd "$work/repo" && git init -q && git add -A)
    local out status
    out=$(bash "$work/repo/scripts/check-format.sh" 2>&1)
    status=$?
    local listed
    listed=$(sed -n 's/^  //p' <<<"$out")
    if [ "$status" -ne "$want_status" ] || [ "$listed" != "$want" ]; then
        echo "FAIL $name: exit $status (expected $want_status), listed:"
        echo "$out"
        echo "expected: '$want'"
        failures=$((failures + 1))
    fi
}

fresh
plant engine/clean.cpp '#include <QString>'
check "clean" 0 ""

for header in unistd.h sys/stat.h termios.h fcntl.h dlfcn.h poll.h pthread.h; do
    fresh
    plant engine/thing.cpp '// A file.' "#include <$header>"
    check "<$header> in shared code" 1 "engine/thing.cpp:2: #include <$header>"
done

fresh
plant engine/session.h '#pragma once' 'int Log(const char* f, ...) __attribute__((format(printf, 1, 2)));'
check "__attribute__ in a shared header" 1 \
    "engine/session.h:2: int Log(const char* f, ...) __attribute__((format(printf, 1, 2)));"

fresh
plant tests/engine/tst_a.cpp '// A test.' '#include <unistd.h>' '' '#include "rig.h"'
plant tests/rig.h '#pragma once' '#include <poll.h>'
check "a Windows test and the header it includes" 1 \
    "tests/engine/tst_a.cpp:2: #include <unistd.h>
tests/rig.h:2: #include <poll.h>"

fresh
plant engine/thing_posix.cpp '#include <unistd.h>'
plant engine/thing_win32.cpp '#include <fcntl.h>'
plant tests/engine/tst_linux.cpp '#include <termios.h>'
plant sim/pty_camera.cpp '#include <termios.h>'
plant sim/clserial_sim.cpp '#include <dlfcn.h>'
plant bench/b.cpp '#include <unistd.h>'
plant fuzz/f.cpp '#include <unistd.h>'
check "POSIX-only files" 0 ""

fresh
plant engine/guarded.cpp '#ifdef _WIN32' '#include <windows.h>' '#else' '#include <unistd.h>' \
    '#endif' '#ifndef _WIN32' '#if 1' '#include <sys/stat.h>' '#endif' '#endif' \
    '#if !defined(_WIN32)' '#include <poll.h>' '#endif'
check "POSIX branches" 0 ""

fresh
plant engine/branches.cpp '#ifdef _WIN32' '#include <fcntl.h>' '#endif' '#ifndef _WIN32' \
    '#else' '#include <unistd.h>' '#endif' '#if HAVE_THING' '#include <poll.h>' '#endif' \
    '#include <pthread.h>'
check "Windows and other branches" 1 "engine/branches.cpp:2: #include <fcntl.h>
engine/branches.cpp:6: #include <unistd.h>
engine/branches.cpp:9: #include <poll.h>
engine/branches.cpp:11: #include <pthread.h>"

[ "$failures" -eq 0 ] && echo "check-format portability: all cases pass"
exit $((failures > 0))
