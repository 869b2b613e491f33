#!/bin/sh
# Builds the DXF fuzz target with clang and runs it for SECONDS (default 60)
# on a corpus seeded from the test drawings.
#   fuzz/dxf/run.sh [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-dxf-fuzz}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_dxf
corpus="$build/fuzz/dxf-corpus"
mkdir -p "$corpus"
python3 "$here/make_seeds.py" "$corpus"
# Standard error is closed: the reader's diagnostics would only slow it down.
# Crash inputs land in the build folder, not in the working directory.
"$build/fuzz/fuzz_dxf" -max_total_time="$seconds" -dict="$here/dxf.dict" -close_fd_mask=2 \
    -max_len=65536 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/" "$corpus"
