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
#                                    release tag, v*, else kit_reference below), in the same run
#   bench/run.sh --only kit          the kit's rows alone (builds bench_kit and the harness only)
#
# TOBARIN_BENCH_BUILD overrides the build folder, TOBARIN_BENCH_JOBS the build's -j (default 6),
# TOBARIN_BENCH_KIT_RUNS the kit's sessions (fresh process pairs, default 10; 0: no kit rows),
# TOBARIN_BENCH_CPUS a taskset list every measured program is pinned to (the kit: its first CPU
# alone). Nothing here is a test: a target that is missed shows as "no" in the table, and the
# script still ends with 0 unless the benchmarks cannot build.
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
# The kit's rows compare with the last release; until there is one, with the commit the bench's
# speed work started from, which the notes name as such.
kit_reference=426e128
against_why="named with --kit-against"
if [ -z "$against" ]; then
  against=$(git -C "$repo" describe --tags --abbrev=0 --match 'v[0-9]*' 2>/dev/null || true)
  against_why="the last release tag"
fi
if [ -z "$against" ]; then
  against=$kit_reference
  against_why="no release tag (v*) yet: bench/run.sh's kit_reference, the commit the speed work started from"
fi
pin=()
[ -z "${TOBARIN_BENCH_CPUS:-}" ] || pin=(taskset -c "$TOBARIN_BENCH_CPUS")
kit_only=0
[ "${harness_args[*]:-}" != "--only kit" ] || kit_only=1

"$repo/tools/install-deps.sh"

echo "== configuring a Release build in $build" >&2
if ! cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=ON \
    >"$build/configure.log" 2>&1; then
  echo "   the desktop build does not configure (see $build/configure.log); the game's figures will be n/a" >&2
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=OFF \
    >"$build/configure.log" 2>&1
fi

echo "== building the benchmarks" >&2
targets=(bench_kit bench_harness)
[ "$kit_only" = 1 ] || targets+=(bench_floor_window)
cmake --build "$build" -j"$jobs" --target "${targets[@]}" >"$build/build.log" 2>&1 || {
  tail -30 "$build/build.log" >&2
  exit 1
}
game=""
if [ "$kit_only" = 0 ]; then
  # The Wayland row's programs: the click tool of the Wayland end-to-end run and the portal's floor.
  cmake --build "$build" -j"$jobs" --target bench_portal_shot wl_helper >>"$build/build.log" 2>&1 ||
    echo "   bench_portal_shot or wl_helper does not build: the Wayland row will be n/a" >&2
  game="$build/tobarin"
  echo "== building the game" >&2
  if ! cmake --build "$build" -j"$jobs" --target tobarin >>"$build/build.log" 2>&1; then
    echo "   the game does not build (see $build/build.log); its figures will be n/a" >&2
    game=""
  fi
fi

out="$build/bench"
rm -rf "$out/logs"
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
mem=$(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
xvfb="Xvfb $(dpkg-query -W -f='${Version}' xvfb 2>/dev/null || echo '?')"
qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo "?")
echo "== machine: $(nproc --all) cores, $cpu, $mem memory; $xvfb; Qt $qt; $(uname -sr)"

# The kit's rows: this tree's bench_kit sources built twice, against this tree's kit and against the
# earlier commit's (exported into a folder of its own, kept between runs for the same commit), both
# configured alike in folders of their own: Release, the sim backend only, and every function
# aligned to 64 bytes, so that where the linker happens to place a function (which moves its loops
# across the processor's fetch blocks, and a benchmark by up to 10 %) is the same luck on both sides.
# The flags each commit's own build adds (the hardening of dpkg-buildflags) stay part of what is
# compared.
kit_build() {  # kit_build <source> <build folder> <log>: true when bench_kit is built
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release -DTOBARIN_BENCH=ON -DTOBARIN_DESKTOP=OFF \
    -DCMAKE_CXX_FLAGS=-falign-functions=64 >"$3" 2>&1 &&
    cmake --build "$2" -j"$jobs" --target bench_kit >>"$3" 2>&1 && [ -x "$2/bench/bench_kit" ]
}
kit_args=()
kit_sessions=${TOBARIN_BENCH_KIT_RUNS:-10}
if [ "$kit_sessions" -gt 0 ]; then
  this_kit="$build/kit-this/bench/bench_kit" base_kit="" label="" base_error=""
  echo "== building bench_kit for the kit's rows in $build/kit-this" >&2
  kit_build "$repo" "$build/kit-this" "$build/kit-this.log" || {
    tail -30 "$build/kit-this.log" >&2
    exit 1
  }
  if ! base_rev=$(git -C "$repo" rev-parse --verify --quiet "$against^{commit}"); then
    base_error="$against is not a commit"
  else
    base_src="$build/kit-base/src-${base_rev:0:12}" base_build="$build/kit-base/build-${base_rev:0:12}"
    label="$against (${base_rev:0:12}; $against_why)"
    echo "== building bench_kit against the kit of $against (${base_rev:0:12}) in $base_build" >&2
    if [ ! -f "$base_src/CMakeLists.txt" ]; then
      rm -rf "$base_src"
      mkdir -p "$base_src"
      git -C "$repo" archive "$base_rev" | tar -x -C "$base_src"
    fi
    # The benchmark program is this tree's on both sides: the same cases, loop and timing.
    mkdir -p "$base_src/bench/kit"
    for f in "$repo"/bench/kit_bench.cpp "$repo"/bench/kit/*.h; do
      to="$base_src/bench/${f#"$repo"/bench/}"
      cmp -s "$f" "$to" || cp "$f" "$to"
    done
    if kit_build "$base_src" "$base_build" "$build/kit-base.log"; then
      base_kit="$base_build/bench/bench_kit"
    else
      base_error="this tree's bench_kit does not build against the kit of $against (see $build/kit-base.log)"
    fi
  fi
  [ -z "$base_error" ] || echo "   $base_error: the kit's rows get no floor" >&2
  # One core for both sides: TOBARIN_BENCH_CPUS's first, else the first this script may run on.
  kit_cpu=${TOBARIN_BENCH_CPUS:-$(taskset -pc $$ | sed 's/.*: *//')}
  kit_cpu=${kit_cpu%%[-,]*}
  echo "== kit micro-benchmarks (bench_kit --compare), this tree and the earlier kit in turn on CPU $kit_cpu" >&2
  rm -f "$out/kit.json" "$out/kit.txt"
  if taskset -c "$kit_cpu" "$this_kit" --compare ${base_kit:+--against "$base_kit" --label "$label"} \
      --sessions "$kit_sessions" --out "$out/kit.json" >"$out/kit.txt" 2>&1; then
    kit_args=(--kit-result "$out/kit.json")
  else
    echo "   bench_kit --compare failed (see $out/kit.txt): the kit's rows are n/a" >&2
  fi
fi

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
