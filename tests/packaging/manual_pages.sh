#!/usr/bin/env bash
# Keeps the manual pages in step with the programs' --help:
#
#   tests/packaging/manual_pages.sh SOURCE_DIR BUILD_DIR
#
# Everything a --help names must appear in the part of the page that documents that help: every
# option (--name) and every command word (a line's leading lowercase words, two spaces in) in the
# tag of an entry of its own (the line after a .TP); every setting or field name
# (lower_case_with_underscores) and file-name template ({name}) anywhere in that section; every
# environment variable (UPPER_CASE_WITH_UNDERSCORES) in the page's ENVIRONMENT. The pages are
# read as groff source, with the escapes that hide a plain "-" removed.
set -euo pipefail

source_dir=$1
build=$2

# What runs (under BUILD_DIR) | its page (under packaging/) | the page's section for it
checks=(
    "app/tarnel --help|tarnel.1.in|OPTIONS"
    "app/tarnel camera --help|tarnel.1.in|CAMERA COMMANDS"
    "app/tarnel dpm --help|tarnel.1.in|DEFECT MAP FILES"
    "app/tarnel access-code --help|tarnel.1.in|ACCESS CODE"
    "sim/tarnel-camsim --help|tarnel-camsim.1.in|OPTIONS"
)

missing=0
miss() {
    printf 'MISSING: %s\n' "$*" >&2
    missing=$((missing + 1))
}

# The page's groff source as plain words: "\-" is "-", font changes and zero-width marks go.
plain() {
    sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/\\|//g' -e 's/\\(lq/"/g' \
        -e 's/\\(rq/"/g' "$1"
}

# One section of a plain page: from its .SH line to the next .SH (its .SS parts included).
section() {
    awk -v name="$2" '
        /^\.SH / { title = substr($0, 5); gsub(/"/, "", title); on = (title == name); next }
        on' <<<"$1"
}

# Tokens of a text: the whole matches of an extended regex that no letter, digit, "_" or "-"
# adjoins on the left.
tokens() {
    grep -oE "(^|[^A-Za-z0-9_-])$2" <<<"$1" | sed -E 's/^[^-A-Za-z0-9_{]//' | sort -u || true
}

has_token() {
    grep -qE -- "(^|[^A-Za-z0-9_-])$2([^A-Za-z0-9_-]|$)" <<<"$1"
}

for check in "${checks[@]}"; do
    IFS='|' read -r command page name <<<"$check"
    read -r -a words <<<"$command"
    help=$("$build/${words[0]}" "${words[@]:1}") || {
        miss "$command exits with $?"
        continue
    }
    text=$(plain "$source_dir/packaging/$page")
    part=$(section "$text" "$name")
    if [ -z "$part" ]; then
        miss "$page has no section $name (for $command)"
        continue
    fi
    environment=$(section "$text" ENVIRONMENT)
    tags=$(awk 'previous ~ /^\.TP/ { print } { previous = $0 }' <<<"$part")

    options=$(tokens "$help" '--[a-z][a-z0-9-]*')
    [ -n "$options" ] || miss "$command prints no option"
    for option in $options; do
        has_token "$tags" "$option" || miss "$page, $name: no entry for $option ($command)"
    done
    for word in $(tokens "$help" '[a-z][a-z0-9]*(_[a-z0-9]+)+') \
                $(tokens "$help" '\{[a-z]+\}'); do
        pattern=$(sed 's/[{}]/\\&/g' <<<"$word")
        has_token "$part" "$pattern" || miss "$page, $name: $word ($command)"
    done
    for variable in $(tokens "$help" '[A-Z][A-Z0-9]*(_[A-Z0-9]+)+'); do
        has_token "$environment" "$variable" || miss "$page, ENVIRONMENT: $variable ($command)"
    done

    # Command words: the leading lowercase words of an entry two spaces in, up to the first
    # run of spaces ("  config --save   store ..." is "config").
    while IFS= read -r entry; do
        entry=${entry#  }
        entry=${entry%%  *}
        phrase=""
        for word in $entry; do
            [[ $word =~ ^[a-z][a-z-]*$ ]] || break
            phrase+="${phrase:+ }$word"
        done
        [ -n "$phrase" ] || continue
        grep -qE "^\.B[IR]? +\"?$phrase([ \"]|$)" <<<"$tags" ||
            miss "$page, $name: no entry for the command $phrase ($command)"
    done < <(grep -E '^  [a-z]' <<<"$help" || true)
done

if [ "$missing" -gt 0 ]; then
    echo "manual_pages: $missing names of --help missing from the manual pages" >&2
    exit 1
fi
echo "manual_pages: the manual pages name everything --help does"
