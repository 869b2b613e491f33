#!/bin/sh
# Builds the SVG reader's fuzz target with clang and runs it for SECONDS
# (default 60) on a small hand-written seed corpus.
#   fuzz/svg/run.sh [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-imp-fuzz}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_svg
corpus="$build/fuzz/svg-corpus"
mkdir -p "$corpus"
# The first byte of an input holds the options (colours, groups, resolution).
printf '\003<svg><g id="a" transform="translate(1,2) rotate(30,5,5)"><path stroke="red" d="M0,0 L10,0 Q5,5 0,0 Z m1,1 c1,2 3,4 5,6 s1,1 2,2 t3,3 h1 v1 z"/></g></svg>' >"$corpus/paths"
printf '\007<svg><rect x="1" y="2" width="10" height="5" rx="20" style="fill: rgb(10%%,20,30)"/><circle r="5" fill="#0f0"/><ellipse rx="2" ry="3"/><polygon points="0,0 1.5.5 10-5"/><line x2="3" transform="matrix(1,0,0,1,2,3) scale(2)"/></svg>' >"$corpus/shapes"
printf '\000<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY ns "x">]><svg id="&ns;"><defs><path d="M0,0"/></defs><text>t</text><path d="M0,0 A1,1 0 0 1 2,2"/></svg>' >"$corpus/entities"
# Standard output is closed: the reader reports unknown tokens there.
# Crash inputs land in the build folder, not in the working directory.
ASAN_OPTIONS=allocator_may_return_null=1 "$build/fuzz/fuzz_svg" -max_total_time="$seconds" -dict="$here/svg.dict" \
    -close_fd_mask=3 -max_len=16384 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/svg-" "$corpus"
