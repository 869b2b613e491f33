#!/usr/bin/env bash
# Builds the release configuration and starts Quorvex (or Vardelo) from the
# staged run directory.  Usage: scripts/run.sh [vardelo] [project files...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
program=quorvex
if [ "${1:-}" = vardelo ] || [ "${1:-}" = quorvex ]; then program="$1"; shift; fi
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$top/build"
# Project files given relative to where the user stands stay valid after the cd.
args=()
for f in "$@"; do
  case "$f" in /*) args+=("$f") ;; *) args+=("$PWD/$f") ;; esac
done
cd "$top/build/run"
exec "./$program" "${args[@]}"
