#!/usr/bin/env bash
# The set-up in a Wayland session: a headless sway with XWayland and the desktop portal (pipewire,
# xdg-desktop-portal, -wlr for the screenshot, -gtk for Access) on one session bus, started as the
# Wayland end-to-end run starts it; inside it bench_harness --only wayland times the game's click
# to its painted game screen against the portal's Screenshot call alone (bench_portal_shot).
#   bench/wayland_setup.sh <bench build folder> <logs folder> [harness options...]
# Prints the harness's table; ends with 0 with a note instead when sway or the portals are missing.
set -euo pipefail
# shellcheck source=/dev/null  # tests/e2e/wayland/session_common.sh, checked on its own
source "$(dirname "$0")/../tests/e2e/wayland/session_common.sh"
build=$(realpath "$1")
logs=$2
shift 2
mkdir -p "$logs"
logs=$(realpath "$logs")

note() { printf '\nWayland session: n/a: %s\n' "$*"; exit 0; }
for tool in sway Xwayland pipewire wireplumber dbus-run-session setpriv; do
  command -v "$tool" >/dev/null || note "no $tool"
done
for libexec in xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk; do
  [ -x /usr/libexec/$libexec ] || note "no $libexec"
done
helper=$(find "$build/tests" -name wl_helper -type f -perm -u+x | head -1)
for f in "$build/tobarin" "$build/bench/bench_harness" "$build/bench/bench_portal_shot" "$helper"; do
  if [ -z "$f" ] || [ ! -x "$f" ]; then note "not built: ${f:-wl_helper}"; fi
done

work='' user='' as_user=()
session_folder bench-wayland
# The programs are copied where the session's user can run them.
mkdir "$work/bin"
cp "$build/tobarin" "$build/bench/bench_harness" "$build/bench/bench_portal_shot" "$helper" "$work/bin/"
mkdir "$work/logs"
[ ${#as_user[@]} -eq 0 ] || chown -R "$user:" "$work/bin" "$work/logs"

session_pid=
cleanup() {
  if [ -n "$session_pid" ]; then
    kill -- "-$session_pid" 2>/dev/null || true
    # The session's programs are gone before their folder is (the document portal keeps a mount in it).
    for _ in $(seq 50); do kill -0 -- "-$session_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  wait 2>/dev/null || true
  cp -r "$work/logs/." "$logs/" 2>/dev/null || true
  for log in sway portal portal-wlr session; do [ -f "$work/$log.log" ] && cp "$work/$log.log" "$logs/"; done
  # A program of the session that outlived the kill may still be letting go of its mount.
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && return 0; sleep 0.5; done
  echo "bench/wayland_setup.sh: $work could not be removed" >&2
}
trap cleanup EXIT

size=${TOBARIN_BENCH_WAYLAND_SIZE:-1920x1080}
width=${size%x*} height=${size#*x}
cat >"$work/sway.conf" <<CONF
xwayland enable
output HEADLESS-1 resolution ${width}x${height} position 0 0 bg #3070a0 solid_color
default_border none
focus_follows_mouse no
CONF

start_sway_session

wait_for 150 test -s "$work/session.env" || note "sway did not start (see $logs/sway.log)"
wait_for 150 grep -q '^DISPLAY=' "$work/env.txt" || note "sway gave no XWayland display"
set -a
# shellcheck disable=SC1091
. "$work/session.env"
set +a
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$work/env.txt")
export DISPLAY XDG_RUNTIME_DIR="$work/run" SCREEN_W="$width" SCREEN_H="$height"
echo
echo "In a Wayland session (headless sway ${width}x${height}, XWayland, xdg-desktop-portal-wlr):"
echo
"${as_user[@]}" env HOME="$work" "$work/bin/bench_harness" --floor /nonexistent --game "$work/bin/tobarin" \
  --only wayland --click-command "$work/bin/$(basename "$helper")" --portal-shot "$work/bin/bench_portal_shot" \
  --logs "$work/logs" "$@"
