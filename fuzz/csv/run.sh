#!/bin/sh
# Builds the CSV reader's fuzz target with clang and runs it for SECONDS
# (default 60) on a small hand-written seed corpus.
#   fuzz/csv/run.sh [SECONDS]
set -e
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${QV_FUZZ_BUILD:-$root/build-imp-fuzz}
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQV_FUZZ=ON -DQV_TESTS=OFF -DQV_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_csv
corpus="$build/fuzz/csv-corpus"
mkdir -p "$corpus"
# The first byte chooses format (value % 6), separator ((value / 6) % 5:
# tab , ; : blank) and custom dot (0x80); the second byte the scale.
printf '\014\000"X [um]";"Y [um]";"ON";"Power [%%]"\r\n;;;;;;\r\n0;0;1;75.000000;50000;50000000;2500000;450;300;500;2500;2500\r\n1000;0;0;;;;;;;;;\r\n2000;0;2;;;;;;;;;\r\n' >"$corpus/export"
printf '\015\001100;200;300;1;50\n400;500;600;0\n' >"$corpus/xyz-parameters"
printf '\020\0021,5;2,5\n3.5;4.5\n' >"$corpus/geometry"
printf '\010\0031.5,2.5\n-3,4e1\n' >"$corpus/comma"
printf '\033\000 1.5 2.5 0\n3 4 1\n' >"$corpus/blank"
printf '\203\000\357\273\2771\t2\t3\n' >"$corpus/cloud"
# Crash inputs land in the build folder, not in the working directory.
ASAN_OPTIONS=allocator_may_return_null=1 "$build/fuzz/fuzz_csv" -max_total_time="$seconds" -dict="$here/csv.dict" \
    -close_fd_mask=3 -max_len=16384 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$build/fuzz/csv-" "$corpus"
