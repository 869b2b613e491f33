#!/bin/sh
# Builds one fuzz target with clang and runs it for SECONDS (default 60).
#   fuzz/run.sh NAME [SECONDS [OPTION...]]
# NAME: a folder of fuzz/ (cli, config, csv, dxf, hpgl, project, raster,
# rwx, stl, svg, toolproject). Further libFuzzer options follow SECONDS,
# e.g. -fork=3 to run three processes side by side.
# The corpus starts from the folder's seeds: the files of NAME/seeds, what
# NAME/make_seeds.py writes, and what the program fuzz_NAME_seed writes.
# NAME/NAME.dict is the dictionary; NAME/options holds the target's own
# libFuzzer options (closed output streams, longest input).
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
name=${1:?usage: fuzz/run.sh NAME [SECONDS [OPTION...]]}
seconds=${2:-60}
shift
[ $# -gt 0 ] && shift
extra="$*"
dir="$here/$name"
[ -f "$dir/fuzz_$name.cpp" ] || { echo "fuzz/run.sh: no fuzz target '$name'" >&2; exit 2; }
build=${QV_FUZZ_BUILD:-$root/build-fuzz}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
targets="fuzz_$name"
[ -f "$dir/make_seed.cpp" ] && targets="$targets fuzz_${name}_seed"
cmake --build "$build" --target $targets -- ${QV_FUZZ_BUILD_JOBS:+-j$QV_FUZZ_BUILD_JOBS}
corpus="$build/fuzz/$name-corpus"
mkdir -p "$corpus"
[ -d "$dir/seeds" ] && cp "$dir"/seeds/* "$corpus/"
[ -f "$dir/make_seeds.py" ] && python3 "$dir/make_seeds.py" "$corpus"
[ -x "$build/fuzz/fuzz_${name}_seed" ] && "$build/fuzz/fuzz_${name}_seed" "$corpus"
set --
[ -f "$dir/$name.dict" ] && set -- "-dict=$dir/$name.dict"
# Crash inputs land in the build folder, not in the working directory.
# shellcheck disable=SC2046
ASAN_OPTIONS=allocator_may_return_null=1 "$build/fuzz/fuzz_$name" -max_total_time="$seconds" "$@" \
    $(cat "$dir/options" 2>/dev/null) -timeout=10 -rss_limit_mb=2048 $extra -artifact_prefix="$build/fuzz/$name-" "$corpus"
