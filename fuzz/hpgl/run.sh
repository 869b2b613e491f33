#!/bin/sh
# Builds the HPGL reader's fuzz target with clang and runs it for SECONDS
# (default 60) on a small hand-written seed corpus.
#   fuzz/hpgl/run.sh [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-imp-fuzz}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_hpgl
corpus="$build/fuzz/hpgl-corpus"
mkdir -p "$corpus"
# The first byte of an input holds the options (unit size, custom dot).
printf '\000IN;SP1;PU100,100;PD200,100,200,200;PU;' >"$corpus/polyline"
printf '\004PA10,10;CI50;CI50,10;EA100,50;PD;PU;SP2;PD;PA1,1;PU;' >"$corpus/shapes"
printf '\001PUPA100 100PD200 200PR5,5,-5,-5PU\nLBlabel\003IN;SP3;PD;PU;' >"$corpus/loose"
printf '\022\033%%1BIN;SP1;PD;PU;PA1e308,1e308;PR1e308,1;CI1,0.001;' >"$corpus/extremes"
# Standard output is closed: the reader reports unknown commands there.
# Crash inputs land in the build folder, not in the working directory.
ASAN_OPTIONS=allocator_may_return_null=1 "$build/fuzz/fuzz_hpgl" -max_total_time="$seconds" -dict="$here/hpgl.dict" \
    -close_fd_mask=3 -max_len=16384 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/hpgl-" "$corpus"
