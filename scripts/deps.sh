#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# when any of them is missing. Safe to run again.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config ccache clang-format libwxgtk3.2-dev libpotrace-dev libexpat1-dev lld
      zlib1g-dev libgtest-dev xvfb xauth xfonts-base locales
      libdxflib-dev openbox x11-utils dbus-x11) # libdxflib-dev: test-only, an independent reader of our DXF output
# openbox and x11-utils (xprop, xdpyinfo): the window tests run under a window
# manager, as users run the programs (scripts/with-wm.sh).
# dbus-x11 (dbus-launch): GTK's file dialogs store their settings through
# the session bus; on a display without one (Xvfb, ssh -X) the toolkit
# starts one with dbus-launch, and prints a warning per setting without it.
if [ "${QV_FUZZ_DEPS:-0}" = 1 ]; then pkgs+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
sudo=""
if [ "$(id -u)" != 0 ]; then sudo="sudo"; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The import tests read numbers under a German locale (decimal comma).
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "warning: could not generate de_DE.UTF-8"
fi
