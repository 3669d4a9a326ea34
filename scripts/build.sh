#!/usr/bin/env bash
# Configures and builds into a build folder.
#   build.sh                   the programs folvane and kelvora, release build in build/
#   build.sh sanitize          the same, AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
#   build.sh [sanitize] all    every target, the tests too (what scripts/test.sh runs)
#   build.sh [sanitize] TARGET ...   the targets named
# JOBS=n limits the parallel jobs (default: one per core); FOLVANE_WERROR=ON
# makes any compiler warning fail the build (scripts/test.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
werror=-DFOLVANE_WERROR=${FOLVANE_WERROR:-OFF}
if [ "${1:-}" = "sanitize" ]; then
    shift
    folder=build-sanitize
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Debug -DFOLVANE_SANITIZE=ON "$werror" >/dev/null
else
    folder=build
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release "$werror" >/dev/null
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(folvane kelvora)
fi
if [ "${targets[*]}" = "all" ]; then
    cmake --build "$folder" -j "$jobs"
else
    cmake --build "$folder" -j "$jobs" --target "${targets[@]}"
fi
