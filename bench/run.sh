#!/usr/bin/env bash
# Builds the game and the benchmarks (Release, in build-bench/), runs the kit's micro-benchmarks
# and the harness on fresh Xvfb servers, and prints the table of figures, floors and ratios.
#
#   bench/run.sh                     everything, about seven minutes in all; the set-up and
#                                    the memory also on a 3840x2160 screen, and the set-up in a
#                                    Wayland session (bench/wayland_setup.sh)
#   bench/run.sh --only startup,tick any harness options after the script's name are passed on
#   bench/run.sh --dpi 192 --only setup,memory
#                                    a scaled desktop: Xft.dpi 192 in each Xvfb's resources before
#                                    the program starts, as xrdb -merge sets it (the game 2x)
#   bench/run.sh --kit-against REF   the kit's rows against a build of commit REF (default: the last
#                                    release tag, v*), built in a folder of its own in the same run
#
# TOBARIN_BENCH_BUILD overrides the build folder, TOBARIN_BENCH_JOBS the build's -j (default 6),
# TOBARIN_BENCH_KIT_RUNS the kit's rounds (default 9), TOBARIN_BENCH_CPUS a taskset
# list every measured program is pinned to. Nothing here is a test: a target that is missed
# shows as "no" in the table, and the script still ends with 0 unless the benchmarks cannot build.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TOBARIN_BENCH_BUILD:-$repo/build-bench}
jobs=${TOBARIN_BENCH_JOBS:-6}
mkdir -p "$build"

against=
harness_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --kit-against)
      [ $# -ge 2 ] || { echo "bench/run.sh: --kit-against needs a commit" >&2; exit 2; }
      against=$2
      shift 2
      ;;
    *)
      harness_args+=("$1")
      shift
      ;;
  esac
done
[ -n "$against" ] || against=$(git -C "$repo" describe --tags --abbrev=0 --match 'v[0-9]*' 2>/dev/null || true)
pin=()
[ -z "${TOBARIN_BENCH_CPUS:-}" ] || pin=(taskset -c "$TOBARIN_BENCH_CPUS")

"$repo/tools/install-deps.sh"

echo "== configuring a Release build in $build" >&2
desktop=ON
if ! cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=ON \
    >"$build/configure.log" 2>&1; then
  echo "   the desktop build does not configure (see $build/configure.log); the game's figures will be n/a" >&2
  desktop=OFF
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=OFF \
    >"$build/configure.log" 2>&1
fi

echo "== building the benchmarks" >&2
cmake --build "$build" -j"$jobs" --target bench_kit bench_harness bench_floor_window >"$build/build.log" 2>&1 || {
  tail -30 "$build/build.log" >&2
  exit 1
}
# The Wayland row's programs: the click tool of the Wayland end-to-end run and the portal's floor.
cmake --build "$build" -j"$jobs" --target bench_portal_shot wl_helper >>"$build/build.log" 2>&1 ||
  echo "   bench_portal_shot or wl_helper does not build: the Wayland row will be n/a" >&2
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

# The kit's floor: the same benchmarks built from an earlier commit, exported into a folder of
# its own beside this build (kept between runs for the same commit) and built there.
base_kit=
kit_args=()
if [ -z "$against" ]; then
  echo "   no release tag (v*) and no --kit-against: the kit's rows get no floor" >&2
elif ! base_rev=$(git -C "$repo" rev-parse --verify --quiet "$against^{commit}"); then
  echo "   $against is not a commit: the kit's rows get no floor" >&2
else
  base_src="$build/kit-base/src-${base_rev:0:12}" base_build="$build/kit-base/build-${base_rev:0:12}"
  echo "== building bench_kit of $against (${base_rev:0:12}) in $base_build" >&2
  if [ ! -f "$base_src/CMakeLists.txt" ]; then
    rm -rf "$base_src"
    mkdir -p "$base_src"
    git -C "$repo" archive "$base_rev" | tar -x -C "$base_src"
  fi
  # Configured as this build is, so that both are compiled alike.
  if cmake -S "$base_src" -B "$base_build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP="$desktop" \
      >"$build/kit-base.log" 2>&1 && cmake --build "$base_build" -j"$jobs" --target bench_kit >>"$build/kit-base.log" 2>&1 &&
      [ -x "$base_build/bench/bench_kit" ]; then
    base_kit="$base_build/bench/bench_kit"
    kit_args+=(--kit-base-name "$against (${base_rev:0:12})")
  else
    echo "   bench_kit of $against does not build (see $build/kit-base.log): the kit's rows get no floor" >&2
  fi
fi

run_kit() {  # run_kit <bench_kit> <benchmark> <json>
  ${pin[@]+"${pin[@]}"} "$1" --benchmark_filter="^$2\$" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.1 --benchmark_out="$3" \
    --benchmark_out_format=json >>"$out/kit.txt" 2>&1 || true
}
# The machine's speed changes by up to a factor of two from one second to the next while others
# build: each benchmark runs in the two builds right after each other, round after round, and each
# round swaps which build goes first, so that both meet the same states alike.
echo "== kit micro-benchmarks (bench_kit), this tree and the earlier build in turn" >&2
rm -f "$out"/kit-*.json "$out/kit.txt"
mapfile -t benchmarks < <("$out/bench_kit" --benchmark_list_tests 2>/dev/null)
for round in $(seq "${TOBARIN_BENCH_KIT_RUNS:-9}"); do
  n=0
  for benchmark in "${benchmarks[@]}"; do
    n=$((n + 1))
    now="$out/kit-$round-$n.json" before="$out/kit-base-$round-$n.json"
    if [ -z "$base_kit" ]; then
      run_kit "$out/bench_kit" "$benchmark" "$now"
    elif [ $((round % 2)) = 1 ]; then
      run_kit "$out/bench_kit" "$benchmark" "$now"
      run_kit "$base_kit" "$benchmark" "$before"
    else
      run_kit "$base_kit" "$benchmark" "$before"
      run_kit "$out/bench_kit" "$benchmark" "$now"
    fi
    kit_args+=(--kit-json "$now")
    [ -z "$base_kit" ] || kit_args+=(--kit-base-json "$before")
  done
done

echo "== the game against its floors (bench_harness)" >&2
${pin[@]+"${pin[@]}"} "$out/bench_harness" --floor "$out/bench_floor_window" ${game:+--game "$game"} "${kit_args[@]}" \
  --logs "$out/logs" ${harness_args[@]+"${harness_args[@]}"} | tee "$out/table.md"

# The set-up and the memory again on a 3840x2160 screen: the set-up must grow with the screen's area
# no faster than its floor does. Part of the full run (no options given), or asked for with
# TOBARIN_BENCH_4K=1.
if [ ${#harness_args[@]} -eq 0 ] || [ "${TOBARIN_BENCH_4K:-0}" = 1 ]; then
  echo "== the set-up and the memory on a 3840x2160 screen (bench_harness --screen 3840x2160)" >&2
  {
    echo
    echo "On a 3840x2160 screen:"
    echo
    ${pin[@]+"${pin[@]}"} "$out/bench_harness" --floor "$out/bench_floor_window" ${game:+--game "$game"} --only setup,memory \
      --screen 3840x2160 --logs "$out/logs-4k"
  } | tee -a "$out/table.md"
fi

# The set-up in a Wayland session (headless sway, XWayland, the portal): part of the full run, or
# asked for with TOBARIN_BENCH_WAYLAND=1.
if [ ${#harness_args[@]} -eq 0 ] || [ "${TOBARIN_BENCH_WAYLAND:-0}" = 1 ]; then
  echo "== the set-up in a Wayland session (bench/wayland_setup.sh)" >&2
  "$repo/bench/wayland_setup.sh" "$build" "$out/logs-wayland" | tee -a "$out/table.md"
fi
