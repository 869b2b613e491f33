#!/bin/sh
# Builds the project file fuzz target with clang and runs it for SECONDS
# (default 60) on a corpus seeded with the golden project of the tests.
#   fuzz/project/run.sh [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-file-fuzz}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_project fuzz_project_seed
corpus="$build/fuzz/project-corpus"
mkdir -p "$corpus"
"$build/fuzz/fuzz_project_seed" "$corpus"
# Crash inputs land in the build folder, not in the working directory.
ASAN_OPTIONS=allocator_may_return_null=1 "$build/fuzz/fuzz_project" -max_total_time="$seconds" -close_fd_mask=2 \
    -max_len=16384 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/" "$corpus"
