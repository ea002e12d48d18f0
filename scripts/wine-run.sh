#!/usr/bin/env bash
# Runs a program of the Windows build under Wine: ctest's emulator there (--qtest), and the way in
# for the end-to-end checks. The Wine prefix is $WINEPREFIX, else wine/ in the program's build
# folder; it is made on first use, under a lock so that parallel runs make it once. Qt's and
# mingw's libraries are found through WINEPATH, so nothing is copied beside the programs; Qt finds
# its plugins beside its own libraries. Wine hands the program no QT_ variable of the caller's
# (they are taken to be the Linux Qt's): WINEQT_NAME=value reaches it as QT_NAME=value.
#
#   scripts/wine-run.sh [--qtest] [--bare] [--user] [--output FILE | --console] PROGRAM [ARGUMENTS...]
#
# --qtest   a QtTest program: under Wine its output reaches neither a pipe nor a descriptor, so
#           it writes to a file (-o FILE,txt), shown here when it ends.
# --bare    nothing added to WINEPATH: the program must run with what lies beside it, as on a
#           clean Windows machine.
# --user    the program runs as the user nobody (uid 65534; no account is made), in a prefix of
#           its own ($WINEPREFIX-nobody, owned by that user, made once). Root's Wine writes
#           everywhere; this one finds unwritable what a Windows user without administrator rights
#           does (an installation folder, a read-only current folder). The program and its
#           folders must be readable by all.
# --output  the program's output (both streams) goes to FILE as it comes, instead of to stdout and
#           stderr when it ends.
# --console the program's standard streams are a terminal (a pseudo-terminal script(1) makes),
#           which Wine gives it as its console; what the terminal received goes to stdout when it
#           ends, with Wine's cursor moves and its CR LF line ends.
#
# Why output is held back: Wine's own background processes (its server and services, which stay
# up between programs so each starts in a fraction of a second) inherit the first program's
# descriptors; a pipe handed to Wine would stay open, and ctest wait, until they end.
set -uo pipefail
qtest=0 bare=0 user=0 console=0 output=""
while :; do
    case "${1:-}" in
    --qtest) qtest=1 ;;
    --bare) bare=1 ;;
    --console) console=1 ;;
    --user) user=1 ;;
    --output)
        output=$2
        shift
        ;;
    *) break ;;
    esac
    shift
done
program=$1
shift

loader=/usr/lib/wine/wine64
server=/usr/lib/wine/wineserver
build=$(cd "$(dirname "$program")" 2>/dev/null &&
    while [ ! -f CMakeCache.txt ] && [ "$PWD" != / ]; do cd ..; done && pwd)
export WINEPREFIX=${WINEPREFIX:-$build/wine}
as=()
if [ "$user" -eq 1 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "wine-run.sh: --user takes root, to become nobody" >&2
        exit 77
    fi
    export WINEPREFIX=$WINEPREFIX-nobody
    # Wine wants a prefix and a home its user owns; the prefix serves as both.
    as=(setpriv --reuid=65534 --regid=65534 --clear-groups
        env HOME="$WINEPREFIX" USER=nobody LOGNAME=nobody)
    # A checkout in a folder only root may enter (a home folder of mode 0700) cannot be run as
    # nobody: skipped, not failed.
    for path in "$program" "$(dirname "$WINEPREFIX")"; do
        if ! "${as[@]}" test -r "$path"; then
            echo "wine-run.sh: --user: nobody cannot reach $path" >&2
            exit 77
        fi
    done
fi
export WINEDEBUG=${WINEDEBUG:--all}
# No offer to install Wine's .NET and browser stand-ins: a dialog nobody can answer in a test.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ "$bare" -eq 1 ]; then
    unset WINEPATH
else
    gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    export WINEPATH="Z:$build/qt/bin;Z:$gcc_dir;Z:/usr/x86_64-w64-mingw32/lib${WINEPATH:+;$WINEPATH}"
fi

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ "$user" -eq 1 ] && [ ! -d "$WINEPREFIX" ]; then
        mkdir "$WINEPREFIX" && chown 65534:65534 "$WINEPREFIX"
    fi
    # The server stays up for a minute after the last program, detached from every descriptor.
    "${as[@]}" setsid "$server" -p60 </dev/null >/dev/null 2>&1 9>&- || true
    [ -f "$WINEPREFIX/system.reg" ] || "${as[@]}" "$loader" wineboot -i </dev/null >/dev/null 2>&1 9>&-
    # Wine's own fonts (fonts-wine: Tahoma, which Windows' dialog font "MS Shell Dlg" names)
    # where Windows keeps its fonts: Debian's Wine does not look in their folder, and without
    # them the window gets whichever font comes first.
    for font in /usr/share/wine/fonts/*.ttf; do
        [ -f "$font" ] && cp -n "$font" "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
    done
) 9>"$WINEPREFIX.lock"

held=$(mktemp "${TMPDIR:-/tmp}/tarnel-wine.XXXXXX")
trap 'rm -f "$held" "$held.err" "$held.txt"' EXIT
args=("$@")
[ "$qtest" -eq 1 ] && args+=(-o "Z:${held//\//\\}.txt,txt")
if [ "$console" -eq 1 ]; then
    # bash reads the line back: printf %q quotes for it.
    SHELL=/bin/bash "${as[@]}" script -qec "$(printf '%q ' "$loader" "$program" "${args[@]}")" /dev/null \
        </dev/null >"$held"
    status=$?
    cat "$held"
elif [ -n "$output" ]; then
    "${as[@]}" "$loader" "$program" "${args[@]}" </dev/null >"$output" 2>&1
    status=$?
else
    "${as[@]}" "$loader" "$program" "${args[@]}" </dev/null >"$held" 2>"$held.err"
    status=$?
    cat "$held"
    cat "$held.err" >&2
fi
[ "$qtest" -eq 1 ] && cat "$held.txt" 2>/dev/null
exit $status
