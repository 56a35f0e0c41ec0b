#!/usr/bin/env bash
# Builds the game and the benchmarks (Release, in build-bench/), runs the kit's micro-benchmarks
# and the harness on fresh Xvfb servers, and prints the table of figures, floors and ratios.
#
#   bench/run.sh                     everything, about four minutes after the build; the set-up and
#                                    the memory also on a 3840x2160 screen
#   bench/run.sh --only startup,tick any harness options after the script's name are passed on
#   TOBARIN_BENCH_RECORD=1 bench/run.sh   also records the kit's figures as bench/kit_baseline.txt
#
# TOBARIN_BENCH_BUILD overrides the build folder. Nothing here is a test: a target that is missed
# shows as "no" in the table, and the script still ends with 0 unless the benchmarks cannot build.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOBARIN_BENCH_BUILD:-$repo/build-bench}
jobs=$(nproc)
mkdir -p "$build"

"$repo/tools/install-deps.sh"

echo "== configuring a Release build in $build" >&2
if ! cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=ON \
    >"$build/configure.log" 2>&1; then
  echo "   the desktop build does not configure (see $build/configure.log); the game's figures will be n/a" >&2
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=OFF \
    >"$build/configure.log" 2>&1
fi

echo "== building the benchmarks" >&2
cmake --build "$build" -j"$jobs" --target bench_kit bench_harness bench_floor_window >"$build/build.log" 2>&1 || {
  tail -30 "$build/build.log" >&2
  exit 1
}
game="$build/tobarin"
echo "== building the game" >&2
if ! cmake --build "$build" -j"$jobs" --target tobarin >>"$build/build.log" 2>&1; then
  echo "   the game does not build (see $build/build.log); its figures will be n/a" >&2
  game=""
fi

out="$build/bench"
rm -rf "$out/logs"
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
mem=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
xvfb="Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null || echo '?')"
qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo "?")
echo "== machine: $(nproc) cores, $cpu, $mem memory; $xvfb; Qt $qt; $(uname -sr)"

echo "== kit micro-benchmarks (bench_kit)" >&2
"$out/bench_kit" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_min_time=0.2 \
  --benchmark_out="$out/kit.json" --benchmark_out_format=json >"$out/kit.txt" 2>&1 || true

# The harness compares the kit's figures with the recorded ones only on a machine with the same key;
# TOBARIN_BENCH_RECORD=1 has it record this run's as the new baseline.
record=()
[ "${TOBARIN_BENCH_RECORD:-0}" = 1 ] && record=(--kit-record "$repo/bench/kit_baseline.txt")

echo "== the game against its floors (bench_harness)" >&2
"$out/bench_harness" --floor "$out/bench_floor_window" ${game:+--game "$game"} --kit-json "$out/kit.json" \
  --kit-baseline "$repo/bench/kit_baseline.txt" ${record[@]+"${record[@]}"} --logs "$out/logs" "$@" | tee "$out/table.md"

# The set-up and the memory again on a 3840x2160 screen: the set-up must grow with the screen's area
# no faster than its floor does. Part of the full run (no options given), or asked for with
# TOBARIN_BENCH_4K=1.
if [ $# -eq 0 ] || [ "${TOBARIN_BENCH_4K:-0}" = 1 ]; then
  echo "== the set-up and the memory on a 3840x2160 screen (bench_harness --screen 3840x2160)" >&2
  {
    echo
    echo "On a 3840x2160 screen:"
    echo
    "$out/bench_harness" --floor "$out/bench_floor_window" ${game:+--game "$game"} --only setup,memory \
      --screen 3840x2160 --logs "$out/logs-4k"
  } | tee -a "$out/table.md"
fi
