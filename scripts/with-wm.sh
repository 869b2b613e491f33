#!/usr/bin/env bash
# Runs a command on the X display of $DISPLAY with a window manager
# (openbox) managing it, as the programs run on a user's desktop: windows
# are then placed, framed and sized by the manager, which answers a resize
# later than a bare X server does. The manager is stopped afterwards; the
# command's exit status is the script's.
#
#   scripts/with-wm.sh COMMAND...     (on a display of its own, started by
#                                       scripts/own-display.sh)
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "$0: no X display (DISPLAY is not set)" >&2
  exit 2
fi
# A manager left over on the display would be replaced; none should be.
if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "$0: a window manager already runs on $DISPLAY" >&2
  exit 2
fi
# What it says is shown only when it fails to start.
said="$(mktemp)"
openbox --sm-disable >"$said" 2>&1 &
wm=$!
stop() {
  if kill -0 "$wm" 2>/dev/null; then
    kill "$wm" 2>/dev/null || true
    wait "$wm" 2>/dev/null || true
  fi
  rm -f "$said"
}
trap stop EXIT
# The manager has taken the display once it has published its check
# window on the root window. Polled (it answers no request), bounded only
# as a guard against a manager that hangs before it gets there.
for ((i = 0; i < 6000; ++i)); do
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "$0: openbox ended before taking the display $DISPLAY:" >&2
    grep -v 'valid menu file' "$said" >&2 || true
    exit 1
  fi
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    break
  fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "$0: openbox did not take the display" >&2
  exit 1
fi
status=0
# Tests that know a fault only a window manager shows read this.
export QV_WINDOW_MANAGER=openbox
"$@" || status=$?
exit "$status"
