#!/bin/sh
# Builds the raster fuzz target with clang and runs it for SECONDS (default
# 60) on seeds made from small pictures of every checked format.
#   fuzz/raster/run.sh [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-imp-fuzz}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_raster
corpus="$build/fuzz/raster-corpus"
mkdir -p "$corpus"
printf '\211PNG\r\n\032\n\000\000\000\rIHDR\000\000\000\004\000\000\000\003\010\002\000\000\000' >"$corpus/png"
printf '\377\330\377\340\000\004ab\377\300\000\013\010\000\003\000\004\003\001\021\000' >"$corpus/jpeg"
printf 'BM\000\000\000\000\000\000\000\000\000\000\000\000\050\000\000\000\004\000\000\000\375\377\377\377' >"$corpus/bmp"
printf 'GIF89a\004\000\003\000\200\000\000\000\000\000\377\377\377!\371\004\000\000\000\000\000,\000\000\000\000\004\000\003\000\000\002\002D\001\000;' >"$corpus/gif"
printf 'P6\n# x\n4 3\n255\n' >"$corpus/pnm"
printf '\012\005\001\010\000\000\000\000\003\000\002\000' >"$corpus/pcx"
ASAN_OPTIONS=allocator_may_return_null=1 "$build/fuzz/fuzz_raster" -max_total_time="$seconds" \
    -max_len=4096 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/raster-" "$corpus"
