#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/tools/install-deps.sh"

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTOBARIN_FUZZ=ON -DTOBARIN_DESKTOP=OFF -DTOBARIN_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target profile_fuzz

corpus="$build/corpus/profile"
mkdir -p "$corpus"
# Every write syncs to disk; a memory-backed temporary folder keeps the runs fast.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
"$build/tests/fuzz/profile_fuzz" -max_total_time="$seconds" -print_final_stats=1 "$corpus"
