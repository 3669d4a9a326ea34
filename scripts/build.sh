#!/usr/bin/env bash
# Configures and builds into a build folder.
#   build.sh            release build in build/
#   build.sh sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
# JOBS=n limits the parallel jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ "${1:-}" = "sanitize" ]; then
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DFOLVANE_SANITIZE=ON >/dev/null
    cmake --build build-sanitize -j "$jobs"
else
    cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build -j "$jobs"
fi
