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
#      the bar and the settings' audio engine box open with one click and the area they covered
#      is painted again once they close, Quick Help (Q) draws its table, the open dialog takes a typed full path with one Return,
#      and the window comes back where it was, and maximised when it was left maximised.
# Every screenshot is kept in the folder given (PNG). Fails at the first step that goes wrong.
# No step waits for a fixed time: each waits for what it needs to see (a window, the focus, a
# dialog or menu on the screen, a file, a process's end), polled with a bound in seconds.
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

# Every wait is for a condition, polled with a bound in seconds.
wait_until() {   # seconds, command...: true once the command succeeds, false after the bound
    local end=$((SECONDS + $1))
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}
ended() { ! kill -0 "$1" 2> /dev/null; }
wait_for_exit() { wait_until "$2" ended "$1"; }   # pid, seconds

pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2> /dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait_for_exit "$pid" 5 || kill -9 "$pid" 2> /dev/null || true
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

# A private X server on a free display, without a window manager. The process substitution's
# pid is the server's own.
exec 5< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -noreset -nolisten tcp 2> "$work/xvfb.log")
pids+=("$!")
read -r -t 10 display <&5 || fail "Xvfb did not start"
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
elif command in ("changed", "differs"):
    # a b x0 y0 x1 y1: the number of pixels that differ, "changed" by more than 40 in a channel
    # (drawn things), "differs" by more than 12 (a dialog's flat grey over the editor's)
    a, b = load(args[0]), load(args[1]); x0, y0, x1, y1 = box(args[2:])
    least = 40 if command == "changed" else 12
    n = 0
    for y in range(y0, y1):
        s, e = 3 * (y * W + x0), 3 * (y * W + x1)
        if a[s:e] == b[s:e]:
            continue
        for i in range(s, e, 3):
            if max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2])) > least:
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
# The id the check found is the one given: a second search could miss a window being replaced.
window_shown() { shown_window="$(find_window)"; [ -n "$shown_window" ]; }
window_id() {
    shown_window=""
    wait_until 60 window_shown || true
    echo "$shown_window"
}
window_origin() {   # prints "x y" of the window's top-left corner, once two readings agree
    local where="" last=""
    for _ in $(seq 1 50); do
        where="$(xdotool getwindowgeometry "$(find_window)" 2> /dev/null \
                     | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p' || true)"
        [ -n "$where" ] && [ "$where" = "$last" ] && break
        last="$where"
        sleep 0.1
    done
    echo "$where"
}
locate_window() {   # sets ox and oy
    read -r ox oy <<< "$(window_origin)"
    [ -n "${oy:-}" ] || fail "the window's place could not be read"
}
# A rectangle in window coordinates as the pixel checks take it (screen coordinates).
in_window() { echo $((ox + $1)) $((oy + $2)) $((ox + $3)) $((oy + $4)); }
# The middle of the window, which every dialog and panel of the program covers (they open
# centred on the editor).
centre_area() { in_window 380 272 620 372; }

# Waits on the screen: each takes a new screenshot under the given name until its check holds.
# Without a window manager the program may still move its window to its stored place after the
# first reading, so the checks that measure in window coordinates read the place again on every
# try; under a window manager (step 6) the place found once holds.
reread_place() {
    local where
    where="$(window_origin)"
    [ -z "$where" ] || read -r ox oy <<< "$where"
}
reread=reread_place

shows_notes() {   # name: the track area holds notes (sets n, their pixels)
    "$reread"
    shot "$1"
    # shellcheck disable=SC2046
    n="$(pixels notes "$1" $(in_window $track_x0 $track_y0 $track_x1 $track_y1))"
    [ "$n" -gt 2000 ]
}
shows_change() {   # before, name, check (changed, differs, new-light), least, x0 y0 x1 y1 (screen)
    shot "$2"
    [ "$(pixels "$3" "$1" "$2" "${@:5}")" -gt "$4" ]
}
shows_no_change() {   # before, name, most, x0 y0 x1 y1 (screen): the area is as it was
    shot "$2"
    [ "$(pixels changed "$1" "$2" "${@:4}")" -le "$3" ]
}
# A dialog or panel over the middle of the window, different from the screenshot before.
shows_dialog() {   # before, name
    "$reread"
    # shellcheck disable=SC2046
    shows_change "$1" "$2" differs 8000 $(centre_area)
}
shows_no_dialog() {   # before, name
    "$reread"
    # shellcheck disable=SC2046
    shows_no_change "$1" "$2" 300 $(centre_area)
}
dialog_over() {   # before, name, seconds, what
    wait_until "$3" shows_dialog "$1" "$2" || fail "$4"
}
# The middle of the window as it was in the screenshot before a dialog opened.
dialog_gone() {   # before, name, seconds, what
    wait_until "$3" shows_no_dialog "$1" "$2" || fail "$4"
}

# Keys go to the window that has the keyboard focus: a click in the window gives it the focus,
# which the window manager (or, without one, the framework) moves there after the click.
has_focus() {   # the focus is on one of the program's windows (it may have more than one)
    local focused
    focused="$(xdotool getwindowfocus 2> /dev/null)" || return 1
    xdotool search --onlyvisible --name '^\*?Harlune$' 2> /dev/null | grep -qx "$focused"
}
focus_at() {   # window, x, y (window coordinates)
    locate_window
    xdotool mousemove $((ox + $2)) $((oy + $3)) click 1
    wait_until 30 has_focus || fail "the window did not take the keyboard focus"
}
keys() { xdotool key --delay 80 "$@"; }
type_path() { xdotool type --delay 15 "$1"; }
file_written() { [ -s "$1" ]; }
wait_for_file() { wait_until "$2" file_written "$1"; }   # file, seconds
# The track area in window coordinates: below the menu bar, the control bar and the time ruler,
# right of the note ruler, left of the side controls.
track_x0=40; track_y0=110; track_x1=950; track_y1=620
# The pointer out of the way, so that nothing under it is drawn highlighted.
away() { xdotool mousemove 1599 999; }
# A menu of the bar: the area below its title, where its items are drawn.
menu_area() { in_window $(($1 - 30)) 26 $(($1 + 170)) 140; }   # x of the title
open_menu() {   # before, name, x of the title: one click opens the menu, and it stays open
    xdotool mousemove $((ox + $3)) $((oy + 12)) click 1
    # shellcheck disable=SC2046
    wait_until 30 shows_change "$1" "$2" new-light 60 $(menu_area "$3") \
        || fail "the menu at x $3 did not open with one click"
    # shellcheck disable=SC2046
    shows_change "$1" "$2" new-light 60 $(menu_area "$3") || fail "the menu at x $3 closed by itself"
}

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
wait_until 60 shows_notes "1-notes" || fail "no notes appeared after the analysis"
# shellcheck disable=SC2046
early="$(pixels notes 1-detecting-notes $(in_window $track_x0 $track_y0 $track_x1 $track_y1))"
[ "$early" -lt "$n" ] || fail "the first screenshot already showed every note ($early of $n)"
echo "note pixels: $early while detecting, $n after"

# The settings panel (command + comma) over the editor.
focus_at "$win" 740 45
keys ctrl+comma
dialog_over 1-notes "1-settings-no-device" 30 "the settings panel did not open"
keys Escape
kill "$app"; wait_for_exit "$app" 30 || fail "the program did not end on SIGTERM"

#---------------------------------------------------------------------------------------------
step "2. with JACK's dummy back-end, Play moves the play head"
jackd --no-realtime -d dummy -r 44100 -p 1024 > "$work/jackd.log" 2>&1 &
pids+=("$!")
jack_wait --wait --timeout 20 > /dev/null 2>&1 || fail "the JACK server did not start"
"$program" "$take" > "$work/app2.log" 2>&1 &
app=$!
pids+=("$app")
win="$(window_id)"
[ -n "$win" ] || fail "no window with JACK"
locate_window
wait_until 60 shows_notes "2-before-play" || fail "no notes appeared with JACK"
focus_at "$win" 740 45
keys ctrl+comma
dialog_over 2-before-play "2-settings-jack" 30 "the settings panel did not open"
keys Escape
dialog_gone 2-before-play "2-settings-closed" 30 "the settings panel did not close"
focus_at "$win" 740 45
keys space
# Playing, the play head moves: the track area changes, and changes again.
track_area="$(in_window $track_x0 $track_y0 $track_x1 $track_y1)"
# shellcheck disable=SC2086
wait_until 20 shows_change 2-before-play "2-playing-a" changed 50 $track_area || fail "playing showed no play head"
# shellcheck disable=SC2086
wait_until 20 shows_change 2-playing-a "2-playing-b" changed 50 $track_area || fail "the play head did not move while playing"
keys space
# shellcheck disable=SC2086
echo "pixels changed while playing: $(pixels changed 2-before-play 2-playing-a $track_area)," \
    "then $(pixels changed 2-playing-a 2-playing-b $track_area)"

#---------------------------------------------------------------------------------------------
step "3. Audio Export writes the take's length, not silent"
# The File menu (the second in the bar), its sixth item, "Audio Export". In the dialog the format
# box has the focus: Return opens it, Down and Return choose "Wav"; then the Export button (the
# dialog is centred on the editor), and Return in the framework's save dialog takes the proposed
# name.
focus_at "$win" 740 45
away
shot "3-before-menu"
open_menu 3-before-menu "3-file-menu" 101
keys Down Down Down Down Down Down Return
dialog_over 3-file-menu "3-export-dialog" 30 "the export dialog did not open"
# shellcheck disable=SC2046
format_list="$(in_window 489 253 627 330)"
keys Return
# shellcheck disable=SC2086
wait_until 30 shows_change 3-export-dialog "3-format-list" differs 1500 $format_list \
    || fail "the format box's list did not open"
keys Down Return
# shellcheck disable=SC2086
wait_until 30 shows_no_change 3-export-dialog "3-format-chosen" 300 $format_list \
    || fail "the format box's list did not close"
xdotool mousemove $((ox + 600)) $((oy + 432)) click 1
dialog_over 3-format-chosen "3-save-dialog" 30 "the save dialog did not open"
keys Return
exported="$work/music/takeExport.wav"
# The writer gives the file its length when it is closed: until then soxi reads none, or less.
export_complete() {
    python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) - 0.05 else 1)" \
        "$(soxi -D "$exported" 2> /dev/null || echo 0)" "$take_seconds"
}
wait_until 60 export_complete || fail "no exported file as long as the take"
shot "3-exported"
length="$(soxi -D "$exported")"
rms="$(sox "$exported" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')"
echo "exported $length s (the take: $take_seconds s), RMS $rms"
python3 -c "import sys; a, b, r = map(float, sys.argv[1:]); sys.exit(0 if abs(a - b) < 0.05 and r > 0.01 else 1)" \
    "$length" "$take_seconds" "$rms" || fail "the export is not the take's length or is silent"
kill "$app"; wait_for_exit "$app" 30 || fail "the program did not end"

#---------------------------------------------------------------------------------------------
step "4. a note edited, Save As, quit; the project shows the edit"
"$program" "$take" > "$work/app4.log" 2>&1 &
app=$!
pids+=("$app")
win="$(window_id)"
[ -n "$win" ] || fail "no window for the take"
locate_window
wait_until 60 shows_notes "4-before-edit" || fail "no notes appeared"
# shellcheck disable=SC2046
read -r nx ny < <(pixels first-note 4-before-edit $(in_window $track_x0 $track_y0 $track_x1 $track_y1))
echo "first note at $nx, $ny"
# Dragged up by 45 pixels, at a hand's pace: the note lands a semitone or so higher.
xdotool mousemove "$nx" "$ny" sleep 0.2 mousedown 1 sleep 0.2 mousemove "$nx" $((ny - 20)) sleep 0.2 \
    mousemove "$nx" $((ny - 45)) sleep 0.3 mouseup 1
note_moved_up() {   # sets edited_y
    shot "4-edited"
    edited_y="$(pixels note-at 4-edited "$nx")"
    [ "$edited_y" -ge 0 ] && [ $((ny - edited_y)) -gt 20 ]
}
wait_until 30 note_moved_up || fail "the note did not move up (its middle at $edited_y, was $ny)"
echo "the note's middle moved from $ny to $edited_y"
keys ctrl+shift+s
dialog_over 4-edited "4-save-as-dialog" 30 "the Save As dialog did not open"
keys Return
project="$work/music/take.hrp"
wait_for_file "$project" 30 || fail "Save As wrote no project"
shot "4-saved"
keys ctrl+q
wait_for_exit "$app" 30 || fail "Quit did not end the program"

"$program" "$project" > "$work/app4b.log" 2>&1 &
app=$!
pids+=("$app")
win="$(window_id)"
[ -n "$win" ] || fail "no window for the project"
locate_window
note_shown_again() {   # sets reopened_y
    shot "4-reopened"
    reopened_y="$(pixels note-at 4-reopened "$nx")"
    [ "$reopened_y" -ge 0 ]
}
wait_until 30 note_shown_again || fail "the project shows no note"
echo "reopened: the note's middle at $reopened_y"
if [ $((reopened_y - edited_y)) -gt 4 ] || [ $((edited_y - reopened_y)) -gt 4 ]; then
    fail "the project does not show the edited note"
fi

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
# shellcheck disable=SC2046
wait_until 20 shows_change 5-before "5-second-tab" changed 200 $(in_window 0 24 300 48) \
    || fail "no tab strip appeared for the second file"
wait_until 60 shows_notes "5-second-tab-notes" || fail "the second file's notes did not appear"

# Quit asks about the new, changed document: Yes, and Return in the save dialog; then the
# program ends.
focus_at "$win" 740 70
keys ctrl+q
dialog_over 5-second-tab-notes "5-quit-prompt" 30 "Quit did not ask about the changed document"
keys Return
dialog_over 5-quit-prompt "5-quit-save-dialog" 30 "the prompt's Yes opened no save dialog"
keys Return
wait_for_file "$work/music/other take.hrp" 30 || fail "the prompt's Yes saved nothing"
wait_for_exit "$app" 30 || fail "the program did not end after the save prompt"

#---------------------------------------------------------------------------------------------
step "6. under openbox: notes in view, every menu at one click, Quick Help, a typed path, the window's place"
command -v openbox > /dev/null || fail "openbox is not installed (scripts/setup.sh installs it)"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=("$!")
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q 'window id'; }
wait_until 20 wm_running || fail "openbox did not start"
# Under a window manager the client area (what the checks measure from) sits inside the
# manager's frame, and xdotool's report of a window's position counts the frame twice: the
# client area's corner is found by moving the pointer there. The window found may have been
# replaced meanwhile: it is looked up again on every try.
reread=true
# Reading the pointer's place fails too (xdotool's BadWindow) while the window under it goes:
# then both are tried again.
pointer_to_client() {   # sets X and Y
    local place
    xdotool mousemove --sync --window "$(find_window)" 0 0 2> /dev/null || return 1
    place="$(xdotool getmouselocation --shell 2> /dev/null)" || return 1
    X=""; Y=""
    eval "$(printf '%s\n' "$place" | grep -E '^[XY]=[0-9]+$')"
    [ -n "$X" ] && [ -n "$Y" ]
}
locate_client() {   # sets ox and oy
    [ -n "$(window_id)" ] || fail "no window"
    wait_until 30 pointer_to_client || fail "the window's place could not be found"
    ox="$X"; oy="$Y"
}
click_bar() {   # the window's place is read again first: the manager may have moved it since
    locate_client
    xdotool mousemove $((ox + 740)) $((oy + 45)) click 1
    wait_until 30 has_focus || fail "the window did not take the keyboard focus"
}

bass="$work/music/bass take.wav"
make_take "$bass" 1.6 82.4 92.5 98 110 123.5 110 98 92.5 82.4 73.4 82.4 98
"$program" "$bass" > "$work/app6.log" 2>&1 &
app=$!
pids+=("$app")
locate_client
away
n=0
wait_until 60 shows_notes "6-bass-take" || fail "the first view of a low take shows no notes ($n note pixels)"
echo "note pixels of the low take's first view: $n"

# Each menu of the bar, with one click: its items are drawn below its title, and once it closes
# the area shows again what it showed before.
click_bar
away
shot "6-menus-before"
for menu in Harlune:38 File:101 Edit:151 Mode:206 View:266 Help:321; do
    name="${menu%%:*}"; x="${menu##*:}"
    open_menu 6-menus-before "6-menu-$name" "$x"
    # shellcheck disable=SC2046
    open="$(pixels new-light 6-menus-before "6-menu-$name" $(menu_area "$x"))"
    keys Escape
    away
    # shellcheck disable=SC2046
    wait_until 30 shows_no_change 6-menus-before "6-menu-$name-closed" 150 $(menu_area "$x") \
        || fail "the area under the $name menu was not painted again"
    # shellcheck disable=SC2046
    left="$(pixels changed 6-menus-before "6-menu-$name-closed" $(menu_area "$x"))"
    echo "menu $name: $open new light pixels (its items) while open; $left changed after it closed"
done

# A drop-down box with one click: the settings panel's audio engine box lists its engines below
# itself, and Escape closes the list and then the panel.
shot "6-before-settings"
keys ctrl+comma
dialog_over 6-before-settings "6-settings" 30 "the settings panel did not open"
engine_list="$(in_window 472 212 650 262)"
xdotool mousemove $((ox + 560)) $((oy + 200)) click 1
# shellcheck disable=SC2086
wait_until 30 shows_change 6-settings "6-settings-engine-list" differs 500 $engine_list \
    || fail "the audio engine box did not open its list with one click"
# shellcheck disable=SC2086
shows_change 6-settings "6-settings-engine-list" differs 500 $engine_list \
    || fail "the audio engine box's list closed by itself"
keys Escape
# shellcheck disable=SC2086
wait_until 30 shows_no_change 6-settings "6-settings-list-closed" 150 $engine_list \
    || fail "the area under the audio engine box's list was not painted again"
keys Escape
dialog_gone 6-before-settings "6-settings-closed" 30 "the settings panel did not close"

# Quick Help: Q draws the table of shortcuts in the track area's top-left corner, and Q again
# takes it away.
help_area="$(in_window $track_x0 $track_y0 $((track_x0 + 320)) $((track_y0 + 360)))"
click_bar
away
shot "6-quick-help-before"
# shellcheck disable=SC2086
hidden="$(pixels light 6-quick-help-before $help_area)"
light_above() {   # name, least: the help area holds more than least light pixels (sets shown)
    shot "$1"
    # shellcheck disable=SC2086
    shown="$(pixels light "$1" $help_area)"
    [ "$shown" -gt "$2" ]
}
keys q
wait_until 30 light_above "6-quick-help" $((hidden + 400)) || fail "Quick Help drew nothing"
echo "quick help: $shown light pixels shown, $hidden before"
keys q
# shellcheck disable=SC2086
wait_until 30 shows_no_change 6-quick-help-before "6-quick-help-off" 150 $help_area \
    || fail "Quick Help stayed on the screen"

# File > Open, a full path typed, one Return: the file opens in a second tab.
shot "6-one-tab"
keys ctrl+o
dialog_over 6-one-tab "6-open-dialog" 30 "the open dialog did not open"
type_path "$take"
keys Return
# shellcheck disable=SC2046
wait_until 20 shows_change 6-one-tab "6-typed-path-opened" changed 200 $(in_window 0 24 300 48) \
    || fail "the typed path did not open at once"
kill "$app"; wait_for_exit "$app" 30 || fail "the program did not end on SIGTERM"

# The window's place: where a start left it, the next start shows it, client area and all; left
# maximised, it comes back maximised.
read_placement() {   # sets place to "x y width height" of the client area
    locate_client
    local WIDTH="" HEIGHT=""
    eval "$(xdotool getwindowgeometry --shell "$(find_window)" 2> /dev/null)"
    place="$ox $oy $WIDTH $HEIGHT"
}
placement_settled() {   # the same place read twice in a row
    local last="${place:-}"
    read_placement
    [ "$place" = "$last" ]
}
placement_is() { read_placement; [ "$place" = "$1" ]; }
maximised() {
    read_placement
    read -r _ _ width height <<< "$place"
    [ "$width" -ge 1590 ] && [ "$height" -ge 900 ]
}
"$program" > "$work/app6b.log" 2>&1 &
app=$!
pids+=("$app")
place=""
wait_until 20 placement_settled || fail "the window's place did not settle"
first="$place"
click_bar
keys ctrl+q
wait_for_exit "$app" 30 || fail "Quit did not end the program"
"$program" > "$work/app6c.log" 2>&1 &
app=$!
pids+=("$app")
wait_until 20 placement_is "$first" || fail "the window did not come back where it was ($first; now $place)"
shot "6-second-start"
echo "client area at the first start and at the second: $place"
# A double click on the title bar maximises the window.
xdotool mousemove $((ox + 300)) $((oy - 8)) click --repeat 2 --delay 80 1
wait_until 20 maximised || fail "a double click on the title bar did not maximise the window ($place)"
click_bar
keys ctrl+q
wait_for_exit "$app" 30 || fail "Quit did not end the maximised program"
"$program" > "$work/app6d.log" 2>&1 &
app=$!
pids+=("$app")
wait_until 20 maximised || fail "the window did not come back maximised ($place)"
shot "6-maximised-again"
echo "client area after a maximised quit: $place"
click_bar
keys ctrl+q
wait_for_exit "$app" 30 || fail "Quit did not end the program"

echo "end to end: all steps passed; screenshots in $shots"
