#!/usr/bin/env bash
# The Windows program under Wine against the Linux build's simulated camera:
#
#   tests/windows/windows_e2e.sh CASE LINUX_BUILD WINDOWS_BUILD WINEPREFIX
#
# The camera serves a pty; a link in the prefix's dosdevices makes that pty a COM port, which
# the Windows programs open as \\.\COMn like any other. The window is tarnel.exe, a GUI program;
# the command line is its console twin tarnel.com. Cases:
#   programs   each program's subsystem, manifest and version resource; tarnel.exe still prints
#              --version to a pipe; tarnel.com prints in UTF-8 (the manifest's code page)
#   show       `camera show` prints what the Linux program prints for the same camera
#   download   a 5,000-entry map downloaded with --verify
#   vanish     the camera gone in the middle of a download's records is a failing port
#              (exit 2) said to be gone, not a time-out
#   window     the window finds the camera on its COM port (log mirrored to stdout)
#   quiet      waits on a silent camera's COM port take next to no processor time
#   installer  the installer (cpack) installs silently; its Start-menu entries point at installed
#              files, the entry's program runs, and the installed window, on an X display (Xvfb)
#              with Qt's Windows platform, finds the camera and draws itself
#   text       under German (code pages 1252 and 850): a port failure in the system's words with
#              its umlaut, to a pipe and to a console; Cyrillic and CJK arguments in messages;
#              `camera show` on a console; map files named
#              in Cyrillic and CJK, and under a path of over 260 characters, imported and
#              exported as the Linux program does
set -euo pipefail
case=$1
linux=$(cd "$2" && pwd)
win=$(cd "$3" && pwd)
export WINEPREFIX=$4
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
run=$source_dir/scripts/wine-run.sh
exe=$win/app/tarnel.exe
cli=$win/app/tarnel.com
code=windows-e2e-code

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

work=$(mktemp -d /tmp/tarnel-windows.XXXXXX)
camera="" display_server=""
cleanup() {
    [ -n "$camera" ] && kill "$camera" 2>/dev/null && wait "$camera" 2>/dev/null
    [ -n "$display_server" ] && kill "$display_server" 2>/dev/null &&
        wait "$display_server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Each case its own COM port, so the cases run side by side in one prefix.
declare -A ports=([show]=5 [download]=6 [vanish]=7 [window]=8 [installer]=9 [text]=10
    [quiet]=12)
com=COM${ports[$case]:-}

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

# Where a window is drawn: a display of its own; sets DISPLAY.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
    display_server=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.05
    done
    [ -s "$work/display" ] || fail "Xvfb gave no display: $(cat "$work/xvfb.err")"
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}

# The text of `key` in the version resource in $work/rsrc (UTF-16 strings, each key followed by
# its value).
version_value() {
    strings -el -n 3 "$work/rsrc" | grep -x -A1 "$1" | sed -n 2p
}

# What a console showed, as text: Wine draws it on the terminal with cursor moves (a run of
# spaces may be a move to the right) and CR LF line ends.
as_shown() {
    perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g; s/\r//g'
}

# Windows' name for a path here.
windows_path() {
    printf 'Z:%s' "${1//\//\\}"
}

# Waits up to 30 s for `pattern` in `file`, which a program in the background writes.
await_line() {
    for _ in $(seq 300); do
        grep -q "$2" "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    return 1
}

# Ends a program started in the background with setsid, with its process group (Wine's too).
end_group() {
    kill -TERM -- "-$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

case $case in
programs)
    number=$("$linux/app/tarnel" --version)
    number=${number#tarnel }
    # File, the subsystem its PE header names, and the end of its FileDescription.
    while read -r file subsystem description; do
        header=$(x86_64-w64-mingw32-objdump -p "$win/app/$file" | grep '^Subsystem')
        [[ $header == *"(Windows $subsystem)" ]] ||
            fail "$file is not a Windows $subsystem program: $header"
        x86_64-w64-mingw32-objcopy -O binary --only-section=.rsrc "$win/app/$file" "$work/rsrc"
        for element in '<activeCodePage [^>]*>UTF-8</activeCodePage>' \
            '<longPathAware [^>]*>true</longPathAware>' \
            '<dpiAwareness [^>]*>PerMonitorV2\b' '<dpiAware [^>]*>true/pm</dpiAware>' \
            '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
            '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>' \
            '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>' \
            '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>'; do
            grep -aq "$element" "$work/rsrc" || fail "$file's manifest has no $element"
        done
        for pair in "CompanyName=Brenlow Corporation" ProductName=tarnel "FileVersion=$number" \
            "ProductVersion=$number" "OriginalFilename=$file"; do
            [ "$(version_value "${pair%%=*}")" = "${pair#*=}" ] ||
                fail "$file's version resource has no $pair"
        done
        [[ $(version_value FileDescription) == *"$description" ]] ||
            fail "$file's description does not end in $description"
        grep -aq IDI_ICON1 <(strings -el "$work/rsrc") || fail "$file has no icon"
    done <<'END'
tarnel.exe GUI camera
tarnel.com CUI (command line)
END
    # The window program prints --version into a pipe it was given.
    "$run" "$cli" --version >/dev/null # makes the prefix if it is new
    mkfifo "$work/pipe"
    "$run" --output "$work/pipe" "$exe" --version &
    version=$(timeout 60 cat "$work/pipe" | tr -d '\r')
    wait $!
    [ "$version" = "tarnel $number" ] || fail "tarnel.exe --version into a pipe printed: $version"
    # Text leaves in UTF-8, the code page the manifest asks for, whatever the system's.
    status=0
    said=$("$run" "$cli" --grün 2>&1) || status=$?
    [ "$status" -eq 64 ] || fail "tarnel.com --grün exited $status, not 64: $said"
    [[ $said == *"'grün'"* ]] || fail "tarnel.com did not print 'grün' in UTF-8: $said"
    echo "tarnel.exe (GUI) and tarnel.com (console), version $number: subsystems, manifests," \
        "version resources, icons; --version into a pipe; UTF-8 out"
    ;;
show)
    start_camera
    expected=$("$linux/app/tarnel" camera --port "$pty" show)
    actual=$("$run" "$cli" camera --port "$com" show | tr -d '\r')
    [ -n "$expected" ] || fail "the Linux program printed nothing"
    if [ "$actual" != "$expected" ]; then
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        fail "tarnel.com camera show differs from the Linux program's"
    fi
    echo "camera show on $com: $(printf '%s\n' "$actual" | wc -l) lines, as on Linux"
    ;;
download)
    start_camera --mdt-delay 0
    set_access_code
    write_map 5000 "$work/map.csv"
    TARNEL_ACCESS_CODE=$code "$run" "$cli" camera --factory --port "$com" download \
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
    TARNEL_ACCESS_CODE=$code "$run" --output "$work/out" "$cli" camera --factory --port "$com" \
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
    await_line "$work/out" 'VZ-701R-HB' || true
    end_group "$window"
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
    instdir='C:\tarnel-e2e'
    "$run" "$setup" /S "/D=$instdir" || fail "the installer failed"
    installed=$WINEPREFIX/drive_c/tarnel-e2e
    # shellcheck disable=SC2016,SC1003 # the installer's variable, as project.nsi spells it
    nsis_instdir='$INSTDIR\'
    for f in tarnel.exe tarnel.com Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll \
        libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll Uninstall.exe; do
        [ -f "$installed/$f" ] || fail "the installation has no $f"
    done
    # The installation loads only its own plugins.
    # A platform plugin planted where QT_PLUGIN_PATH points (Wine passes WINEQT_NAME on as QT_NAME,
    # and no QT_ variable of its own) must not be the one loaded.
    mkdir -p "$work/planted/platforms"
    cp "$installed/platforms/qwindows.dll" "$work/planted/platforms/"
    planted="Z:${work//\//\\}\\planted"
    WINEDEBUG=+loaddll WINEQT_PLUGIN_PATH=$planted setsid timeout 60 "$run" --bare \
        --output "$work/plugins.out" "$installed/tarnel.exe" --port "$com" &
    window=$!
    await_line "$work/plugins.out" 'qwindows.dll' || true
    end_group "$window"
    loaded=$(grep -o 'Loaded L"[^"]*qwindows.dll"' "$work/plugins.out" || true)
    [ "$loaded" = 'Loaded L"C:\\tarnel-e2e\\platforms\\qwindows.dll"' ] ||
        fail "the installed window loaded the platform plugin from elsewhere: ${loaded:-none}"
    echo "platform plugin: ${loaded#Loaded }"
    shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name tarnel.lnk | head -n1)
    [ -n "$shortcut" ] || fail "the installer made no Start-menu entry"
    # Each entry the installer makes points at a file the installation holds.
    nsi=$(ls "$win"/_CPack_Packages/*/NSIS/project.nsi)
    sed -n 's/^ *CreateShortCut "\([^"]*\)" "\([^"]*\)".*/\1 \2/p' "$nsi" >"$work/entries"
    [ -s "$work/entries" ] || fail "$nsi makes no shortcuts"
    while read -r entry target; do
        [[ $target == "$nsis_instdir"* ]] || fail "$entry points outside the installation: $target"
        file=${target#"$nsis_instdir"}
        [ -f "$installed/${file//\\//}" ] ||
            fail "$entry points at $target, which the installation lacks"
    done <"$work/entries"
    # The program's entry starts it with only the installed folder on the path.
    target=$(grep -F '\tarnel.lnk ' "$work/entries" | cut -d' ' -f2-)
    program=${target#"$nsis_instdir"}
    version=$("$run" --bare "$installed/${program//\\//}" --version | tr -d '\r')
    [[ $version == tarnel* ]] || fail "the Start-menu entry's $target --version printed: $version"
    echo "installed: $version; Start menu: ${shortcut#"$WINEPREFIX/"} -> $target"

    # The installed window as a person sees it: Qt's Windows platform drawing through Wine onto
    # an X display, nothing but the installed folder to load from. On a Wine desktop of its own,
    # whose explorer starts on this display: the prefix's usual desktop may have been started by
    # a case without one, and would draw nowhere. Its screenshot stays when this fails.
    start_camera
    start_display
    shot=$(mktemp --suffix=.png /tmp/tarnel-installed-window.XXXXXX)
    setsid timeout 60 "$run" --bare --output "$work/window.out" explorer \
        /desktop=tarnel-e2e,1024x768 "$instdir\\$program" --port "$com" --log-stdout &
    window=$!
    title='"Brenlow VZ-700R-HB '
    for _ in $(seq 400); do
        grep -q 'VZ-701R-HB' "$work/window.out" 2>/dev/null &&
            xwininfo -root -tree 2>/dev/null | grep -F "$title" >/dev/null && break
        sleep 0.1
    done
    sleep 1 # the first paint after mapping
    import -window root "$shot"
    xwininfo -root -tree >"$work/windows"
    end_group "$window"
    cat "$work/window.out"
    grep -q 'VZ-701R-HB' "$work/window.out" ||
        fail "the installed window did not find the camera on $com (screenshot: $shot)"
    grep -qF "$title" "$work/windows" ||
        fail "no window titled $title on the display (screenshot: $shot)"
    colours=$(convert "$shot" -format %k info:)
    [ "$colours" -ge 16 ] ||
        fail "the screen shows $colours colours, not a window (screenshot: $shot)"
    rm -f "$shot"
    echo "installed window on $com: camera found, drawn in $colours colours"

    # _?= runs the uninstaller where it is and waits for it (it cannot remove itself then).
    "$run" "$installed/Uninstall.exe" /S '_?=C:\tarnel-e2e' || fail "the uninstaller failed"
    for f in tarnel.exe tarnel.com; do
        [ ! -e "$installed/$f" ] || fail "the uninstaller left $f"
    done
    [ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu entry"
    ;;
text)
    export LC_ALL=de_DE.UTF-8
    start_camera
    # A COM port that is no serial device: Wine's German for the failure has a "ü".
    ln -sfn /dev/null "$WINEPREFIX/dosdevices/com11"
    expected='tarnel camera: COM11: Ungültiges Handle'
    actual=$("$run" "$cli" camera --port COM11 show 2>&1 | tr -d '\r' || true)
    [ "$actual" = "$expected" ] || fail "to a pipe: \"$actual\", not \"$expected\""
    actual=$("$run" --console "$cli" camera --port COM11 show | as_shown || true)
    [ "$actual" = "$expected" ] || fail "to a console: \"$actual\", not \"$expected\""
    # What was typed, in any script, comes back in the messages as on Linux.
    cd "$work"
    for words in 'camera показать_表示' '--ключ_鍵' 'dpm stats нет_无.csv'; do
        # shellcheck disable=SC2086 # the words are the arguments
        expected=$("$linux/app/tarnel" $words 2>&1 || true)
        # shellcheck disable=SC2086
        actual=$("$run" "$cli" $words 2>&1 | tr -d '\r' || true)
        [ "$actual" = "$expected" ] || fail "tarnel $words: \"$actual\", not \"$expected\""
    done
    expected=$("$linux/app/tarnel" camera --port "$pty" show)
    actual=$("$run" --console "$cli" camera --port "$com" show | as_shown)
    if [ "$actual" != "$expected" ]; then
        diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || true
        fail "camera show on a console differs from the Linux program's"
    fi
    long=$work/$(printf 'f%.0s' {1..100})/$(printf 'g%.0s' {1..100})/$(printf 'h%.0s' {1..100})
    for folder in "$work" "$long"; do
        mkdir -p "$folder" "$work/linux" "$work/windows"
        write_map 300 "$folder/карта_地図.csv"
        (cd "$work/linux" && "$linux/app/tarnel" dpm import "$folder/карта_地図.csv" &&
            "$linux/app/tarnel" dpm export 'Defective Pixels Map.srec' "$folder/linux.csv") \
            >/dev/null || fail "the Linux program's import and export failed"
        (cd "$work/windows" && "$run" "$cli" dpm import "$(windows_path "$folder")\\карта_地図.csv" &&
            "$run" "$cli" dpm export 'Defective Pixels Map.srec' \
                "$(windows_path "$folder")\\выход_出力.csv") >"$work/out" 2>&1 || {
            cat "$work/out"
            fail "import and export under $folder (${#folder} characters) failed"
        }
        cmp "$folder/linux.csv" "$folder/выход_出力.csv" ||
            fail "the map exported under $folder differs from the Linux program's"
    done
    echo "a system text with its umlaut to a pipe and a console; camera show on a console;" \
        "map files in Cyrillic and CJK, also ${#long} characters deep"
    ;;
*) fail "no case $case" ;;
esac
