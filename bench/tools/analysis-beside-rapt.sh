#!/usr/bin/env bash
# analysis-beside-rapt.sh RUNS ANALYSE FILE.wav...
#
# The pitch analysis's CPU time beside that of SPTK's RAPT (Debian's sptk, `sptk pitch -a 0`) on
# the same files, run one after the other RUNS times (on a loaded machine the medians of the
# same run compare; alone neither figure means much). ANALYSE is the harlune-analyse tool
# (build/release/bench/harlune-analyse). RAPT gets the file's rate, our hop of 256 samples and
# our range of periods (55 to 880 Hz), reading the audio as 16-bit-scaled floats. Prints per
# file: CPU seconds (user + system, min and median) and peak memory of both, CPU seconds per
# minute of audio and the ratio of the medians. A measuring tool, not a user feature; needs
# sptk, sox and bc.
set -euo pipefail

if [[ $# -lt 3 ]]; then
    echo "usage: $0 RUNS ANALYSE FILE.wav..." >&2
    exit 2
fi
runs="$1" analyse="$2"
shift 2
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int ((NR + 1) / 2)] }'; }
minimum() { printf '%s\n' "$@" | sort -n | head -n 1; }

for wav in "$@"; do
    sox "$wav" -t raw -e signed -b 16 -c 1 - | sptk x2x +sf > "$work/audio.raw"
    khz="$(echo "$(soxi -r "$wav") / 1000" | bc -l)"
    minutes="$(echo "$(soxi -D "$wav") / 60" | bc -l)"
    ours=() rapt=() ourPeak=0 raptPeak=0
    for ((i = 0; i < runs; ++i)); do
        /usr/bin/time -o "$work/time" -f "%U %S %M" "$analyse" "$wav" "$work/pitch.csv" "$work/notes.csv" > /dev/null
        read -r user system peak < "$work/time"
        ours+=("$(echo "$user + $system" | bc)") ourPeak="$peak"
        /usr/bin/time -o "$work/time" -f "%U %S %M" sptk pitch -a 0 -s "$khz" -p 256 -L 55 -H 880 "$work/audio.raw" > /dev/null
        read -r user system peak < "$work/time"
        rapt+=("$(echo "$user + $system" | bc)") raptPeak="$peak"
    done
    oursMedian="$(median "${ours[@]}")" raptMedian="$(median "${rapt[@]}")"
    printf '%s, %.1f min: harlune-analyse %s / %s s (min / median), %.2f s per minute, peak %d MB; RAPT %s / %s s, peak %d MB; ratio %.2f\n' \
        "$wav" "$minutes" "$(minimum "${ours[@]}")" "$oursMedian" "$(echo "$oursMedian / $minutes" | bc -l)" $((ourPeak / 1024)) \
        "$(minimum "${rapt[@]}")" "$raptMedian" $((raptPeak / 1024)) "$(echo "$oursMedian / $raptMedian" | bc -l)"
done
