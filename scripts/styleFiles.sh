# The C and C++ files the style covers (every one of the tree) and the
# formatter; sourced by scripts/format.sh and scripts/check-style.sh.
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$top"
# The formatter's output differs between its versions: the tree is kept in
# the one Debian 12 installs.
style_format="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format)}"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' style_files < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
else
  mapfile -d '' style_files < <(find . -path ./build -prune -o -path ./build-test -prune -o -path ./.git -prune -o \
                                     -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0)
fi
