#!/usr/bin/env bash
# Installs what is needed, builds everything (program, plug-in, tests, benchmarks) and runs every
# test in the release build; then builds two sanitizer flavours and the fuzz targets (clang) side
# by side and runs their tests: AddressSanitizer with UndefinedBehaviorSanitizer (every test
# program), ThreadSanitizer (the test programs of the threaded layers), and each fuzz target
# briefly. Fails when any step fails.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

"$top/scripts/setup.sh"

echo "== release build"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build/release" --parallel "$jobs"
ctest --test-dir "$top/build/release" --output-on-failure --parallel "$jobs" --label-exclude window
# The tests that drive a real window (label "window") run after the others, one at a time, and a
# failed one runs once more: their mouse, key and window events pass through an X server whose
# timing under load is not the test's.
ctest --test-dir "$top/build/release" --output-on-failure --label-regex window --repeat until-pass:2

# Every output of a background step goes to its own log, shown in full only when the step fails.
background=()
start_background() {   # name, log, command...
    local name="$1" log="$2"
    shift 2
    "$@" > "$log" 2>&1 &
    background+=("$name|$log|$!")
}
wait_background() {    # fails when any step started since the last call failed
    local entry name log pid failed=0
    for entry in "${background[@]}"; do
        IFS='|' read -r name log pid <<< "$entry"
        if wait "$pid"; then
            echo "-- $name: done"
            grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs|stat::)' "$log" || tail -n 1 "$log"
        else
            echo "-- $name failed:"
            cat "$log"
            failed=1
        fi
    done
    background=()
    return "$failed"
}

# Each sanitizer flavour compiles the framework with its own instrumentation, and a few big modules
# are most of each build's time: the builds (and the small fuzz build) share the cores instead of
# waiting for each other.
echo "== sanitizer and fuzz builds (address + undefined: build/sanitize, thread: build/tsan, fuzz: build/fuzz)"
cmake -S "$top" -B "$top/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE_THREAD=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF
CC=clang-14 CXX=clang++-14 cmake -S "$top/fuzz" -B "$top/build/fuzz" -G Ninja

start_background "build/sanitize" "$top/build/sanitize-build.log" \
    cmake --build "$top/build/sanitize" --parallel "$jobs"
start_background "build/tsan" "$top/build/tsan-build.log" \
    cmake --build "$top/build/tsan" --target harlune_threaded_tests --parallel "$jobs"
start_background "build/fuzz" "$top/build/fuzz-build.log" \
    cmake --build "$top/build/fuzz" --parallel "$jobs"
wait_background

echo "== AddressSanitizer and UndefinedBehaviorSanitizer tests"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp:print_suppressions=0" \
    ctest --test-dir "$top/build/sanitize" --output-on-failure --parallel "$jobs"

echo "== ThreadSanitizer tests"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/support/tsan.supp:print_suppressions=0" \
    ctest --test-dir "$top/build/tsan" --output-on-failure --parallel "$jobs"

# The targets run side by side, one core each. New inputs go to build/fuzz/corpus-<target>; the
# seeds in fuzz/corpus/<target> are only read; an input that fails is kept as
# build/fuzz/<target>-crash-* (or -leak-, -oom-, ...).
echo "== fuzz targets (clang, libFuzzer)"
fuzz_seconds="${HARLUNE_FUZZ_SECONDS:-30}"
for target in serialization_fuzzer track_analysis_fuzzer audio_opening_fuzzer project_reader_fuzzer midi_reference_fuzzer plugin_state_fuzzer instance_message_fuzzer document_archive_fuzzer track_switcher_state_fuzzer; do
    mkdir -p "$top/build/fuzz/corpus-$target"
    start_background "$target" "$top/build/fuzz/$target.log" \
        env ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$top/fuzz/ubsan.supp" \
        "$top/build/fuzz/$target" "$top/build/fuzz/corpus-$target" "$top/fuzz/corpus/$target" \
        -max_total_time="$fuzz_seconds" -max_len=8192 -rss_limit_mb=1024 -malloc_limit_mb=256 \
        -artifact_prefix="$top/build/fuzz/$target-" -print_final_stats=1
done
wait_background
