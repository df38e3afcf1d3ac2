#!/usr/bin/env bash
# Installs what is needed, builds everything (program, plug-in, tests, benchmarks) and runs every
# test in the release build; then builds two sanitizer flavours side by side and runs their tests:
# AddressSanitizer with UndefinedBehaviorSanitizer (every test program), and ThreadSanitizer (the
# test programs of the threaded layers); then builds the fuzz targets with clang and runs each
# briefly. Fails when any step fails.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$top/scripts/setup.sh"

echo "== release build"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build/release" --parallel "$jobs"
ctest --test-dir "$top/build/release" --output-on-failure --parallel "$jobs"

# Each sanitizer flavour compiles the framework with its own instrumentation; one big module is
# most of each build's time, so the two builds share the cores instead of waiting for each other.
echo "== sanitizer builds (address + undefined in build/sanitize, thread in build/tsan)"
cmake -S "$top" -B "$top/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE_THREAD=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF

cmake --build "$top/build/sanitize" --parallel "$jobs" > "$top/build/sanitize-build.log" 2>&1 &
address_build=$!
cmake --build "$top/build/tsan" --target harlune_threaded_tests --parallel "$jobs" > "$top/build/tsan-build.log" 2>&1 &
thread_build=$!

failed=0
for flavour in sanitize tsan; do
    if [ "$flavour" = sanitize ]; then pid=$address_build; else pid=$thread_build; fi
    if wait "$pid"; then
        tail -n 1 "$top/build/$flavour-build.log"
    else
        echo "-- build/$flavour failed:"
        cat "$top/build/$flavour-build.log"
        failed=1
    fi
done
[ "$failed" = 0 ]

echo "== AddressSanitizer and UndefinedBehaviorSanitizer tests"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$top/build/sanitize" --output-on-failure --parallel "$jobs"

echo "== ThreadSanitizer tests"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/support/tsan.supp:print_suppressions=0" \
    ctest --test-dir "$top/build/tsan" --output-on-failure --parallel "$jobs"

echo "== fuzz targets (clang, libFuzzer)"
fuzz_seconds="${HARLUNE_FUZZ_SECONDS:-30}"
CC=clang-14 CXX=clang++-14 cmake -S "$top/fuzz" -B "$top/build/fuzz" -G Ninja
cmake --build "$top/build/fuzz" --parallel "$jobs"
for target in serialization_fuzzer track_analysis_fuzzer; do
    # New inputs go to build/fuzz/corpus-<target>; the seeds in fuzz/corpus/<target> are only read.
    mkdir -p "$top/build/fuzz/corpus-$target"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
        "$top/build/fuzz/$target" "$top/build/fuzz/corpus-$target" "$top/fuzz/corpus/$target" \
        -max_total_time="$fuzz_seconds" -max_len=8192 -rss_limit_mb=1024 -malloc_limit_mb=256 \
        -artifact_prefix="$top/build/fuzz/$target-" -print_final_stats=1
done
