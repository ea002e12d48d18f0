#!/usr/bin/env bash
# Checks that the project's C++ sources follow .clang-format. Changes nothing: prints the files
# that clang-format would change and exits 1 if there are any (`clang-format -i FILE` fixes one).
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing (scripts/deps.sh installs it)" >&2
    exit 2
fi

dirs=(app base engine serial sim res pages defectmap tests bench fuzz)
patterns=()
for d in "${dirs[@]}"; do patterns+=("$d/*.cpp" "$d/*.h"); done
# Tracked files only: build trees and scratch files are not the project's.
mapfile -t files < <(git ls-files -- "${patterns[@]}")

unformatted=()
for f in "${files[@]}"; do
    [ -f "$f" ] || continue  # deleted in the work tree, not yet in the index
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done

status=0
if [ ${#unformatted[@]} -eq 0 ]; then
    echo "check-format: all ${#files[@]} files are formatted ($(clang-format --version))"
else
    echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not formatted:"
    printf '  %s\n' "${unformatted[@]}"
    status=1
fi

# What the Windows programs and their tests are built from stays free of POSIX headers and of
# GCC's __attribute__, so that a compiler other than mingw's is a small step: such code goes into
# a *_posix.* file (its *_win32.* twin is the Windows one) or into an #ifndef _WIN32 branch.
# Built for Windows: the program's folders, less what sim/CMakeLists.txt builds for Linux only,
# and the tests tests/windows_tests.cmake names, with the test headers they include.
program_dirs=(app base engine serial res pages defectmap sim)
linux_only=(sim/camsim_main.cpp sim/clserial_sim.cpp sim/pty_camera.cpp sim/pty_camera.h)
program_patterns=()
for d in "${program_dirs[@]}"; do program_patterns+=("$d/*.cpp" "$d/*.h"); done
mapfile -t windows_tests < <(sed -n 's/.*SOURCES \([^ )]*\).*/tests\/\1/p' tests/windows_tests.cmake)
mapfile -t test_headers < <(
    for t in "${windows_tests[@]}"; do
        [ -f "$t" ] && sed -n 's/^#include "\([^"]*\)".*/tests\/\1/p' "$t"
    done | sort -u)
mapfile -t portable < <(
    { git ls-files -- "${program_patterns[@]}"; printf '%s\n' "${windows_tests[@]}" "${test_headers[@]}"; } |
        grep -vE '_(posix|win32)\.(cpp|h)$' | grep -vxF -f <(printf '%s\n' "${linux_only[@]}") |
        sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)

# path:line: text of each POSIX header or __attribute__ outside a branch only POSIX compiles.
mapfile -t unportable < <([ ${#portable[@]} -eq 0 ] || awk '
    FNR == 1 { depth = 0 }
    function posix_only(   i) {
        for (i = 1; i <= depth; i++) if (branch[i] == "posix") return 1
        return 0
    }
    /^[ \t]*#[ \t]*if/ {
        depth++
        if ($0 ~ /^[ \t]*#[ \t]*(ifndef[ \t]+_WIN32|if[ \t]+!defined\(?[ \t]*_WIN32)/) branch[depth] = "posix"
        else if ($0 ~ /^[ \t]*#[ \t]*(ifdef[ \t]+_WIN32|if[ \t]+defined\(?[ \t]*_WIN32)/) branch[depth] = "windows"
        else branch[depth] = "other"
        next
    }
    /^[ \t]*#[ \t]*else/ {
        if (branch[depth] == "windows") branch[depth] = "posix"
        else if (branch[depth] == "posix") branch[depth] = "windows"
        next
    }
    /^[ \t]*#[ \t]*elif/ { branch[depth] = "other"; next }
    /^[ \t]*#[ \t]*endif/ { if (depth > 0) depth--; next }
    /^[ \t]*#[ \t]*include[ \t]*<(unistd\.h|termios\.h|fcntl\.h|dlfcn\.h|poll\.h|pthread\.h|sys\/)/ || /__attribute__/ {
        if (!posix_only()) printf "%s:%d: %s\n", FILENAME, FNR, $0
    }
' "${portable[@]}")

if [ ${#unportable[@]} -eq 0 ]; then
    echo "check-format: none of the ${#portable[@]} files built for Windows uses POSIX headers or __attribute__"
else
    echo "check-format: POSIX headers or __attribute__ in files built for Windows (move them into a" \
        "*_posix.* file or an #ifndef _WIN32 branch):"
    printf '  %s\n' "${unportable[@]}"
    status=1
fi
exit $status
