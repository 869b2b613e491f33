#!/usr/bin/env bash
# Installs what is missing, checks the style of every source file, builds
# the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors), checks the design notes' list of process-wide state
# against the libraries built and runs every test: the headless ones directly, the
# window tests each on its own Xvfb display, with a window manager and
# without.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
# Each step says what it took: wall-clock time and the processor time of
# everything it started, so that a slow run shows where its time went.
phase() {
  local TIMEFORMAT="test.sh: $1: %0R s, processor %0U s user + %0S s system"
  shift
  time "$@"
}
phase packages "$top/scripts/deps.sh"
# The style first: a file that drifted from .clang-format fails the run.
phase style "$top/scripts/check-style.sh"
build="$top/build-test"
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths inside the checkout are hashed relative to it, so that a second
# clone (at another path) reuses what the first compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Test -DQV_SANITIZE=ON >/dev/null
phase "test build" cmake --build "$build"
# The design notes' list of process-wide state must name every writable datum
# the program libraries hold.
phase "process-wide state" "$top/scripts/check-globals.sh" "$build"

# --- Every source and header compiles on its own -------------------------
# The unity batches above hide a missing include; this compiles each source
# (as -DQV_UNITY=OFF would) and each header alone, syntax only, in parallel.
phase "includes" "$top/scripts/check-includes.sh" "$build"
# -------------------------------------------------------------------------

jobs=$(nproc)
# A window test spends much of its time waiting for the X server, the
# window manager and GTK's frame clock (two at a time on 2 cores kept the
# processors busy 63 % of the phase's time): twice as many run side by
# side as there are cores, as far as memory allows (one under the
# sanitizers takes up to about 750 MB: one for each free gigabyte, never
# fewer than the cores). None of them depends on the machine's speed.
window_jobs=$((jobs * 2))
free_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
if [ "${free_gb:-0}" -lt "$window_jobs" ]; then
  window_jobs=$((free_gb > jobs ? free_gb : jobs))
fi
phase "headless tests" ctest --test-dir "$build" -L headless -j "$jobs" --output-on-failure
# The window tests run under a window manager, as users run the programs:
# it frames and sizes the windows, and answers a resize later than a bare
# X server. CTest starts each window test program on an X display of its
# own (scripts/own-display.sh: Xvfb, and openbox unless QV_TEST_WM=none),
# so they run side by side without covering each other. The programs'
# windows and dialogs are tested once more without a manager, where a
# window gets the size it asks for at once (layout faults hide in either
# order of events); the canvas tests, which size their canvases
# themselves, are not run twice.
phase "window tests" ctest --test-dir "$build" -L gui -j "$window_jobs" --output-on-failure
QV_TEST_WM=none phase "window tests without a window manager" \
  ctest --test-dir "$build" -L gui -E '^test_canvas_gui' -j "$window_jobs" --output-on-failure

# ---- The window tests once more, against a Release build -----------------
# The optimiser and the allocator of a Release build show faults that the
# sanitizer build hides (a window made at a destroyed one's address, a
# reused address taken for the old element). Built in its own tree, and
# only what the window tests need (qv_window_tests: their programs, the
# plug-ins and the resources), no headless test program.
release="$top/build-rel"
cmake -S "$top" -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TESTS=ON -DQV_BENCH=OFF >/dev/null
phase "Release build" cmake --build "$release" --target qv_window_tests
phase "Release window tests" ctest --test-dir "$release" -L gui -j "$window_jobs" --output-on-failure

echo "test.sh: every step passed, in $SECONDS s"
