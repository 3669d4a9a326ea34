#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: on the
# release build and on the sanitizer build. JOBS=n limits the parallel jobs.
# Both builds fail on any compiler warning. After each run it prints how many
# tests were skipped and why; under CI=true a test that misses a tool fails
# instead of being skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export FOLVANE_WERROR=ON

# The tests of the last ctest run in folder that were skipped, counted by the
# reason their output gives (GoogleTest's, Qt Test's, or the X server
# wrapper's line).
report_skipped() {
    local log=$1/Testing/Temporary/LastTest.log
    [ -f "$log" ] || return 0
    awk -v folder="$1" '
        /^[0-9]+\/[0-9]+ Testing: / { skipped = 0; reason = ""; next_is_reason = 0; next }
        next_is_reason { reason = $0; next_is_reason = 0 }
        /: Skipped$/ { next_is_reason = 1 }
        /^\[  SKIPPED \]/ { skipped = 1 }
        /^SKIPPED: / { skipped = 1; reason = substr($0, 10) }
        /^SKIP   : / { skipped = 1; reason = $0; sub(/^SKIP   : [^ ]* /, "", reason) }
        /^<end of output>/ {
            if (skipped) { count[reason == "" ? "no reason given" : reason]++; total++ }
            skipped = 0
        }
        END {
            printf "%s: %d test(s) skipped\n", folder, total
            fflush()
            for (r in count) printf "  %5d  %s\n", count[r], r | "sort -rn"
        }' "$log"
}

# Runs the tests of a build folder, then reports its skipped tests; a build
# that holds no test at all fails.
run_tests() {
    local status=0
    (cd "$1" && ctest --output-on-failure --no-tests=error -j "$jobs") || status=$?
    report_skipped "$1"
    return $status
}

bash scripts/build.sh all
run_tests build

bash scripts/build.sh sanitize all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tests build-sanitize
