#!/usr/bin/env bash
# Runs a command on an X display of its own: a new Xvfb server, with a
# window manager (scripts/with-wm.sh) unless QV_TEST_WM=none. CTest starts
# every window test program through this, so that programs run side by side
# never share a screen: a window of one program placed over another's would
# hide what the other reads back from the screen, and take its focus.
#
#   scripts/own-display.sh COMMAND...          # with openbox
#   QV_TEST_WM=none scripts/own-display.sh COMMAND...
#
# The command's exit status is the script's; the server is stopped
# afterwards, also when the command is killed (a CTest timeout).
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
here="$(cd "$(dirname "$0")" && pwd)"
screen="${QV_TEST_SCREEN:-1280x1024x24}"
command -v Xvfb >/dev/null || {
  echo "$0: Xvfb is not installed (scripts/deps.sh installs it)" >&2
  exit 2
}

# The server picks a free display number itself and writes it once it
# accepts connections: no race with servers started beside it.
numberFile="$(mktemp)"
said="$(mktemp)"
data="$(mktemp -d)"
server=""
stop() {
  if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -f "$numberFile" "$said"
  rm -rf "$data"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# -noreset: a server resets when its last client leaves, and a client
# that connects meanwhile is refused (the manager's check on the root
# window is such a client, the manager the next).
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$numberFile" >"$said" 2>&1 &
server=$!
# Bounded only as a guard against a server that hangs before it is ready.
for ((i = 0; i < 6000; ++i)); do
  if [ -s "$numberFile" ] && grep -q '^[0-9][0-9]*$' "$numberFile"; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "$0: Xvfb ended before it was ready:" >&2
    cat "$said" >&2
    exit 1
  fi
  sleep 0.01
done
if ! grep -q '^[0-9][0-9]*$' "$numberFile"; then
  echo "$0: Xvfb did not say its display" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$numberFile")"
unset WAYLAND_DISPLAY
# The toolkit's settings (its file dialogs') stay in the test's memory: no
# session bus is started for the display, and nothing reaches the user's.
export GSETTINGS_BACKEND=memory
# A file dialog that a test accepts adds the file to GTK's list of recently
# used files, kept in the user's data folder: the run has a folder of its own.
export XDG_DATA_HOME="$data"
status=0
if [ "${QV_TEST_WM:-openbox}" = none ]; then
  unset QV_WINDOW_MANAGER
  "$@" || status=$?
else
  "$here/with-wm.sh" "$@" || status=$?
fi
exit "$status"
