#!/usr/bin/env bash
# Builds the fuzz target with clang's libFuzzer and runs it for a while on a
# corpus seeded with the sample files. Not a test: run by hand.
#   bash tests/fuzz/build_and_run.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-120}
out=build-fuzz
mkdir -p "$out/corpus"
sources=$(ls assembler/*.cpp assembler/platform/*.cpp | grep -v '/main.cpp$')
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -Iassembler $sources tests/fuzz/fuzz_input.cpp -lpcre2-8 -o "$out/fuzz_input"
cp samples/patent/*.pdf "$out/corpus/" 2>/dev/null || true
cp tests/fuzz/seeds/*.pdf "$out/corpus/" 2>/dev/null || true
# The program's own notices on standard output are dropped; the fuzzer
# reports on standard error.
"$out/fuzz_input" -max_total_time="$seconds" -max_len=20000 -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 "$out/corpus" 2>&1 >/dev/null | grep -v '^offset null\|^mauvaise' | tail -n 20
