#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite twice: on the
# release build and on the sanitizer build. JOBS=n limits the parallel jobs.
# Both builds fail on any compiler warning.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export FOLVANE_WERROR=ON

bash scripts/build.sh all
(cd build && ctest --output-on-failure -j "$jobs")

bash scripts/build.sh sanitize all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-sanitize && ctest --output-on-failure -j "$jobs")
