#!/usr/bin/env bash
# Applies the tree's one C++ style (.clang-format) to every C++ file git
# tracks; with --check, changes nothing and fails when a file is off it.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
    echo "format: ${#files[@]} files follow .clang-format"
else
    clang-format -i "${files[@]}"
fi
