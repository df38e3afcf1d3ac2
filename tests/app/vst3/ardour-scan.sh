#!/usr/bin/env bash
# A real host's plug-in scanner on the bundle: it must load and index it, exit 0 and keep it in
# its cache. Runs with a private home, so no user's host settings are read or written.
#
#   ardour-scan.sh <scanner> <bundle (.vst3 folder)>
set -euo pipefail
scanner="$1"
bundle="$(realpath "$2")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
LD_LIBRARY_PATH="$(dirname "$scanner")${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "$scanner" -f "$bundle"

cache="$(find "$home/.cache" -name '*.v3i' -print -quit)"
if [[ -z "$cache" ]] || ! grep -q 'name="Harlune"' "$cache"; then
    echo "the scanner's cache does not hold Harlune" >&2
    exit 1
fi
echo "scanned and cached: $cache"
