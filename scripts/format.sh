#!/usr/bin/env bash
# Applies the tree's one C++ style (.clang-format) to every C++ file of the
# tree (build folders left out); with --check, changes nothing and fails when
# a file is off it. The files are found without git, so the check also runs
# in an exported tree or where git is not installed; finding no file at all
# is an error, never a pass.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every .cpp and .h below the top folder, build folders and the bench's
# work folder left out, in one stable order.
list_cpp_files() {
    find . \( -path ./.git -o -path './build' -o -path './build-*' -o -path ./bench/work \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | LC_ALL=C sort
}

listing=$(list_cpp_files)
files=()
if [ -n "$listing" ]; then
    mapfile -t files <<<"$listing"
fi
if [ ${#files[@]} -eq 0 ]; then
    echo "format: no C++ file found below $PWD; nothing was checked" >&2
    exit 1
fi

# Standard input is closed to clang-format: it never waits on a terminal.
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}" </dev/null
    echo "format: ${#files[@]} files follow .clang-format"
else
    clang-format -i "${files[@]}" </dev/null
fi
