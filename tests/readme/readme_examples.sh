#!/usr/bin/env bash
# Runs every command example of the README and of the other Markdown pages given against
# simulated cameras and checks it:
#
#   tests/readme/readme_examples.sh README.md BUILD_DIR [PAGE.md]...
#
# An example is a line of a fenced code block whose command (after VAR=value words) is tarnel or
# tarnel-camsim, by any path (build/app/tarnel); lines with "[" are synopses, not examples.
# Each block runs in a folder of its own holding `build` (the build folder) and map.csv (the
# page's own CSV example, else the README's), with `tarnel` on PATH.
# `build/sim/tarnel-camsim [OPTIONS] &` starts a simulated camera; the device its comment names
# ("e.g. /dev/pts/5") stands for it in the lines after, with and without "/dev/", and in the
# output shown. TARNEL_ACCESS_CODE=... gets a code whose hash is in the profile
# (XDG_CONFIG_HOME). Every example must exit with 0; lines that follow one in the block and are
# no command are its exact stdout.
set -euo pipefail

absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
readme=$(absolute "$1")
build=$(cd "$2" && pwd)
pages=("$readme")
for page in "${@:3}"; do pages+=("$(absolute "$page")"); done
code=readme-example-code

fail() {
    printf 'FAIL: %s\n' "$*" >&2
    exit 1
}

work=$(mktemp -d /tmp/tarnel-readme.XXXXXX)
cameras=()
cleanup() {
    for pid in "${cameras[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${cameras[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The factory-mode code, as an administrator sets it.
profile="${XDG_CONFIG_HOME:?the test sets XDG_CONFIG_HOME}/Brenlow Corporation"
mkdir -p "$profile"
printf '[Setting]\naccess_code_sha256=%s\n' "$(printf '%s' "$code" | sha256sum | cut -d' ' -f1)" \
    >"$profile/tarnel.conf"

mkdir "$work/bin"
ln -s "$build/app/tarnel" "$work/bin/tarnel"
ln -s "$build/sim/tarnel-camsim" "$work/bin/tarnel-camsim"
# A page's CSV example (its first), empty when it has none.
csv_example() {
    awk '/^```csv$/ { if (done) exit; on = 1; next } /^```/ { if (on) done = 1; on = 0 } on' "$1"
}
csv_example "$readme" >"$work/readme.csv"
[ -s "$work/readme.csv" ] || fail "the README has no CSV example"

is_command() {
    local words
    read -r -a words <<<"$1"
    local i=0
    while [ $i -lt ${#words[@]} ] && [[ ${words[$i]} == [A-Z_]*=* ]]; do i=$((i + 1)); done
    [[ $1 != *'['* ]] || return 1
    # Any path to one of the two programs, so an example with a wrong path runs (and fails).
    case "${words[$i]:-}" in
        tarnel | tarnel-camsim | */tarnel | */tarnel-camsim) return 0 ;;
    esac
    return 1
}

examples=0
block=0
dir=""
declare -A devices  # a device the README names -> the simulated camera's
last="" expected="" expecting=0 out="" err=""

# The output with each simulated camera's device written as the README names it (through
# placeholders, so two cameras' devices never turn into each other).
shown_output() {
    local text named k=0
    text=$(cat "$out")
    for named in "${!devices[@]}"; do
        text=$(printf '%s' "$text" | sed -E "s#${devices[$named]}([^0-9]|\$)#@device$k@\\1#g")
        k=$((k + 1))
    done
    k=0
    for named in "${!devices[@]}"; do
        text=${text//"@device$k@"/"$named"}
        k=$((k + 1))
    done
    printf '%s' "$text"
}

check_output() {
    if [ "$expecting" = 1 ] && [ "$expected" != "$(shown_output)" ]; then
        printf 'expected stdout:\n%s\ngot:\n%s\n' "$expected" "$(shown_output)" >&2
        fail "$last"
    fi
    expecting=0 expected=""
}

start_block() {
    block=$((block + 1))
    dir="$work/block$block"
    mkdir "$dir"
    ln -s "$build" "$dir/build"
    cp "$work/map.csv" "$dir/map.csv"
    devices=()
    last="" out=""
}

run_example() {
    local line=$1 comment="" command
    # A comment starts with a word that starts with "#", as in the shell (tarnelsim#port0 is none).
    command=${line%%[[:space:]]#*}
    [[ $line == *[[:space:]]#* ]] && comment=${line#*[[:space:]]#}
    command=${command%"${command##*[![:space:]]}"}
    examples=$((examples + 1))
    if [[ $command =~ ^[^\ ]*tarnel-camsim(\ [^\&]*)?\&$ ]]; then
        [[ $comment =~ (/dev/pts/[0-9]+) ]] || fail "no example device in: $line"
        local named=${BASH_REMATCH[1]} started=$dir/camera$examples
        (cd "$dir" && PATH="$work/bin:$PATH" exec ${command%&} >"$started") &
        cameras+=($!)
        for _ in $(seq 1 100); do [ -s "$started" ] && break; sleep 0.05; done
        devices[$named]=$(head -n 1 "$started")
        [ -c "${devices[$named]}" ] || fail "tarnel-camsim printed no device: $(cat "$started")"
        echo "== $line -> ${devices[$named]}"
        return
    fi
    # Through placeholders, so a camera's device that another example names is not replaced twice.
    local named k=0
    for named in "${!devices[@]}"; do
        command=${command//"$named"/"@device$k@"}
        command=${command//" ${named#/dev/} "/" @name$k@ "}
        k=$((k + 1))
    done
    k=0
    for named in "${!devices[@]}"; do
        command=${command//"@device$k@"/"${devices[$named]}"}
        command=${command//"@name$k@"/"${devices[$named]#/dev/}"}
        k=$((k + 1))
    done
    command=${command//TARNEL_ACCESS_CODE=.../TARNEL_ACCESS_CODE=$code}
    echo "== $command"
    last=$command out=$dir/out$examples err=$dir/err$examples
    local status=0
    (cd "$dir" && PATH="$work/bin:$PATH" bash -c "$command") >"$out" 2>"$err" </dev/null ||
        status=$?
    if [ $status -ne 0 ]; then
        cat "$out" "$err" >&2
        fail "exit status $status: $line"
    fi
}

for page in "${pages[@]}"; do
    echo "== $page"
    csv_example "$page" >"$work/map.csv"
    [ -s "$work/map.csv" ] || cp "$work/readme.csv" "$work/map.csv"
    in_block=0
    while IFS= read -r line || [ -n "$line" ]; do
        if [[ $line == '```'* ]]; then
            if [ "$in_block" = 1 ]; then
                check_output
                in_block=0
            else
                in_block=1
                start_block
            fi
            continue
        fi
        [ "$in_block" = 1 ] || continue
        if is_command "$line"; then
            check_output
            run_example "$line"
        elif [ -n "$last" ] && [ -n "$line" ] && [[ $line != '#'* ]] && [ -n "$out" ]; then
            # Output shown under an example.
            [ "$expecting" = 1 ] && expected+=$'\n'
            expected+=$line
            expecting=1
        else
            last="" out=""
        fi
    done <"$page"
    [ "$in_block" = 0 ] || fail "$page: a fenced block is not closed"
done

[ "$examples" -gt 0 ] || fail "no examples found in ${pages[*]}"
echo "readme_examples: $examples examples ran as written"
