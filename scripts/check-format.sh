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

if [ ${#unformatted[@]} -eq 0 ]; then
    echo "check-format: all ${#files[@]} files are formatted ($(clang-format --version))"
    exit 0
fi
echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not formatted:"
printf '  %s\n' "${unformatted[@]}"
exit 1
