#!/usr/bin/env bash
# Rewrites every C and C++ file of the tree as .clang-format says
# (scripts/check-style.sh, run by scripts/test.sh, fails on any drift).
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/styleFiles.sh"
printf '%s\0' "${style_files[@]}" | xargs -0 -n 32 -P "$(nproc)" "$style_format" -i
