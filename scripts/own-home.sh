#!/usr/bin/env bash
# Runs a command in a home folder of its own: a new, empty folder becomes
# HOME, and the configuration, data, cache, state and runtime folders
# (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME,
# XDG_RUNTIME_DIR) lie inside it. CTest starts every test this way (the
# window tests through scripts/own-display.sh), so that no test reads what
# the user keeps there (the programs' default configuration, the toolkit's
# recently used files and bookmarks, a window manager's settings) nor
# writes into it, and no test sees what another one left. The folder is
# removed afterwards.
#
#   scripts/own-home.sh COMMAND...
#
# QV_TEST_USER_HOME keeps the HOME the command was started with, so that a
# test can tell that it does not run there. The command's exit status is
# the script's.
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi
home="$(mktemp -d "${TMPDIR:-/tmp}/qv-home.XXXXXX")"
stop() {
  rm -rf "$home"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
# Set once, by the outermost run: a test started again through this
# script (own-display.sh does so) keeps naming the user's.
export QV_TEST_USER_HOME="${QV_TEST_USER_HOME-${HOME:-}}"
export QV_TEST_OWN_HOME="$home"
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_STATE_HOME="$home/.local/state"
export XDG_CACHE_HOME="$home/.cache"
# GLib and the session bus expect the runtime folder to exist and to be
# the user's alone.
export XDG_RUNTIME_DIR="$home/.runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
status=0
"$@" || status=$?
exit "$status"
