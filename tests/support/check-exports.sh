#!/usr/bin/env bash
# Reads the files of ExportReadBack back with sox, a reader independent of the program's writers:
# each file's length, rate, bit depth and channel count, the 32-bit float export against the
# source sample for sample, the 16- and 24-bit files against it within their quantisation.
# Usage: check-exports.sh <tests_dsp executable>
set -euo pipefail
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
HARLUNE_EXPORT_DIR="$dir/out" "$1" --gtest_filter='ExportReadBack.*' >/dev/null
export AUDIODRIVER=null
# The writers' plain format chunk makes sox warn; the warnings are not failures.
soxi() { command soxi -V1 "$@"; }
sox() { command sox -V1 "$@"; }

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

while read -r name frames rate bits channels; do
    file="$dir/out/$name"
    [ "$(soxi -s "$file")" = "$frames" ] || fail "$name: $(soxi -s "$file") frames, expected $frames"
    [ "$(soxi -r "$file")" = "$rate" ] || fail "$name: rate $(soxi -r "$file"), expected $rate"
    [ "$(soxi -b "$file")" = "$bits" ] || fail "$name: $(soxi -b "$file") bits, expected $bits"
    [ "$(soxi -c "$file")" = "$channels" ] || fail "$name: $(soxi -c "$file") channels, expected $channels"
done < <(tr -d '\r' < "$dir/out/expected.txt")

# The largest difference between a file and the source (both read by sox as 32-bit float), over
# the first 86000 frames: the fixture's analysis ends with the source, and rendering gives
# silence for the last eight hops of an analysis.
difference() {
    sox -m -v 1 "$dir/out/$1" -v -1 "$dir/out/source.wav" -e floating-point -b 32 "$dir/diff.wav" trim 0 86000s
    sox "$dir/diff.wav" -n stat 2>&1 | awk '/^Maximum amplitude/ { a = $3 } /^Minimum amplitude/ { b = -$3 } END { print (a > b ? a : b) }'
}
within() { awk -v d="$1" -v limit="$2" 'BEGIN { exit !(d <= limit) }'; }

d="$(difference float32.wav)"
within "$d" 0 || fail "float32.wav differs from the source by $d"
for pair in "aiff16.aiff 0.0000306" "flac16.flac 0.0000306" "aiff24.aiff 0.00000012" "flac24.flac 0.00000012"; do
    set -- $pair
    d="$(difference "$1")"
    within "$d" "$2" || fail "$1 differs from the source by $d (limit $2)"
done

if [ "$failures" -gt 0 ]; then
    exit 1
fi
echo "all exports read back as written"
