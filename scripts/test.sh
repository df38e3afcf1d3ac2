#!/usr/bin/env bash
# Installs what is needed, builds everything (program, plug-in, tests, benchmarks) and runs every
# test, first in the release build, then again with AddressSanitizer and
# UndefinedBehaviorSanitizer; then builds the fuzz targets with clang and runs each briefly.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$top/scripts/setup.sh"

echo "== release build"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build/release" --parallel "$jobs"
ctest --test-dir "$top/build/release" --output-on-failure --parallel "$jobs"

echo "== sanitizer build"
cmake -S "$top" -B "$top/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF
cmake --build "$top/build/sanitize" --parallel "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$top/build/sanitize" --output-on-failure --parallel "$jobs"

echo "== fuzz targets (clang, libFuzzer)"
fuzz_seconds="${HARLUNE_FUZZ_SECONDS:-30}"
CC=clang-14 CXX=clang++-14 cmake -S "$top/fuzz" -B "$top/build/fuzz" -G Ninja
cmake --build "$top/build/fuzz" --parallel "$jobs"
for target in serialization_fuzzer audio_opening_fuzzer project_reader_fuzzer; do
    # New inputs go to build/fuzz/corpus-<target>; the seeds in fuzz/ are only read.
    seeds="$top/fuzz/corpus"
    [ "$target" != serialization_fuzzer ] && seeds="$top/fuzz/corpus/$target"
    mkdir -p "$top/build/fuzz/corpus-$target"
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$top/fuzz/ubsan.supp" \
        "$top/build/fuzz/$target" "$top/build/fuzz/corpus-$target" "$seeds" \
        -max_total_time="$fuzz_seconds" -max_len=8192 -rss_limit_mb=1024 -malloc_limit_mb=256 \
        -artifact_prefix="$top/build/fuzz/$target-" -print_final_stats=1
done
