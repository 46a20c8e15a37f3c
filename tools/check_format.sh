#!/usr/bin/env bash
# Checks that every tracked C++ file of ours is laid out as the committed .clang-format says.
# Lists each file that differs and fails when any does; changes nothing.
#
#   tools/check_format.sh            the whole tree
#   tools/check_format.sh --fix      rewrites the files that differ instead
#
# The version is pinned: another clang-format release lays the same style out differently.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=clang-format-14
if ! command -v "$clang_format" >/dev/null; then
    echo "$clang_format is missing: run tools/install_dependencies.sh" >&2
    exit 2
fi

mapfile -t files < <(git ls-files -- 'app/*.cpp' 'app/*.h' 'updater/*.cpp' 'updater/*.h' \
    'cli/*.cpp' 'cli/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')

if [[ ${1:-} == --fix ]]; then
    "$clang_format" -i --style=file "${files[@]}"
    exit 0
fi

# One run over every file; each place that differs is reported as "<file>:<line>:<col>: error:".
status=0
report=$("$clang_format" --dry-run --Werror --style=file "${files[@]}" 2>&1) || status=$?
mapfile -t differing < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if ((status != 0 && ${#differing[@]} == 0)); then
    echo "$report" >&2
    exit "$status"
fi

if ((${#differing[@]} > 0)); then
    printf '%s\n' "${differing[@]}"
    echo "${#differing[@]} of ${#files[@]} files differ from .clang-format" \
        "(tools/check_format.sh --fix rewrites them)" >&2
    exit 1
fi
echo "All ${#files[@]} files follow .clang-format"
