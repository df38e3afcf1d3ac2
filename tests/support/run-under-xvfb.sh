#!/usr/bin/env bash
# Runs a test program under a private Xvfb server. -noreset keeps the server's atoms alive when
# the last client disconnects.
set -euo pipefail
exec xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24 -noreset -nolisten tcp" "$@"
