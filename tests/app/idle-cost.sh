#!/usr/bin/env bash
# What the program costs while nobody uses it: the share of one core that its threads take over
# ten seconds (from /proc/<pid>/task/*/schedstat, in nanoseconds of CPU time), with the mouse
# away from its window, on a private X server under a window manager (openbox), with JACK's dummy
# back-end as its sound device, in a fresh home folder:
#   1. with nothing open;
#   2. with an analysed take open;
#   3. (with "playing") while that take plays, with its play head in view.
# Prints the total and the busiest threads of each case. A measurement, not a test: the figures
# depend on the machine. With a limit (percent of a core) it fails when an idle case costs more.
#
#   idle-cost.sh <Harlune program> [limit] [playing]
set -euo pipefail
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
limit="${2:-}"
seconds=10

work="$(mktemp -d /tmp/harlune-idle-XXXXXX)"
export HOME="$work/home"
mkdir -p "$HOME" "$work/run"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
unset XDG_CONFIG_HOME
export JACK_DEFAULT_SERVER="harlune-idle-$$"
export JACK_NO_AUDIO_RESERVATION=1

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
    sleep 0.5
    for pid in "${pids[@]}"; do kill -9 "$pid" 2> /dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The process substitution's pid is the server's own (a search by name could find another's).
exec 5< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -noreset -nolisten tcp 2> "$work/xvfb.log")
pids+=("$!")
read -r -t 10 display <&5 || fail "Xvfb did not start"
export DISPLAY=":$display"
openbox > "$work/openbox.log" 2>&1 &
pids+=("$!")
jackd --no-realtime -d dummy -r 48000 -p 1024 > "$work/jackd.log" 2>&1 &
pids+=("$!")
jack_wait --wait --timeout 20 > /dev/null 2>&1 || fail "the JACK server did not start"

take="$work/take.wav"
parts=()
for f in 220 247 262 294 330 294 262 247; do
    sox -n -r 44100 -c 1 -b 16 "$work/part$f.wav" synth 1.6 sawtooth "$f" vol 0.3 tremolo 5.5 15 lowpass 2200 \
        fade 0.05 1.6 0.08 pad 0 0.25
    parts+=("$work/part$f.wav")
done
sox "${parts[@]}" "$take"

# The CPU time of every thread of a process, in nanoseconds, one line each: "tid name ns".
sample() {
    for task in /proc/"$1"/task/*; do
        echo "${task##*/} $(tr ' ' '_' < "$task/comm") $(cut -d' ' -f1 "$task/schedstat")"
    done 2> /dev/null
}
# Prints the share of one core over the interval, in total and for the busiest threads.
measure() {   # pid, what
    local before after
    before="$(sample "$1")"
    sleep "$seconds"
    after="$(sample "$1")"
    python3 - "$seconds" "$2" "$before" "$after" << 'EOF'
import sys
seconds, what, before, after = float(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
def parse(text):
    rows = {}
    for line in text.splitlines():
        tid, name, ns = line.split()
        rows[tid] = (name, int(ns))
    return rows
b, a = parse(before), parse(after)
used = sorted(((ns - b.get(tid, (name, 0))[1], tid, name) for tid, (name, ns) in a.items()), reverse=True)
total = sum(u for u, _, _ in used)
print(f"{what}: {100 * total / (seconds * 1e9):.2f} % of a core")
for u, tid, name in used[:5]:
    print(f"    {name} ({tid}): {100 * u / (seconds * 1e9):.2f} %")
print(f"TOTAL {100 * total / (seconds * 1e9):.3f}")
EOF
}

start() {   # files...
    "$program" "$@" > "$work/app.log" 2>&1 &
    app=$!
    pids+=("$app")
    for _ in $(seq 1 200); do
        xdotool search --onlyvisible --name '^\*?Harlune$' > /dev/null 2>&1 && break
        sleep 0.05
    done
}
away() { xdotool mousemove 1599 999; }

results=()
start
sleep 3
away
sleep 2
out="$(measure "$app" "nothing open")"
echo "$out" | grep -v '^TOTAL'
results+=("$(echo "$out" | sed -n 's/^TOTAL //p')")
kill "$app"; wait "$app" 2> /dev/null || true

start "$take"
# Notes appear within a few seconds of opening a take this short; the analysis is long done then.
sleep 12
away
sleep 2
out="$(measure "$app" "a take open")"
echo "$out" | grep -v '^TOTAL'
results+=("$(echo "$out" | sed -n 's/^TOTAL //p')")

if [ "${3:-}" = playing ]; then
    window="$(xdotool search --onlyvisible --name '^\*?Harlune$' | tail -n 1)"
    xdotool windowactivate --sync "$window" key BackSpace space
    away
    sleep 1
    measure "$app" "the take playing" | grep -v '^TOTAL'
    xdotool windowactivate --sync "$window" key space
fi
kill "$app"; wait "$app" 2> /dev/null || true

if [ -n "$limit" ]; then
    for r in "${results[@]}"; do
        python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= float(sys.argv[2]) else 1)" "$r" "$limit" \
            || fail "an idle case took $r % of a core (limit $limit %)"
    done
fi
