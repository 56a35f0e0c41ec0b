#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time, starting from the
# corpus kept in the repository (tests/fuzz/corpus/TARGET); what a run finds goes to the build's
# own corpus folder, never into the repository.
#   tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
"$root/tools/install-deps.sh"

build="$root/build-fuzz"
targets=(profile_fuzz place_fuzz)
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTOBARIN_FUZZ=ON -DTOBARIN_DESKTOP=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# Every write syncs to disk; a memory-backed temporary folder keeps the runs fast.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  found="$build/corpus/$name"
  kept="$root/tests/fuzz/corpus/$name"
  mkdir -p "$found"
  "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$found" "$kept"
done
