#!/usr/bin/env bash
# Builds the release configuration and starts Quorvex (or Vardelo) from the
# staged run directory, where it finds its plug-ins and resources beside
# itself, whatever folder it is started from.
# Usage: scripts/run.sh [vardelo] [project files...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# The programs open windows: without a display they would stop at once, after
# a build of several minutes. Say so before anything is built.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "$0: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "The programs need one; README.md (Set-up) says how to give this machine a virtual display." >&2
  exit 1
fi
"$top/scripts/deps.sh"
program=quorvex
if [ "${1:-}" = vardelo ] || [ "${1:-}" = quorvex ]; then program="$1"; shift; fi
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$top/build"
# The working directory stays the user's: project files named relative to it
# are found as given.
exec "$top/build/run/$program" "$@"
