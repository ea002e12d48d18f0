#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: ctest's emulator there (--qtest), and the
# end-to-end checks' way in. The Wine prefix is $WINEPREFIX, else build-win/wine beside the
# program's build; it is made on first use, under a lock so parallel tests make it once. Qt's and
# mingw's libraries are found through WINEPATH, so nothing is copied beside the programs.
# --bare: nothing added to WINEPATH or QT_PLUGIN_PATH: the program must run with what lies beside
# it, as on a clean Windows machine.
# --qtest: the program is a QtTest program. Under Wine its output reaches neither a pipe nor a
# file descriptor, so it writes to a file (-o FILE,txt), shown here after it ends.
set -uo pipefail
qtest=0 bare=0
while :; do
    case "${1:-}" in
    --qtest) qtest=1 ;;
    --bare) bare=1 ;;
    *) break ;;
    esac
    shift
done
program=$1
shift

loader=/usr/lib/wine/wine64
command -v wine64 >/dev/null && loader=$(command -v wine64)
build=$(cd "$(dirname "$program")" && while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done; pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Wine's .NET and browser stand-ins: a dialog nobody can answer in a test.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$bare" -eq 1 ]; then
    unset WINEPATH QT_PLUGIN_PATH
else
    gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    export WINEPATH="Z:$build/qt/bin;Z:$gcc_dir;Z:/usr/x86_64-w64-mingw32/lib${WINEPATH:+;$WINEPATH}"
    export QT_PLUGIN_PATH=${QT_PLUGIN_PATH:-$build/qt/plugins}
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [ -f "$WINEPREFIX/system.reg" ] || "$loader" wineboot -i >/dev/null 2>&1
        "${loader%64}server" -w 2>/dev/null || true
    ) 9>"$WINEPREFIX.lock"
fi

if [ "$qtest" -eq 0 ]; then
    exec "$loader" "$program" "$@"
fi
out=$(mktemp "${TMPDIR:-/tmp}/tarnel-qtest.XXXXXX")
trap 'rm -f "$out"' EXIT
"$loader" "$program" "$@" -o "Z:${out//\//\\},txt"
status=$?
cat "$out"
exit $status
