#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs each for a bounded
# time on its seed corpus, the inputs earlier runs found, and generated
# seeds whose objects run beyond 100 KB. Prints each target's run time and
# figures; a crash, a leak or a hang fails the run, and the input that
# caused it is left in build-fuzz/artifacts/<target>/ (keep it under
# tests/fuzz/regressions/<target>/, where the test suite replays it).
#   bash scripts/fuzz.sh                 every target, FUZZ_SECONDS (30) each
#   bash scripts/fuzz.sh 300 bookmark_file script_file
# JOBS=n limits the parallel build jobs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-${FUZZ_SECONDS:-30}}
shift $(($# > 0 ? 1 : 0))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    targets=(whole_input cross_reference security_handler page_specification script_file bookmark_file command_line)
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
out=build-fuzz

bash scripts/install-deps.sh test
cmake -S tests/fuzz -B "$out" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$out" -j "$jobs" >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 1; }
/usr/bin/python3 tests/fuzz/make_large_seeds.py "$out/generated"

# The most bytes an input may have: files beyond 100 KB for the targets that
# read files, shorter texts for the others.
max_len_of() {
    case $1 in
        whole_input | cross_reference | security_handler) echo 262144 ;;
        *) echo 65536 ;;
    esac
}

# The last value a libFuzzer log gives for a figure ("cov: 123", "ft: 45").
figure() { grep -o "$2: *[0-9]*" "$1" | tail -n 1 | grep -o '[0-9]*$' || echo 0; }

failed=()
printf '%-20s %8s %10s %10s %7s %7s %8s  %s\n' target seconds execs execs/s cov ft corpus result
for target in "${targets[@]}"; do
    corpus="$out/corpus/$target"
    artifacts="$PWD/$out/artifacts/$target"  # absolute: a target may change its folder
    log="$out/logs/$target.log"
    mkdir -p "$corpus" "$artifacts" "$out/logs"
    seeds=("tests/fuzz/corpus/$target")
    [ -d "tests/fuzz/regressions/$target" ] && seeds+=("tests/fuzz/regressions/$target")
    [ -d "$out/generated/$target" ] && seeds+=("$out/generated/$target")

    start=$(date +%s%N)
    set +e
    # New inputs go into the first folder, which lives in the build folder;
    # the program's own lines on the standard output are dropped.
    "$out/fuzz_$target" -max_total_time="$seconds" -max_len="$(max_len_of "$target")" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -close_fd_mask=1 -artifact_prefix="$artifacts/" \
        "$corpus" "${seeds[@]}" >"$log" 2>&1
    status=$?
    set -e
    tenths=$((($(date +%s%N) - start) / 100000000))
    execs=$(figure "$log" "stat::number_of_executed_units")
    rate=$(figure "$log" "stat::average_exec_per_sec")
    result=ok
    if [ $status -ne 0 ]; then
        result="FAILED (status $status)"
        failed+=("$target")
    fi
    printf '%-20s %6d.%d %10s %10s %7s %7s %8s  %s\n' "$target" $((tenths / 10)) $((tenths % 10)) "$execs" "$rate" \
        "$(figure "$log" cov)" "$(figure "$log" ft)" "$(figure "$log" corp)" "$result"
done

if [ ${#failed[@]} -gt 0 ]; then
    for target in "${failed[@]}"; do
        echo
        echo "== $target: $(ls "$out/artifacts/$target" | head -n 5 | sed "s|^|$out/artifacts/$target/|" | tr '\n' ' ')"
        grep -v '^offset null\|^mauvaise\|^/tmp/folvane-fuzz' "$out/logs/$target.log" | tail -n 40
    done
    exit 1
fi
