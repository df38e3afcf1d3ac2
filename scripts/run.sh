#!/usr/bin/env bash
# Installs what is needed, builds the standalone program and starts it. Arguments are passed to
# the program (files to open).
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

"$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$top/build/release" --target Harlune
exec "$top/build/release/src/app/Harlune_artefacts/Release/Harlune" "$@"
