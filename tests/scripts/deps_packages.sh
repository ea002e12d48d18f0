#!/usr/bin/env bash
# scripts/deps.sh with the package tools stubbed: which packages each purpose asks apt-get for.
# The stubs log their calls; nothing is installed and no system file is touched.
set -uo pipefail
deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$work/bin
mkdir -p "$bin"
log=$work/log

stub() { printf '#!/bin/sh\n%s\n' "$2" >"$bin/$1"; chmod +x "$bin/$1"; }
# dpkg-query: installed are the packages named in STUB_INSTALLED.
stub dpkg-query 'p=$(eval echo \${$#}); case " $STUB_INSTALLED " in *" $p "*) printf "install ok installed";; *) exit 1;; esac'
stub apt-get 'echo "apt-get $*" >>"$STUB_LOG"'
stub sudo 'echo "sudo $1" >>"$STUB_LOG"; exec "$@"'
stub id 'echo "$STUB_UID"'
stub locale 'echo "locale $*" >>"$STUB_LOG"; echo de_DE.utf8'
stub locale-gen 'echo locale-gen >>"$STUB_LOG"'

failures=0
# run NAME EXPECTED_STATUS ENV... -- ARGS: runs deps.sh, leaves the log in $log.
run() {
    local name=$1 want=$2
    shift 2
    local env=()
    while [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    : >"$log"
    env -i PATH="$bin:/usr/bin:/bin" STUB_LOG="$log" STUB_UID=0 STUB_INSTALLED= "${env[@]}" \
        bash "$deps" "$@" >"$work/out" 2>&1
    local status=$?
    if [ "$status" -ne "$want" ]; then
        echo "FAIL $name: exit $status, expected $want"; cat "$work/out"; failures=$((failures + 1))
    fi
}
installed() { sed -n 's/^apt-get install -y -qq --no-install-recommends //p' "$log"; }
expect() {
    local name=$1 want=$2 got
    got=$(installed)
    if [ "$got" != "$want" ]; then
        echo "FAIL $name: installs '$got'"; echo "          expected '$want'"
        failures=$((failures + 1))
    fi
}
expect_log() {
    local name=$1 pattern=$2 present=$3
    if grep -q -- "$pattern" "$log"; then found=1; else found=0; fi
    if [ "$found" -ne "$present" ]; then
        echo "FAIL $name: '$pattern' $([ "$present" -eq 1 ] && echo missing from || echo in) the log"
        cat "$log"; failures=$((failures + 1))
    fi
}

run_set="build-essential cmake ninja-build pkg-config ccache qt6-base-dev qt6-serialport-dev libgl-dev"

run "run, no display" 0 -- --run
expect "run, no display" "$run_set xvfb xauth"
expect_log "run, no display: no locale" "locale" 0

run "run on a display" 0 DISPLAY=:0 -- --run
expect "run on a display" "$run_set"
run "run on Wayland" 0 WAYLAND_DISPLAY=wayland-0 -- --run
expect "run on Wayland" "$run_set"

run "run, all there" 0 DISPLAY=:0 "STUB_INSTALLED=$run_set" -- --run
expect_log "run, all there: apt-get" "apt-get" 0

run "run as a user" 0 DISPLAY=:0 STUB_UID=1000 -- --run
expect_log "run as a user: sudo" "sudo apt-get" 1

run "windows" 0 -- --windows
expect "windows" "cmake ninja-build ccache qt6-base-dev qt6-base-dev-tools g++-mingw-w64-x86-64-posix zstd wine64 nsis"

run "test" 0 DISPLAY=:0 -- 
for p in $run_set xvfb locales lintian ser2net python3-serial clang-14 libclang-rt-14-dev g++-mingw-w64-x86-64-posix wine64 nsis; do
    case " $(installed) " in *" $p "*) ;; *) echo "FAIL test: $p not installed"; failures=$((failures + 1)) ;; esac
done
[ "$(installed | tr ' ' '\n' | sort | uniq -d)" = "" ] || { echo "FAIL test: a package named twice"; failures=$((failures + 1)); }
expect_log "test: locale checked" "locale -a" 1

run "usage" 64 -- --everything
expect_log "usage: apt-get" "apt-get" 0

[ "$failures" -eq 0 ] && echo "deps_packages: all passed"
exit $((failures > 0))
