#!/usr/bin/env bash
# Installs what is needed, builds everything (program, plug-in, tests, benchmarks) and runs every
# test, first in the release build, then again with AddressSanitizer and
# UndefinedBehaviorSanitizer.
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
