#!/usr/bin/env bash
# Fails, naming each file, when a C or C++ file of the tree differs from
# .clang-format; scripts/format.sh rewrites them.
set -euo pipefail
source "$(cd "$(dirname "$0")" && pwd)/styleFiles.sh"
report=$(printf '%s\0' "${style_files[@]}" |
         xargs -0 -n 32 -P "$(nproc)" "$style_format" --dry-run --Werror 2>&1 >/dev/null || true)
drift=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ -n "$drift" ] || printf '%s\n' "$report" | grep -q .; then
  echo "style: these files differ from .clang-format ($("$style_format" --version)); run scripts/format.sh:" >&2
  if [ -n "$drift" ]; then printf '  %s\n' $drift >&2; else printf '%s\n' "$report" >&2; fi
  exit 1
fi
echo "style: ${#style_files[@]} files as .clang-format says"
