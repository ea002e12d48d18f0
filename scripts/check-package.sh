#!/usr/bin/env bash
# Builds the Debian package from a build directory and checks it the way a user meets it: its
# files and dependencies, lintian's verdict, the desktop entry, metadata and manual pages; then
# installs it, starts tarnel the way the desktop entry does (on a virtual display, with the
# simulated camera) and removes it again, checking that nothing is left behind.
#
#   scripts/check-package.sh [BUILD_DIR]      (default: build/ beside this script's folder)
#
# Installing needs root or password-less sudo. Without them, or when a tarnel package is already
# installed (it is not ours to replace), the checks before the install still run and the script
# ends with 77, which ctest reports as skipped.
set -euo pipefail

src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
started=$SECONDS

step() { printf '== [%3d s] %s\n' "$((SECONDS - started))" "$*"; }
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

work=$(mktemp -d /tmp/tarnel-package.XXXXXX)
chmod 755 "$work"  # apt reads the package file as its own unprivileged user
sudo=""
installed_by_us=0
app_pid=""
cleanup() {
    if [ -n "$app_pid" ]; then kill -TERM -- "-$app_pid" 2>/dev/null || true; fi
    if [ "$installed_by_us" = 1 ] && dpkg-query -W tarnel >/dev/null 2>&1; then
        $sudo dpkg --purge tarnel >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# ---- build ---------------------------------------------------------------------------------
step "building the programs and the package"
cmake --build "$build" -j2 --target tarnel tarnel-camsim >"$work/build.log" 2>&1 ||
    { cat "$work/build.log"; fail "build"; }
(cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/cpack/tarnel_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    fail "expected one tarnel_*.deb, found: ${debs[*]}"
fi
deb=${debs[0]}
echo "package: $(basename "$deb")"

# ---- control fields --------------------------------------------------------------------------
step "control fields"
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }
version=$(field Version)
[ "$(field Package)" = tarnel ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture"
[ "$(field Section)" = electronics ] || fail "Section is '$(field Section)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
# The synopsis, then the long text (not the synopsis again).
description=$(field Description)
[ "$(wc -l <<<"$description")" -gt 3 ] || fail "Description has no long text"
[ "$(sed -n 2p <<<"$description" | sed 's/^ //')" != "$(head -n 1 <<<"$description")" ] ||
    fail "the long description repeats the synopsis"
# Found by dpkg-shlibdeps from the programs themselves, hence each with a least version.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6; do
    [[ ", $depends" == *", $lib (>= "* ]] || fail "Depends lacks '$lib (>= ...)': $depends"
done

# ---- files -----------------------------------------------------------------------------------
step "files"
dpkg-deb -c "$deb"
# Regular files only; exactly these, so nothing of the build (tests, libraries) slips in.
dpkg-deb -c "$deb" | awk '$1 ~ /^-/ { print $6 }' | sort >"$work/files"
sort >"$work/expected" <<'EOF'
./usr/bin/tarnel
./usr/bin/tarnel-camsim
./usr/share/applications/tarnel.desktop
./usr/share/doc/tarnel/changelog.gz
./usr/share/doc/tarnel/copyright
./usr/share/icons/hicolor/scalable/apps/tarnel.svg
./usr/share/lintian/overrides/tarnel
./usr/share/man/man1/tarnel-camsim.1.gz
./usr/share/man/man1/tarnel.1.gz
./usr/share/metainfo/io.github.tarnel.tarnel.metainfo.xml
EOF
diff -u "$work/expected" "$work/files" || fail "the package's files differ from the list above"
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' ||
    fail "files not owned by root"

root="$work/root"
dpkg-deb -x "$deb" "$root"
for exe in tarnel tarnel-camsim; do
    file -b "$root/usr/bin/$exe" | grep -q ', stripped' || fail "$exe is not stripped"
done
# The program names the version the package has: both come from the project version.
program_version=$("$root/usr/bin/tarnel" --version)
[ "$program_version" = "tarnel $version" ] ||
    fail "tarnel --version says '$program_version', the package is $version"

# ---- desktop entry, icon, metadata, manual pages, changelog -------------------------------------
step "desktop entry, icon, AppStream metadata"
desktop="$root/usr/share/applications/tarnel.desktop"
metainfo="$root/usr/share/metainfo/io.github.tarnel.tarnel.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
desktop_key() { sed -n '/^\[Desktop Entry\]/,/^\[/s/^'"$2"'=//p' "$1" | head -n 1; }
grep -qx 'Categories=Development;Electronics;' "$desktop" || fail "Categories"
exec_line=$(desktop_key "$desktop" Exec)
read -r exec_program _ <<<"$exec_line"
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec runs '$exec_program', which the package lacks"
icon=$(desktop_key "$desktop" Icon)
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named '$icon'"
file -b "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" | grep -q '^SVG' || fail "icon is no SVG"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate"
grep -q '<launchable type="desktop-id">tarnel.desktop</launchable>' "$metainfo" ||
    fail "the metadata does not launch tarnel.desktop"
grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the metadata has no release $version"

step "manual pages and changelog"
for page in tarnel tarnel-camsim; do
    gz="$root/usr/share/man/man1/$page.1.gz"
    gzip -t "$gz" || fail "$page.1.gz"
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
        man --warnings=w -E UTF-8 -l -Tutf8 -Z "$gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$page.1: $warnings"
    # grep reads to the end (no -q): zcat cut off by an early exit would fail the pipeline.
    zcat "$gz" | grep "^\\.TH .*\"tarnel $version\"" >/dev/null ||
        fail "$page.1 does not name version $version"
done
zcat "$root/usr/share/man/man1/tarnel.1.gz" | grep 'dialout' >/dev/null || fail "tarnel.1 lacks port access"
changelog_version=$(zcat "$root/usr/share/doc/tarnel/changelog.gz" | sed -n '1s/^tarnel (\([^)]*\)).*/\1/p')
[ "$changelog_version" = "$version" ] ||
    fail "changelog's latest entry is '$changelog_version', the package is $version"

# ---- lintian ---------------------------------------------------------------------------------
step "lintian"
# Every tag is shown (info, pedantic and overridden ones too); errors and warnings fail.
lintian --display-info --pedantic --show-overrides --fail-on error,warning "$deb" |
    tee "$work/lintian.log" || fail "lintian"
# Its hardening tags are mere information; the programs must not earn any.
! grep 'hardening-' "$work/lintian.log" || fail "lintian finds the programs not hardened"
echo "lintian: no errors, warnings or hardening tags"

step "hardening"
# Built as Debian builds its packages: relocations read-only once resolved at start (RELRO and
# BIND_NOW), stack canaries, and the checked (_FORTIFY_SOURCE) string and memory functions.
for exe in tarnel tarnel-camsim; do
    bin="$root/usr/bin/$exe"
    readelf -lW "$bin" | grep -q ' GNU_RELRO ' || fail "$exe has no RELRO segment"
    readelf -dW "$bin" | grep -Eq '\(FLAGS\).*BIND_NOW|\(FLAGS_1\).* NOW' ||
        fail "$exe does not bind now"
    readelf --dyn-syms -W "$bin" >"$work/symbols"
    grep -q ' __stack_chk_fail\b' "$work/symbols" || fail "$exe has no stack protector"
    checked=$(grep -Eo ' __[a-z0-9_]+_chk\b' "$work/symbols" | grep -v __stack_chk_fail | sort -u |
        tr -d ' ' | tr '\n' ' ' || true)
    [ -n "$checked" ] || fail "$exe calls no checked string or memory function"
    echo "$exe: RELRO, BIND_NOW, stack protector; checked functions: $checked"
done

# ---- install, start from the desktop entry, remove ------------------------------------------
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo="sudo -n"
    else
        echo "SKIP: installing needs root or password-less sudo; the package was built and checked" \
            "but not installed"
        exit 77
    fi
fi
# Two checks on one machine must not install and remove under each other.
exec 9>/tmp/tarnel-package-check.lock
flock -w 300 9 || fail "another package check holds /tmp/tarnel-package-check.lock"
if dpkg-query -W -f='${Status}' tarnel 2>/dev/null | grep -q 'ok installed'; then
    echo "SKIP: a tarnel package is already installed here; it is not replaced (remove it with" \
        "'dpkg --purge tarnel' to run the install check)"
    exit 77
fi

step "install"
installed_by_us=1
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=120 "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log"; fail "apt-get install"; }
dpkg-query -W -f='${Status} ${Version}\n' tarnel | grep -qx "install ok installed $version" ||
    fail "tarnel $version is not installed"
dpkg -L tarnel >"$work/installed"
while read -r f; do
    [ -e "${f#.}" ] || fail "${f#.} missing after the install"
done <"$work/expected"
[ "$(man -w tarnel)" = /usr/share/man/man1/tarnel.1.gz ] || fail "man -w tarnel: $(man -w tarnel)"
/usr/bin/tarnel --help | grep -q '^Usage: tarnel' || fail "tarnel --help"
/usr/bin/tarnel-camsim --help | grep -q '^Usage: tarnel-camsim' || fail "tarnel-camsim --help"

step "start from the desktop entry: $exec_line --simulate --log-stdout"
# The Exec line of the installed entry, without field codes (%f, %U, ...), found on PATH as a
# desktop would. The real X11 platform plugin on a virtual display: no offscreen shortcut.
exec_line=$(desktop_key /usr/share/applications/tarnel.desktop Exec | sed 's/ *%[fFuUdDnNickvm]//g')
read -r -a exec_words <<<"$exec_line"
command -v "${exec_words[0]}" | grep -qx "/usr/bin/${exec_words[0]}" ||
    fail "'${exec_words[0]}' is not found on PATH as /usr/bin/${exec_words[0]}"
mkdir -m 700 "$work/home" "$work/runtime"
log="$work/app.log"
HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/runtime" \
    setsid env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x800x24" \
    "${exec_words[@]}" --simulate --log-stdout >"$log" 2>&1 &
app_pid=$!
# Up when the simulated camera's configuration has been read back ("Done" after the update), i.e.
# the window runs and its worker talks to the camera; then it must stay up.
connected=0
for _ in $(seq 1 300); do
    kill -0 "$app_pid" 2>/dev/null || break
    if sed -n '/^Camera Configurations Update/,$p' "$log" | grep -qx 'Done'; then
        connected=1
        break
    fi
    sleep 0.1
done
[ "$connected" = 1 ] || { cat "$log"; fail "tarnel did not come up and read the camera back"; }
sleep 2
kill -0 "$app_pid" 2>/dev/null || { cat "$log"; fail "tarnel ended on its own"; }
echo "tarnel runs and read the simulated camera back ($(wc -l <"$log") log lines)"
kill -TERM -- "-$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""

step "remove"
$sudo dpkg -r tarnel >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg -r"; }
$sudo dpkg --purge tarnel >>"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "dpkg --purge"; }
installed_by_us=0
if dpkg-query -W -f='${Status}' tarnel 2>/dev/null | grep -qv 'not-installed'; then
    fail "dpkg still knows tarnel: $(dpkg-query -W -f='${Status}' tarnel)"
fi
while read -r f; do
    if [ -f "$f" ] || [ -L "$f" ]; then fail "$f left behind"; fi
done <"$work/installed"
[ ! -e /usr/share/doc/tarnel ] || fail "/usr/share/doc/tarnel left behind"
command -v tarnel >/dev/null && fail "tarnel still on PATH: $(command -v tarnel)"

echo "check-package: all checks passed in $((SECONDS - started)) s"
