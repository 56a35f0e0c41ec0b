#!/usr/bin/env bash
# The Windows leg of the tests: builds tobarin.exe and the Windows tests with mingw-w64, then runs
# them under Wine on a private X server, with a Wine prefix of its own in a temporary folder.
# One wineserver serves the whole run (each Wine process then starts in a tenth of a second); it,
# the X server and the prefix are gone afterwards.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${TOBARIN_WINDOWS_BUILD:-$root/build-windows}"
export TOBARIN_WINDOWS_BUILD="$build"

exe=$("$root/tools/build-windows.sh" | tail -n 1)
cmake --build "$build" -j"$(nproc)"
echo "Windows program: $exe"

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64)
work=$(mktemp -d "${TMPDIR:-/tmp}/tobarin-wine.XXXXXX")
export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The program must find its Japanese fonts whatever the system's language.
export LANG=C LC_ALL=C

xvfb_pid=""
openbox_pid=""
cleanup() {
  wineserver -k 2>/dev/null || true
  if [ -n "$openbox_pid" ]; then kill "$openbox_pid" 2>/dev/null || true; fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

mkdir -p "$WINEPREFIX"
wineserver -p
"$wine64" wineboot -i </dev/null >/dev/null 2>&1
# Wine's services start with the first process and inherit its output: a process whose output
# nobody waits on, so that ninja and ctest do not wait on them.
"$wine64" cmd /c exit </dev/null >/dev/null 2>&1
reg="Z:$root/tests/win32/prefix.reg"
"$wine64" reg import "${reg//\//\\}" </dev/null >/dev/null 2>&1
# Wine's desktop ends a few seconds after its last process, and starting it again costs
# seconds: a quiet process keeps it for the whole run.
"$wine64" cmd /c "ping -n 100000 127.0.0.1 >nul" </dev/null >/dev/null 2>&1 &

# Under load Wine now and then fails to start a process at all (the case ends in no time with no
# output); such a case gets one more run. A real fault fails both runs.
status=0
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 120 --repeat until-pass:2 \
  -LE win32-wm "$@" || status=$?

# Then the few tests of the label win32-wm under a window manager on the same display (openbox,
# which keeps a full-screen window in a layer above ordinary windows); they need it running.
openbox --sm-disable </dev/null >/dev/null 2>&1 &
openbox_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
for _ in $(seq 100); do
  wm_running && break
  sleep 0.1
done
if ! wm_running; then
  echo "openbox did not start: the window-manager tests cannot run" >&2
  exit 1
fi
ctest --test-dir "$build" --output-on-failure --timeout 120 --repeat until-pass:2 -L win32-wm "$@" || status=$?
# The game at the other screen scales, with no window manager, in a Wine prefix each (after this,
# the prefix above is gone with its wineserver).
kill "$openbox_pid" 2>/dev/null || true
wait "$openbox_pid" 2>/dev/null || true
openbox_pid=""
"$root/tools/test-windows-scales.sh" "$work" || status=$?
exit "$status"
