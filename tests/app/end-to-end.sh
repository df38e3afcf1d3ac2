#!/usr/bin/env bash
# The program end to end on a private X server, driven with xdotool as a user would, in a fresh
# home folder:
#   1. scripts/run.sh with a sung take: the window shows a tab, "Detecting Notes...", then notes;
#      without a sound card or sound server the settings panel names no open output device;
#   2. with JACK's dummy back-end running, Play moves the play head;
#   3. Audio Export writes a file as long as the take, not silent;
#   4. a note edited, saved with Save As, the program quit; a new start with the project shows
#      the notes with the edit;
#   5. a second start with another file adds a tab to the running program and ends at once;
#      quitting then asks about the changed document, saves it and ends;
#   6. under a window manager (openbox): a low take's first view shows its notes, every menu of
#      the bar opens with one click and the area it covered is painted again once it closes,
#      Quick Help (Q) draws its table, the open dialog takes a typed full path with one Return,
#      and the window comes back where it was, and maximised when it was left maximised.
# Every screenshot is kept in the folder given (PNG). Fails at the first step that goes wrong.
#
#   end-to-end.sh <Harlune program> <screenshot folder> [direct]
# With "direct" the first step starts the program itself instead of through scripts/run.sh (which
# builds build/release): for a release build kept elsewhere.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
mkdir -p "$2"
shots="$(cd "$2" && pwd)"
rm -rf "$shots"/*.png "$shots/logs"

work="$(mktemp -d /tmp/harlune-end-to-end-XXXXXX)"
export HOME="$work/home"
mkdir -p "$HOME" "$work/run" "$work/music"
chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
unset XDG_CONFIG_HOME
# A JACK server name of our own: a sound server the user runs is neither found nor disturbed.
export JACK_DEFAULT_SERVER="harlune-end-to-end-$$"
export JACK_NO_AUDIO_RESERVATION=1

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    sleep 0.5
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2> /dev/null || true
    done
    mkdir -p "$shots/logs"
    cp "$work"/*.log "$shots/logs/" 2> /dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}
step() { echo "== $*"; }

# A private X server on a free display, without a window manager.
exec 5< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -noreset -nolisten tcp 2> "$work/xvfb.log")
read -r -t 10 display <&5 || fail "Xvfb did not start"
pids+=("$(pgrep -n -f "Xvfb -displayfd")")
export DISPLAY=":$display"

# A take of sung notes (a bright vowel-like tone with vibrato), and a second, shorter take.
make_take() {   # file, seconds per note, notes (Hz)...
    local file="$1" length="$2" parts=()
    shift 2
    local i=0
    for f in "$@"; do
        sox -n -r 44100 -c 1 -b 16 "$work/part$i.wav" synth "$length" sawtooth "$f" vol 0.3 tremolo 5.5 15 \
            lowpass 2200 fade 0.05 "$length" 0.08 pad 0 0.25
        parts+=("$work/part$i.wav")
        i=$((i + 1))
    done
    sox "${parts[@]}" "$file"
    rm -f "${parts[@]}"
}
take="$work/music/take.wav"
other="$work/music/other take.wav"
make_take "$take" 1.6 220 247 262 294 330 294 262 247 220 196 220 247
make_take "$other" 0.8 330 294
# A long one, whose analysis takes long enough to be seen.
long="$work/music/long take.wav"
sox "$take" "$take" "$take" "$take" "$take" "$take" "$take" "$take" "$take" "$take" "$long"
take_seconds="$(soxi -D "$take")"

# Screenshots: a PNG to look at and the raw pixels for the checks below.
shot() {   # name
    ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$shots/$1.png"
    ffmpeg -loglevel error -y -i "$shots/$1.png" -f rawvideo -pix_fmt rgb24 "$work/$1.rgb"
}
# The pixel checks: python3 over the raw screenshots (1600 x 1000, RGB).
pixels() {   # command, arguments...
    python3 - "$work" "$@" << 'EOF'
import sys
work, command, args = sys.argv[1], sys.argv[2], sys.argv[3:]
W, H = 1600, 1000
def load(name):
    return open(f"{work}/{name}.rgb", "rb").read()
def blue(p, i):
    r, g, b = p[i], p[i + 1], p[i + 2]
    return b > 180 and r < 110 and g < 60
def coloured(p, i):
    r, g, b = p[i], p[i + 1], p[i + 2]
    return max(r, g, b) - min(r, g, b) > 120 and max(r, g, b) > 150
def box(args):
    x0, y0, x1, y1 = map(int, args)
    return x0, y0, x1, y1
if command == "notes":            # name x0 y0 x1 y1: the number of note-blue pixels
    p = load(args[0]); x0, y0, x1, y1 = box(args[1:])
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if blue(p, 3 * (y * W + x))))
elif command == "changed":        # a b x0 y0 x1 y1: the number of pixels that differ
    a, b = load(args[0]), load(args[1]); x0, y0, x1, y1 = box(args[2:])
    n = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = 3 * (y * W + x)
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > 40:
                n += 1
    print(n)
elif command == "first-note":     # name x0 y0 x1 y1: centre and top of the leftmost note blob
    p = load(args[0]); x0, y0, x1, y1 = box(args[1:])
    cols = [[y for y in range(y0, y1) if blue(p, 3 * (y * W + x))] for x in range(x0, x1)]
    start = next(i for i, c in enumerate(cols) if len(c) > 3)
    end = start
    while end < len(cols) and len(cols[end]) > 3:
        end += 1
    ys = [y for c in cols[start:end] for y in c]
    print(x0 + (start + end) // 2, (min(ys) + max(ys)) // 2)
elif command == "note-at":        # name x: the middle of the note pixels in that column (a note
                                  # drawn off its semitone turns from blue towards red)
    p = load(args[0]); x = int(args[1])
    ys = [y for y in range(H) if coloured(p, 3 * (y * W + x))]
    print((min(ys) + max(ys)) // 2 if ys else -1)
elif command == "light":          # name x0 y0 x1 y1: the number of light (text) pixels
    p = load(args[0]); x0, y0, x1, y1 = box(args[1:])
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if min(p[3 * (y * W + x):3 * (y * W + x) + 3]) > 190))
elif command == "new-light":      # a b x0 y0 x1 y1: pixels light in b that were not in a (new text)
    a, b = load(args[0]), load(args[1]); x0, y0, x1, y1 = box(args[2:])
    light = lambda p, i: min(p[i], p[i + 1], p[i + 2]) > 190
    print(sum(1 for y in range(y0, y1) for x in range(x0, x1) if light(b, 3 * (y * W + x)) and not light(a, 3 * (y * W + x))))
EOF
}

# The program's window and its place on the screen. The window is looked up by its title each
# time: the framework may replace its X window while it comes up.
find_window() {
    xdotool search --onlyvisible --name '^\*?Harlune$' 2> /dev/null | tail -n 1 || true
}
window_id() {
    local id=""
    for _ in $(seq 1 1200); do
        id="$(find_window)"
        [ -n "$id" ] && break
        sleep 0.05
    done
    echo "$id"
}
window_origin() {   # prints "x y" of the window's top-left corner, once it has settled
    local where="" last=""
    for _ in $(seq 1 50); do
        where="$(xdotool getwindowgeometry "$(find_window)" 2> /dev/null \
                     | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' || true)"
        [ -n "$where" ] && [ "$where" = "$last" ] && break
        last="$where"
        sleep 0.2
    done
    echo "$where"
}
locate_window() {   # sets ox and oy
    read -r ox oy <<< "$(window_origin)"
    [ -n "${oy:-}" ] || fail "the window's place could not be read"
}
# Keys go to the window under a click: the click gives it the keyboard focus.
focus_at() {   # window, x, y (window coordinates)
    locate_window
    xdotool mousemove $((ox + $2)) $((oy + $3)) click 1
    sleep 0.3
}
keys() { xdotool key --delay 80 "$@"; sleep 0.4; }
type_path() { xdotool type --delay 15 "$1"; sleep 0.3; }
wait_for_file() {   # file, seconds
    for _ in $(seq 1 $(($2 * 10))); do
        [ -s "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
wait_for_exit() {   # pid, seconds
    for _ in $(seq 1 $(($2 * 10))); do
        kill -0 "$1" 2> /dev/null || return 0
        sleep 0.1
    done
    return 1
}
# The track area in window coordinates: below the menu bar, the control bar and the time ruler,
# right of the note ruler, left of the side controls.
track_x0=40; track_y0=110; track_x1=950; track_y1=620

#---------------------------------------------------------------------------------------------
step "1. scripts/run.sh with a take: a tab, \"Detecting Notes...\", then notes"
cd "$work"
if [ "${3:-}" = direct ]; then
    "$program" "music/long take.wav" > "$work/run.log" 2>&1 &
else
    "$top/scripts/run.sh" "music/long take.wav" > "$work/run.log" 2>&1 &
fi
app=$!
pids+=("$app")
win="$(window_id)"
[ -n "$win" ] || fail "no window appeared (run.log: $(tail -n 5 "$work/run.log"))"
shot "1-detecting-notes"
locate_window
found=0
for _ in $(seq 1 100); do
    sleep 0.5
    shot "1-notes"
    n="$(pixels notes 1-notes $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
    if [ "$n" -gt 2000 ]; then found=1; break; fi
done
[ "$found" = 1 ] || fail "no notes appeared after the analysis"
early="$(pixels notes 1-detecting-notes $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
[ "$early" -lt "$n" ] || fail "the first screenshot already showed every note ($early of $n)"
echo "note pixels: $early while detecting, $n after"

# The settings panel (command + comma) over the editor.
focus_at "$win" 740 45
keys ctrl+comma
sleep 0.5
shot "1-settings-no-device"
keys Escape
kill "$app"; wait_for_exit "$app" 10 || fail "the program did not end on SIGTERM"

#---------------------------------------------------------------------------------------------
step "2. with JACK's dummy back-end, Play moves the play head"
jackd --no-realtime -d dummy -r 44100 -p 1024 > "$work/jackd.log" 2>&1 &
pids+=("$!")
sleep 1.5
"$program" "$take" > "$work/app2.log" 2>&1 &
app=$!
pids+=("$app")
win="$(window_id)"
[ -n "$win" ] || fail "no window with JACK"
locate_window
for _ in $(seq 1 100); do
    sleep 0.5
    shot "2-before-play"
    n="$(pixels notes 2-before-play $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
    [ "$n" -gt 2000 ] && break
done
focus_at "$win" 740 45
keys ctrl+comma
sleep 0.5
shot "2-settings-jack"
keys Escape
focus_at "$win" 740 45
keys space
sleep 1.5
shot "2-playing-a"
sleep 1.0
shot "2-playing-b"
keys space
moved="$(pixels changed 2-playing-a 2-playing-b $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
ruler="$(pixels changed 2-before-play 2-playing-a $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
echo "pixels changed: $ruler from start to 1.5 s, $moved from 1.5 s to 2.5 s"
[ "$moved" -gt 50 ] || fail "the play head did not move while playing"

#---------------------------------------------------------------------------------------------
step "3. Audio Export writes the take's length, not silent"
# The File menu (the second in the bar), its sixth item, "Audio Export". In the dialog the format
# box has the focus: Return opens it, Down and Return choose "Wav"; then the Export button (the
# dialog is centred on the editor), and Return in the framework's save dialog takes the proposed
# name.
focus_at "$win" 740 45
xdotool mousemove $((ox + 101)) $((oy + 12)) click 1
sleep 0.4
keys Down Down Down Down Down Down
shot "3-file-menu"
keys Return
sleep 0.5
keys Return
keys Down Return
shot "3-export-dialog"
xdotool mousemove $((ox + 600)) $((oy + 432)) click 1
sleep 0.8
shot "3-save-dialog"
keys Return
exported="$work/music/takeExport.wav"
wait_for_file "$exported" 30 || fail "no exported file"
sleep 2
shot "3-exported"
length="$(soxi -D "$exported")"
rms="$(sox "$exported" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')"
echo "exported $length s (the take: $take_seconds s), RMS $rms"
python3 -c "import sys; a, b, r = map(float, sys.argv[1:]); sys.exit(0 if abs(a - b) < 0.05 and r > 0.01 else 1)" \
    "$length" "$take_seconds" "$rms" || fail "the export is not the take's length or is silent"
kill "$app"; wait_for_exit "$app" 10 || fail "the program did not end"

#---------------------------------------------------------------------------------------------
step "4. a note edited, Save As, quit; the project shows the edit"
"$program" "$take" > "$work/app4.log" 2>&1 &
app=$!
pids+=("$app")
win="$(window_id)"
locate_window
for _ in $(seq 1 100); do
    sleep 0.5
    shot "4-before-edit"
    n="$(pixels notes 4-before-edit $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
    [ "$n" -gt 2000 ] && break
done
read -r nx ny < <(pixels first-note 4-before-edit $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))
echo "first note at $nx, $ny"
# Dragged up by 45 pixels: the note lands a semitone or so higher.
xdotool mousemove "$nx" "$ny" sleep 0.2 mousedown 1 sleep 0.2 mousemove "$nx" $((ny - 20)) sleep 0.2 \
    mousemove "$nx" $((ny - 45)) sleep 0.3 mouseup 1
sleep 1.0
shot "4-edited"
edited_y="$(pixels note-at 4-edited "$nx")"
echo "the note's middle moved from $ny to $edited_y"
[ "$edited_y" -ge 0 ] && [ $((ny - edited_y)) -gt 20 ] || fail "the note did not move up"
keys ctrl+shift+s
sleep 0.8
shot "4-save-as-dialog"
keys Return
project="$work/music/take.hrp"
wait_for_file "$project" 10 || fail "Save As wrote no project"
sleep 0.5
shot "4-saved"
keys ctrl+q
wait_for_exit "$app" 10 || fail "Quit did not end the program"

"$program" "$project" > "$work/app4b.log" 2>&1 &
app=$!
pids+=("$app")
win="$(window_id)"
locate_window
reopened_y=-1
for _ in $(seq 1 60); do
    sleep 0.5
    shot "4-reopened"
    reopened_y="$(pixels note-at 4-reopened "$nx")"
    [ "$reopened_y" -ge 0 ] && break
done
echo "reopened: the note's middle at $reopened_y"
[ "$reopened_y" -ge 0 ] && [ $((reopened_y - edited_y)) -le 4 ] && [ $((edited_y - reopened_y)) -le 4 ] \
    || fail "the project does not show the edited note"

#---------------------------------------------------------------------------------------------
step "5. a second start hands its file to the first and ends"
locate_window
shot "5-before"
set +e
timeout 20 "$program" "$other" > "$work/app5.log" 2>&1
second=$?
set -e
[ "$second" = 0 ] || fail "the second start ended with $second"
kill -0 "$app" || fail "the first program ended"
sleep 1.5
shot "5-second-tab"
strip="$(pixels changed 5-before 5-second-tab $((ox + 0)) $((oy + 24)) $((ox + 300)) $((oy + 48)))"
echo "tab strip pixels changed: $strip"
[ "$strip" -gt 200 ] || fail "no tab strip appeared for the second file"

# Quit asks about the new, changed document: Yes, and Return in the save dialog; then the
# program ends.
focus_at "$win" 740 70
keys ctrl+q
sleep 0.5
shot "5-quit-prompt"
keys Return
sleep 0.8
shot "5-quit-save-dialog"
keys Return
wait_for_file "$work/music/other take.hrp" 10 || fail "the prompt's Yes saved nothing"
wait_for_exit "$app" 10 || fail "the program did not end after the save prompt"

#---------------------------------------------------------------------------------------------
step "6. under openbox: notes in view, every menu at one click, Quick Help, a typed path, the window's place"
command -v openbox > /dev/null || fail "openbox is not installed (scripts/setup.sh installs it)"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=("$!")
sleep 1.5
# Under a window manager the client area (what the checks measure from) sits inside the
# manager's frame, and xdotool's report of a window's position counts the frame twice: the
# client area's corner is found by moving the pointer there.
locate_client() {   # sets ox and oy
    [ -n "$(window_id)" ] || fail "no window"
    local moved=0
    for _ in $(seq 1 50); do
        sleep 0.2
        # The window found may have been replaced meanwhile: look it up again.
        if xdotool mousemove --window "$(find_window)" 0 0 2> /dev/null; then moved=1; break; fi
    done
    [ "$moved" = 1 ] || fail "the window's place could not be found"
    sleep 0.1
    eval "$(xdotool getmouselocation --shell)"
    ox="$X"; oy="$Y"
}
away() { xdotool mousemove 1599 999; sleep 0.2; }
click_bar() { xdotool mousemove $((ox + 740)) $((oy + 45)) click 1; sleep 0.3; }

bass="$work/music/bass take.wav"
make_take "$bass" 1.6 82.4 92.5 98 110 123.5 110 98 92.5 82.4 73.4 82.4 98
"$program" "$bass" > "$work/app6.log" 2>&1 &
app=$!
pids+=("$app")
locate_client
n=0
for _ in $(seq 1 100); do
    sleep 0.5
    away
    shot "6-bass-take"
    n="$(pixels notes 6-bass-take $((ox + track_x0)) $((oy + track_y0)) $((ox + track_x1)) $((oy + track_y1)))"
    [ "$n" -gt 2000 ] && break
done
echo "note pixels of the low take's first view: $n"
[ "$n" -gt 2000 ] || fail "the first view of a low take shows no notes"

# Each menu of the bar, with one click: its items are drawn below its title, and once it closes
# the area shows again what it showed before.
click_bar
away
shot "6-menus-before"
for menu in Harlune:38 File:101 Edit:151 Mode:206 View:266 Help:321; do
    name="${menu%%:*}"; x="${menu##*:}"
    area="$((ox + x - 30)) $((oy + 26)) $((ox + x + 170)) $((oy + 140))"
    xdotool mousemove $((ox + x)) $((oy + 12)) click 1
    sleep 0.8
    shot "6-menu-$name"
    # shellcheck disable=SC2086
    open="$(pixels new-light 6-menus-before "6-menu-$name" $area)"
    keys Escape
    away
    sleep 0.4
    shot "6-menu-$name-closed"
    # shellcheck disable=SC2086
    left="$(pixels changed 6-menus-before "6-menu-$name-closed" $area)"
    echo "menu $name: $open new light pixels (its items) while open; $left changed after it closed"
    [ "$open" -gt 60 ] || fail "the $name menu did not open with one click"
    [ "$left" -lt 150 ] || fail "the area under the $name menu was not painted again"
done

# Quick Help: Q draws the table of shortcuts in the track area's top-left corner.
help_area="$((ox + track_x0)) $((oy + track_y0)) $((ox + track_x0 + 320)) $((oy + track_y0 + 360))"
click_bar
keys q
away
shot "6-quick-help"
keys q
away
shot "6-quick-help-off"
# shellcheck disable=SC2086
shown="$(pixels light 6-quick-help $help_area)"
# shellcheck disable=SC2086
hidden="$(pixels light 6-quick-help-off $help_area)"
echo "quick help: $shown light pixels shown, $hidden hidden"
[ $((shown - hidden)) -gt 400 ] || fail "Quick Help drew nothing"

# File > Open, a full path typed, one Return: the file opens in a second tab.
shot "6-one-tab"
click_bar
keys ctrl+o
sleep 0.6
shot "6-open-dialog"
type_path "$take"
keys Return
sleep 2
away
shot "6-typed-path-opened"
strip="$(pixels changed 6-one-tab 6-typed-path-opened $((ox + 0)) $((oy + 24)) $((ox + 300)) $((oy + 48)))"
echo "tab strip pixels changed after the typed path: $strip"
[ "$strip" -gt 200 ] || fail "the typed path did not open at once"
kill "$app"; wait_for_exit "$app" 10 || fail "the program did not end on SIGTERM"

# The window's place: where a start left it, the next start shows it, client area and all; left
# maximised, it comes back maximised.
placement() {   # sets place to "x y width height" of the client area, once it has settled
    local last=""
    for _ in $(seq 1 20); do
        locate_client
        eval "$(xdotool getwindowgeometry --shell "$(find_window)" 2> /dev/null)"
        place="$ox $oy $WIDTH $HEIGHT"
        [ "$place" = "$last" ] && return
        last="$place"
        sleep 0.3
    done
    fail "the window's place did not settle"
}
"$program" > "$work/app6b.log" 2>&1 &
app=$!
pids+=("$app")
placement
first="$place"
click_bar
keys ctrl+q
wait_for_exit "$app" 10 || fail "Quit did not end the program"
"$program" > "$work/app6c.log" 2>&1 &
app=$!
pids+=("$app")
placement
second="$place"
shot "6-second-start"
echo "client area at the first start: $first; at the second: $second"
[ "$first" = "$second" ] || fail "the window did not come back where it was"
# A double click on the title bar maximises the window.
xdotool mousemove $((ox + 300)) $((oy - 8)) click --repeat 2 --delay 80 1
sleep 1
placement
click_bar
keys ctrl+q
wait_for_exit "$app" 10 || fail "Quit did not end the maximised program"
"$program" > "$work/app6d.log" 2>&1 &
app=$!
pids+=("$app")
sleep 1
placement
shot "6-maximised-again"
echo "client area after a maximised quit: $place"
read -r _ _ width height <<< "$place"
[ "$width" -ge 1590 ] && [ "$height" -ge 900 ] || fail "the window did not come back maximised"
click_bar
keys ctrl+q
wait_for_exit "$app" 10 || fail "Quit did not end the program"

echo "end to end: all steps passed; screenshots in $shots"
