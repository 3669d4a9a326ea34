#!/usr/bin/env bash
# Builds folvane at a base commit and from the working tree, runs both on the
# same cases and compares standard output, standard error, exit values and
# every file written, byte for byte.
#   bash tests/compare/compare_builds.sh [BASE_COMMIT] [--only SUBSTRING]
# BASE_COMMIT defaults to 1c17222. The work folder (kept for a look at any
# difference) is printed at the start; set COMPARE_WORK to choose it.
#
# The clock and the random source are fixed for both runs by a small
# LD_PRELOAD shim (time() gives one constant, getrandom() one sequence of
# bytes from each run's start), because an encrypted output's identifier is
# made from the time and the owner password carried over from a restricted
# input is drawn at random: with both fixed, encrypted outputs compare byte
# for byte too, no masking needed.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
base=1c17222
only=()
while [ $# -gt 0 ]; do
    case $1 in
        --only) only=(--only "$2"); shift 2 ;;
        *) base=$1; shift ;;
    esac
done
jobs=${JOBS:-4}
work=${COMPARE_WORK:-$(mktemp -d /tmp/folvane-compare-XXXXXX)}
mkdir -p "$work"
echo "work folder: $work"

build() {  # source folder, build folder
    # Dynamically linked, so that the shim below reaches time() and getrandom().
    cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DFOLVANE_TESTS=OFF -DFOLVANE_STATIC=OFF --no-warn-unused-cli >/dev/null
    cmake --build "$2" -j "$jobs" --target folvane >/dev/null
}

rm -rf "$work/base-source"
mkdir -p "$work/base-source"
git -C "$repo" archive "$base" | tar -x -C "$work/base-source"
echo "building $base"
build "$work/base-source" "$work/base-build"
echo "building the working tree"
build "$repo" "$work/current-build"

cat > "$work/fixed_time.c" <<'SHIM'
#include <sys/types.h>
#include <time.h>
time_t time(time_t *out) {
    const time_t fixed = 1700000000;
    if (out) *out = fixed;
    return fixed;
}
ssize_t getrandom(void *buffer, size_t size, unsigned int flags) {
    static unsigned char next = 0;
    (void)flags;
    for (size_t i = 0; i < size; ++i) ((unsigned char *)buffer)[i] = next++;
    return (ssize_t)size;
}
SHIM
cc -shared -fPIC -O2 -o "$work/fixed_time.so" "$work/fixed_time.c"

if [ ! -f "$work/corpus/manifest.json" ]; then
    /usr/bin/python3 "$repo/tests/compare/make_corpus.py" "$work/corpus"
fi
/usr/bin/python3 "$repo/tests/compare/run_cases.py" "$work/corpus" "$work" \
    "$work/base-build/assembler/folvane" "$work/current-build/assembler/folvane" \
    --preload "$work/fixed_time.so" "${only[@]}"
