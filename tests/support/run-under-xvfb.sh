#!/usr/bin/env bash
# Runs a test program under a private Xvfb server. The server picks a free display itself
# (-displayfd), so that runs started side by side never race for one; only clients that hold its
# cookie may connect. -noreset keeps the server's atoms alive when the last client disconnects.
set -euo pipefail

folder="$(mktemp -d "${TMPDIR:-/tmp}/harlune-xvfb.XXXXXX")"
server=""
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2> /dev/null || true
        wait "$server" 2> /dev/null || true
    fi
    rm -rf "$folder"
}
trap cleanup EXIT

# The server takes every cookie of its authority file; the clients look theirs up by display.
cookie="$(mcookie)"
: > "$folder/authority"
xauth -q -f "$folder/authority" add :0 . "$cookie"
mkfifo "$folder/display"
Xvfb -displayfd 3 -auth "$folder/authority" -screen 0 1600x1000x24 -noreset -nolisten tcp \
    3> "$folder/display" > "$folder/server.log" 2>&1 &
server=$!
read -r -t 60 display < "$folder/display" || { echo "Xvfb did not start:"; cat "$folder/server.log"; exit 1; }
xauth -q -f "$folder/authority" add ":$display" . "$cookie"

status=0
DISPLAY=":$display" XAUTHORITY="$folder/authority" "$@" || status=$?
exit "$status"
