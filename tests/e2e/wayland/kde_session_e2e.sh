#!/usr/bin/env bash
# The game in a KDE Plasma Wayland session: KWin (kwin_wayland --virtual --xwayland), a native
# Wayland window of a known colour on a wallpaper window (KWin paints no desktop of its own), and
# the game's desktop entry naming org.kde.KWin.ScreenShot2 in X-KDE-DBUS-Restricted-Interfaces, as
# the installed one does. Checked with KWin's own screenshots (no pointer in them): the ring's
# corners show the desktop; the frozen picture shows the Wayland window, no greeting and no
# pointer (KWin's capture leaves the pointer out and needs no pictures folder, which the fresh
# account here lacks); a hint balloon and the question box seen whole above the game screen and
# the watermelon (placed under the box through a fixed random seed); a hit.
#   kde_session_e2e.sh <tobarin> <wl_helper> <desktop_shot> <fixed_seed.so> <the game's .desktop>
# Exit 77 (skipped) when KWin or XWayland are not installed, or the session cannot be given the
# folders it needs.
set -euo pipefail
# shellcheck source=/dev/null  # tests/e2e/wayland/session_common.sh, checked on its own
source "$(dirname "$0")/session_common.sh"
game=$(realpath "$1")
helper=$(realpath "$2")
shooter=$(realpath "$3")
seed_lib=$(realpath "$4")
entry=$(realpath "$5")

for tool in kwin_wayland Xwayland xdotool setpriv convert compare dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

# KWin starts XWayland only where /tmp/.X11-unix is writable by everyone: as root the session
# gets a private one in a mount namespace of its own (X clients reach the server through its
# abstract socket all the same).
private_x11_sockets "$0" "$@"

work='' user='' as_user=()
session_folder kde

session_pid='' game_pid='' colour_pid='' wallpaper_pid=''
cleanup() {
  # The test's own status is the script's, whatever the tidying meets.
  local status=$?
  for pid in $game_pid $colour_pid $wallpaper_pid; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$session_pid" ]; then
    kill -- "-$session_pid" 2>/dev/null || true
    # The session's programs write into the folder until they are gone.
    for _ in $(seq 50); do kill -0 -- "-$session_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  wait 2>/dev/null || true
  if [ -n "${TOBARIN_E2E_SHOTS:-}" ]; then
    mkdir -p "$TOBARIN_E2E_SHOTS"
    for png in "$work"/*.png; do [ -f "$png" ] && cp "$png" "$TOBARIN_E2E_SHOTS/kde_$(basename "$png")"; done
  fi
  rm -rf "$work" 2>/dev/null || true
  # The private /tmp/.X11-unix ends with the mount namespace, with this script.
  if [ -n "${sockets:-}" ]; then rm -rf "$sockets" || true; fi
  exit "$status"
}
trap cleanup EXIT

cp "$game" "$work/tobarin"
# Debian's kwin_wayland carries the file capability cap_sys_resource, which a container may not
# grant (exec fails with "Operation not permitted"); a copy carries none.
cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
mkdir -p "$work/data/applications"
# KWin serves its screenshots to programs whose desktop entry asks for them: the game's, the
# entry as installed (naming the program by its full path), and the test's own.
grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$entry" ||
  { echo "the game's desktop entry does not ask KWin for screenshots"; exit 1; }
sed "s|@TOBARIN_PROGRAM@|$work/tobarin|g" "$entry" >"$work/data/applications/$(basename "$entry")"
cat >"$work/data/applications/tobarin-e2e-shot.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=desktop_shot
Exec=$shooter
NoDisplay=true
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
EOF

cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
set -u
cd "$WORK"
"$WORK/kwin_wayland" --virtual --xwayland --width 1024 --height 768 --socket wayland-0 >kwin.log 2>&1 &
kwin=$!
for _ in $(seq 300); do
  display=$(ps --ppid "$kwin" -o args= | sed -n 's/^.*Xwayland \(:[0-9]*\).*$/\1/p' | head -1)
  [ -n "$display" ] && break
  sleep 0.1
done
echo "DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" >session.env
wait
EOF
chmod +x "$work/session.sh"
mkdir -m 0700 "$work/run"
[ ${#as_user[@]} -eq 0 ] || chown "$user:" "$work/run"
setsid "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY WORK="$work" HOME="$work" XDG_RUNTIME_DIR="$work/run" \
  XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true XDG_SESSION_TYPE=wayland \
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  dbus-run-session -- "$work/session.sh" \
  >"$work/session.log" 2>&1 &
session_pid=$!

say() { echo "kde e2e: $*"; }
fail() {
  say "FAILED: $*"
  for log in kwin game; do
    [ -f "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
  done
  exit 1
}

wait_for 300 test -s "$work/session.env" || fail "kwin_wayland did not start"
set -a
# shellcheck disable=SC1091
. "$work/session.env"
set +a
[ -n "$DISPLAY" ] || fail "kwin_wayland started no XWayland ($(tail -n 5 "$work/kwin.log"))"
export XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-0 XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
run() { "${as_user[@]}" "$@"; }
shot() { run "$shooter" kwin "$work/$1.png"; }
game_screen_gone() { ! window_mapped Form2; }
colour_seen() { shot idle && [ "$(box_of idle FF8000 | cut -d' ' -f3-)" = "300 200" ]; }
shows_colour() { shot "$1" && [ "$(pixel "$1" "$2" "$3")" = "$4" ]; }  # shot name, x, y, RRGGBB
hint_seen() {
  shot hint && eval "$(geometry_of MakeRGNTalkWindowTitle)" &&
    [ "$(differing frozen hint "${WIDTH}x${HEIGHT}+$X+$Y")" -gt 100 ]
}
box_seen() {
  shot question && eval "$(geometry_of Tobarin)" &&
    [ "$(pixel question "$((X + 2))" "$((Y + HEIGHT - 3))")" != "$desktop" ]
}
# The ring and the greeting painted: neither shows the desktop where it lies.
game_seen() {
  local desktop_here
  shot idle && desktop_here=$(pixel idle 900 700) &&
    [ "$(pixel idle 8 744)" != "$desktop_here" ] && [ "$(pixel idle "$gx" "$gy")" != "$desktop_here" ]
}
green() {  # the colour at a point of a shot is the watermelon's green
  local c r g b
  c=$(pixel "$1" "$2" "$3")
  r=$((16#${c:0:2})) g=$((16#${c:2:2})) b=$((16#${c:4:2}))
  [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 40)) ]
}

wait_for 300 shot ready || fail "KWin takes no screenshot ($(tail -n 3 "$work/kwin.log"))"
"${as_user[@]}" "$helper" window 1024 768 3070A0 >"$work/wallpaper.out" 2>"$work/wallpaper.log" &
wallpaper_pid=$!
wait_for 100 grep -q shown "$work/wallpaper.out" || fail "the wallpaper window did not show"
"${as_user[@]}" "$helper" window 300 200 FF8000 >"$work/colour.out" 2>"$work/colour.log" &
colour_pid=$!
wait_for 100 grep -q shown "$work/colour.out" || fail "the coloured Wayland window did not show"
(cd "$work" && exec "${as_user[@]}" env TOBARIN_E2E_SEED=10638 LD_PRELOAD="$seed_lib" \
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" "$work/tobarin" >"$work/game.log" 2>&1) &
game_pid=$!
wait_for 300 window_mapped MakeRGNTalkWindowTitle || fail "the game did not greet"
eval "$(geometry_of MakeRGNTalkWindowTitle)"
gx=$((X + WIDTH / 2)) gy=$((Y + HEIGHT / 2))
wait_for 100 colour_seen || fail "the Wayland window is not seen whole ($(box_of idle FF8000))"
wait_for 50 game_seen || fail "the ring or the greeting is not painted"
read -r wx wy _ _ <<<"$(box_of idle FF8000)"
cx=$((wx + 20)) cy=$((wy + 20))  # clear of the watermelon, which the seed puts mid-screen
desktop=3070A0
[ "$(pixel idle 16 752)" = "$desktop" ] || fail "the ring's hole does not show the desktop"
for p in "0 767" "31 736"; do
  # shellcheck disable=SC2086
  [ "$(pixel idle $p)" = "$desktop" ] || fail "ring corner ($p) is not the desktop"
done
[ "$(pixel idle 8 744)" != "$desktop" ] || fail "the ring is not on the bottom edge"

say "click on the ring: KWin's picture, without the pointer"
run xdotool mousemove 4 760 click 1
wait_for 100 window_mapped Form2 || fail "no game screen after the click ($(tail -n 3 "$work/game.log"))"
wait_for 50 shows_colour frozen "$cx" "$cy" FF8000 ||
  fail "the frozen picture lacks the Wayland window ($(cat "$work/game.log"))"
[ "$(pixel frozen "$gx" "$gy")" = "$desktop" ] || fail "the frozen picture shows the greeting ($(cat "$work/game.log"))"
[ "$(differing idle frozen 32x32+0+736)" = 0 ] || fail "the frozen picture holds a pointer"
if grep -q 'no picture of the screen' "$work/game.log"; then fail "the game had no picture"; fi

say "a hint balloon, then the question box above the watermelon"
run xdotool mousemove 900 100 click 3
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "no hint balloon"
wait_for 50 hint_seen || fail "the hint balloon is not seen"
green hint 514 386 || fail "the watermelon is not where the seed puts it"
run xdotool mousemove 514 386 click 1
wait_for 100 window_mapped Tobarin || fail "no question after the hit"
wait_for 50 box_seen || fail "the box is not on screen"
# The split watermelon lies at 457, 354 (112 x 64), under the middle of the box.
for p in "470 360" "514 386" "560 410" "$((X + WIDTH / 2)) $((Y + 8))"; do
  # shellcheck disable=SC2086
  if green question $p; then fail "the watermelon shows over the box at ($p)"; fi
done
run xdotool key Return
wait_for 100 game_screen_gone || fail "Yes did not end the attempt"
say "passed"
