#!/usr/bin/env bash
# Installs what is needed, builds everything (program, plug-in, tests, benchmarks) and runs every
# test in the release build; then three pipelines run side by side, each building its flavour and
# running its tests as soon as its build is done: AddressSanitizer with UndefinedBehaviorSanitizer
# (every test program), ThreadSanitizer (the test programs of the threaded layers), and the fuzz
# targets (clang), each briefly. The release tests run while the pipelines build. Each stage's
# time is printed as it ends. Fails when any step fails.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
# The two sanitizer builds share the cores (each compile of theirs takes about a gigabyte); the
# small fuzz build and the tests, which may crowd the cores, fill what the builds leave idle.
half=$(( jobs > 1 ? jobs / 2 : 1 ))

# Stages in the foreground: each prints its name when it starts and its time when it ends.
stage=""
stage_start=0
begin_stage() {   # name
    end_stage
    stage="$1"
    stage_start=$SECONDS
    echo "== $stage"
}
end_stage() {
    if [ -n "$stage" ]; then
        echo "-- $stage: $((SECONDS - stage_start)) s"
        stage=""
    fi
}
trap 'end_stage; echo "-- test command: $SECONDS s"' EXIT

begin_stage "setup"
"$top/scripts/setup.sh"

begin_stage "configure (release, sanitize, tsan, fuzz)"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake -S "$top" -B "$top/build/sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF > /dev/null
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DHARLUNE_SANITIZE_THREAD=ON -DHARLUNE_BUILD_PLUGIN=OFF -DHARLUNE_BUILD_BENCHMARKS=OFF > /dev/null
CC=clang-14 CXX=clang++-14 cmake -S "$top/fuzz" -B "$top/build/fuzz" -G Ninja > /dev/null

begin_stage "release build"
cmake --build "$top/build/release" --parallel "$jobs"

# A background step writes everything to its own log, which is shown in full only when the step
# fails; each of its parts notes its time there ("-- part: N s"), and those lines are shown when
# it ends.
background=()
start_background() {   # name, log, command...
    local name="$1" log="$2"
    shift 2
    ( begun=$SECONDS; "$@"; echo "-- $name: $((SECONDS - begun)) s" ) > "$log" 2>&1 &
    background+=("$name|$log|$!")
}
wait_background() {    # fails when any step started since the last call failed
    local entry name log pid failed=0
    for entry in "${background[@]}"; do
        IFS='|' read -r name log pid <<< "$entry"
        if wait "$pid"; then
            echo "-- $name: done"
            grep -E '^(-- .*: [0-9]+ s|[a-z_]+_fuzzer: |[0-9]+% tests passed)' "$log" || tail -n 1 "$log"
        else
            echo "-- $name failed:"
            cat "$log"
            failed=1
        fi
    done
    background=()
    return "$failed"
}
timed() {   # part name, command...: runs the command and notes its time; fails as it fails
    local part="$1" begun=$SECONDS status=0
    shift
    "$@" || status=$?
    echo "-- $part: $((SECONDS - begun)) s"
    return "$status"
}

sanitize_pipeline() {
    timed "sanitize build" cmake --build "$top/build/sanitize" --parallel "$half"
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$top/tests/support/lsan.supp:print_suppressions=0"
    timed "sanitize tests" ctest --test-dir "$top/build/sanitize" --output-on-failure --parallel "$jobs" \
        --label-exclude window
    timed "sanitize window tests" ctest --test-dir "$top/build/sanitize" --output-on-failure \
        --label-regex window --repeat until-pass:2
}

tsan_pipeline() {
    timed "tsan build" cmake --build "$top/build/tsan" --target harlune_threaded_tests --parallel "$half"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$top/tests/support/tsan.supp:print_suppressions=0"
    timed "tsan tests" ctest --test-dir "$top/build/tsan" --output-on-failure --parallel "$jobs"
}

# The targets run side by side, one core each. New inputs go to build/fuzz/corpus-<target>; the
# seeds in fuzz/corpus/<target> are only read; an input that fails is kept as
# build/fuzz/<target>-crash-* (or -leak-, -oom-, ...).
fuzz_targets=(serialization_fuzzer track_analysis_fuzzer audio_opening_fuzzer project_reader_fuzzer
              midi_reference_fuzzer plugin_state_fuzzer instance_message_fuzzer document_archive_fuzzer
              track_switcher_state_fuzzer)
fuzz_pipeline() {
    timed "fuzz build" cmake --build "$top/build/fuzz" --parallel 2
    local fuzz_seconds="${HARLUNE_FUZZ_SECONDS:-30}" target pids=() failed=0 begun=$SECONDS
    for target in "${fuzz_targets[@]}"; do
        mkdir -p "$top/build/fuzz/corpus-$target"
        env ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
            UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$top/fuzz/ubsan.supp" \
            "$top/build/fuzz/$target" "$top/build/fuzz/corpus-$target" "$top/fuzz/corpus/$target" \
            -max_total_time="$fuzz_seconds" -max_len=8192 -rss_limit_mb=1024 -malloc_limit_mb=256 \
            -artifact_prefix="$top/build/fuzz/$target-" -print_final_stats=1 \
            > "$top/build/fuzz/$target.log" 2>&1 &
        pids+=("$!")
    done
    for i in "${!fuzz_targets[@]}"; do
        target="${fuzz_targets[$i]}"
        if wait "${pids[$i]}"; then
            echo "$target: $(grep -E '^(#[0-9]+[[:space:]]+DONE|Done [0-9]+ runs)' "$top/build/fuzz/$target.log" | tail -n 1)"
        else
            echo "$target failed:"
            cat "$top/build/fuzz/$target.log"
            failed=1
        fi
    done
    echo "-- fuzz targets: $((SECONDS - begun)) s"
    return "$failed"
}

begin_stage "release tests, while the sanitizer and fuzz pipelines build and test"
start_background "AddressSanitizer and UndefinedBehaviorSanitizer (build/sanitize)" "$top/build/sanitize-pipeline.log" \
    sanitize_pipeline
start_background "ThreadSanitizer (build/tsan)" "$top/build/tsan-pipeline.log" tsan_pipeline
start_background "fuzz targets (clang, libFuzzer: build/fuzz)" "$top/build/fuzz-pipeline.log" fuzz_pipeline

release_failed=0
timed "release tests" ctest --test-dir "$top/build/release" --output-on-failure --parallel "$jobs" \
    --label-exclude window || release_failed=1
# The tests that drive a real window (label "window") run after the others, one at a time, and a
# failed one runs once more: their mouse, key and window events pass through an X server whose
# timing under load is not the test's.
timed "release window tests" ctest --test-dir "$top/build/release" --output-on-failure --label-regex window \
    --repeat until-pass:2 || release_failed=1

begin_stage "sanitizer and fuzz pipelines"
pipelines_failed=0
wait_background || pipelines_failed=1
[ "$release_failed" = 0 ] && [ "$pipelines_failed" = 0 ]
