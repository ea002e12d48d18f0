#!/usr/bin/env bash
# The Windows program under Wine against the Linux build's simulated camera:
#
#   tests/windows/windows_e2e.sh CASE LINUX_BUILD WINDOWS_BUILD WINEPREFIX
#
# The camera serves a pty; a link in the prefix's dosdevices makes that pty a COM port, which
# tarnel.exe opens as \\.\COMn like any other. Cases:
#   show       `camera show` prints what the Linux program prints for the same camera
#   download   a 5,000-entry map downloaded with --verify
#   vanish     the camera gone in the middle of a download's records is a failing port
#              (exit 2) said to be gone, not a time-out
#   window     the window finds the camera on its COM port (log mirrored to stdout)
#   quiet      waits on a silent camera's COM port take next to no processor time
#   installer  the installer (cpack) installs silently and the installed tarnel.exe runs
set -euo pipefail
case=$1
linux=$(cd "$2" && pwd)
win=$(cd "$3" && pwd)
export WINEPREFIX=$4
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
run=$source_dir/scripts/wine-run.sh
exe=$win/app/tarnel.exe
code=windows-e2e-code

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

work=$(mktemp -d /tmp/tarnel-windows.XXXXXX)
camera=""
cleanup() {
    [ -n "$camera" ] && kill "$camera" 2>/dev/null && wait "$camera" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Each case its own COM port, so the cases run side by side in one prefix.
declare -A ports=([show]=5 [download]=6 [vanish]=7 [window]=8 [installer]=9 [quiet]=10)
com=COM${ports[$case]}

# Starts the simulated camera (extra arguments go to it) and maps it to $com; sets $pty.
start_camera() {
    "$linux/sim/tarnel-camsim" "$@" >"$work/camsim.out" 2>&1 &
    camera=$!
    for _ in $(seq 100); do
        pty=$(head -n1 "$work/camsim.out" 2>/dev/null | grep -o '/dev/pts/[0-9]*' || true)
        [ -n "$pty" ] && break
        sleep 0.05
    done
    [ -n "$pty" ] || fail "the simulated camera gave no device: $(cat "$work/camsim.out")"
    "$run" "$exe" --version >/dev/null 2>&1 || true  # makes the prefix if it is new
    ln -sfn "$pty" "$WINEPREFIX/dosdevices/${com,,}"
}

# The factory-mode code in the prefix's registry, where the Windows program keeps its settings.
set_access_code() {
    local hash
    hash=$(printf '%s' "$code" | sha256sum | cut -d' ' -f1)
    "$run" reg add 'HKCU\Software\Brenlow Corporation\tarnel\Setting' /v access_code_sha256 \
        /t REG_SZ /d "$hash" /f >/dev/null
}

# A map of N entries in the CSV form the camera's maps are kept in.
write_map() {
    local n=$1 file=$2
    {
        printf 'VZ-700 CMOS Camera Defective Pixels %d\r\n' "$n"
        printf '(Horizental Pixel Number, Vertical Line Number)\r\n'
        for ((i = 0; i < n; i++)); do printf '%d,%d\r\n' $(((i * 37) % 5120)) "$i"; done
    } >"$file"
}

case $case in
show)
    start_camera
    expected=$("$linux/app/tarnel" camera --port "$pty" show)
    actual=$("$run" "$exe" camera --port "$com" show | tr -d '\r')
    [ -n "$expected" ] || fail "the Linux program printed nothing"
    if [ "$actual" != "$expected" ]; then
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        fail "tarnel.exe camera show differs from the Linux program's"
    fi
    echo "camera show on $com: $(printf '%s\n' "$actual" | wc -l) lines, as on Linux"
    ;;
download)
    start_camera --mdt-delay 0
    set_access_code
    write_map 5000 "$work/map.csv"
    TARNEL_ACCESS_CODE=$code "$run" "$exe" camera --factory --port "$com" download \
        "Z:${work//\//\\}\\map.csv" --verify >"$work/out" 2>&1 || {
        cat "$work/out"
        fail "download --verify of 5,000 entries failed"
    }
    cat "$work/out"
    ;;
vanish)
    start_camera --mdt-delay 0
    set_access_code
    write_map 5000 "$work/map.csv"
    TARNEL_ACCESS_CODE=$code "$run" --output "$work/out" "$exe" camera --factory --port "$com" \
        download "Z:${work//\//\\}\\map.csv" &
    download=$!
    # The camera goes in the middle of the records.
    for _ in $(seq 600); do
        grep -q 'Transfer [1-9]' "$work/out" 2>/dev/null && break
        sleep 0.05
    done
    kill "$camera"
    status=0
    wait "$download" || status=$?
    cat "$work/out"
    grep -q 'Transfer [1-9]' "$work/out" || fail "the download never began"
    [ "$status" -eq 2 ] || fail "a vanished camera gave exit $status, not 2 (a port failure)"
    grep -qF "port failure: $com is gone: the device disappeared (unplugged?)" "$work/out" ||
        fail "a vanished camera was not said to be gone"
    ;;
window)
    start_camera
    QT_QPA_PLATFORM=offscreen setsid timeout 60 "$run" --output "$work/out" "$exe" --port "$com" \
        --log-stdout &
    window=$!
    for _ in $(seq 300); do
        grep -q 'VZ-701R-HB' "$work/out" 2>/dev/null && break
        sleep 0.1
    done
    kill -TERM -- "-$window" 2>/dev/null || true
    wait "$window" 2>/dev/null || true
    cat "$work/out"
    grep -q 'VZ-701R-HB' "$work/out" || fail "the window did not find the camera on $com"
    ;;
quiet)
    start_camera --silent
    TARNEL_TEST_COM_PORT=$com "$run" --qtest "$win/tests/tst_com_port_wait.exe" ||
        fail "a wait on a silent COM port spun"
    ;;
installer)
    (cd "$win" && cpack -G NSIS >"$work/cpack.out" 2>&1) || {
        cat "$work/cpack.out"
        fail "cpack -G NSIS failed"
    }
    setup=$(ls "$win"/tarnel-*-win64-setup.exe)
    "$run" "$setup" /S '/D=C:\tarnel-e2e' || fail "the installer failed"
    installed=$WINEPREFIX/drive_c/tarnel-e2e
    for f in tarnel.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
        libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll Uninstall.exe; do
        [ -f "$installed/$f" ] || fail "the installation has no $f"
    done
    # Only the installed folder on the path: it must run with what it holds.
    version=$("$run" --bare "$installed/tarnel.exe" --version | tr -d '\r')
    [[ $version == tarnel* ]] || fail "the installed tarnel.exe --version printed: $version"
    shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name tarnel.lnk | head -n1)
    [ -n "$shortcut" ] || fail "the installer made no Start-menu entry"
    echo "installed: $version; Start menu: ${shortcut#"$WINEPREFIX/"}"
    # _?= runs the uninstaller where it is and waits for it (it cannot remove itself then).
    "$run" "$installed/Uninstall.exe" /S '_?=C:\tarnel-e2e' || fail "the uninstaller failed"
    [ ! -e "$installed/tarnel.exe" ] || fail "the uninstaller left tarnel.exe"
    [ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
    ;;
*) fail "no case $case" ;;
esac
