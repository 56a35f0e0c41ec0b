#!/usr/bin/env bash
# The game in a Wayland session, as a player of a wlroots desktop meets it: a headless sway with
# XWayland, a native Wayland window of a known colour, the desktop portal (pipewire,
# xdg-desktop-portal, -wlr for the screenshot, -gtk for Access) on one session bus. Checked with
# grim, sway's own screenshot: the ring's corners show the desktop behind them, a click on the ring
# freezes a screen that holds the Wayland window's colour where it is (sway's screencopy, or the
# portal where the game cannot reach the compositor), a miss and Yes bring the ring back.
#   wayland_session_e2e.sh <tobarin> <wl_helper>
# Exit 77 (skipped) when sway, XWayland or the portals are not installed.
set -euo pipefail
# shellcheck source=/dev/null  # tests/e2e/wayland/session_common.sh, checked on its own
source "$(dirname "$0")/session_common.sh"
game=$(realpath "$1")
helper=$(realpath "$2")

for tool in sway Xwayland grim pipewire wireplumber dbus-run-session xdotool setpriv convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
for libexec in xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk; do
  [ -x /usr/libexec/$libexec ] || { echo "SKIP: no $libexec"; exit 77; }
done

# shellcheck disable=SC2034  # user is set and read by session_common.sh's functions
work='' user='' as_user=()
session_folder wayland

session_pid='' game_pid='' colour_pid=''
cleanup() {
  # The test's own status is the script's, whatever the tidying meets.
  local status=$?
  for pid in $game_pid $colour_pid; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$session_pid" ]; then kill -- "-$session_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ -n "${TOBARIN_E2E_SHOTS:-}" ]; then
    mkdir -p "$TOBARIN_E2E_SHOTS"
    for png in "$work"/*.png; do [ -f "$png" ] && cp "$png" "$TOBARIN_E2E_SHOTS/wayland_$(basename "$png")"; done
  fi
  rm -rf "$work" 2>/dev/null || true
  exit "$status"
}
trap cleanup EXIT

cp "$game" "$work/tobarin"
cat >"$work/sway.conf" <<'EOF'
xwayland enable
output HEADLESS-1 resolution 1024x768 position 0 0 bg #3070a0 solid_color
default_border none
focus_follows_mouse no
for_window [app_id="tobarin-e2e-colour"] floating enable, resize set 300 200, move position 600 100
EOF

start_sway_session

say() { echo "wayland e2e: $*"; }
fail() {
  say "FAILED: $*"
  for log in sway portal portal-wlr portal-gtk game; do
    [ -f "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
  done
  exit 1
}

wait_for 150 test -s "$work/session.env" || fail "sway did not start"
wait_for 150 grep -q '^DISPLAY=' "$work/env.txt" || fail "sway gave no XWayland display"
set -a
# shellcheck source=/dev/null  # written by the session above
. "$work/session.env"
DISPLAY=$(sed -n 's/^DISPLAY=//p' "$work/env.txt")
export XDG_RUNTIME_DIR="$work/run"
export SCREEN_W=1024 SCREEN_H=768
set +a
run() { "${as_user[@]}" env HOME="$work" "$@"; }
shot() { run grim "$work/$1.png" && convert "$work/$1.png" -depth 8 "$work/$1.rgb"; }
# A click on the ring, then the game screen: false when it did not come.
start_attempt() {
  run "$helper" click 4 760
  wait_for 100 window_mapped Form2
}
# はい, the left button of the open question: the pointer answers it, as the compositor gives the
# keyboard to no window that bypasses it.
answer_yes() {
  local box geometry x y w h
  box=$(window_mapped Tobarin | head -1)
  geometry=$(run xdotool getwindowgeometry --shell "$box")
  x=$(sed -n 's/^X=//p' <<<"$geometry") y=$(sed -n 's/^Y=//p' <<<"$geometry")
  w=$(sed -n 's/^WIDTH=//p' <<<"$geometry") h=$(sed -n 's/^HEIGHT=//p' <<<"$geometry")
  run "$helper" click $((x + w * 27 / 100)) $((y + h * 3 / 4))
}

"${as_user[@]}" "$helper" window 300 200 FF8000 >"$work/colour.out" 2>"$work/colour.log" &
colour_pid=$!
wait_for 100 grep -q shown "$work/colour.out" || fail "the coloured Wayland window did not show"
cd "$work"
"${as_user[@]}" env HOME="$work" ./tobarin >"$work/game.log" 2>&1 &
game_pid=$!
wait_for 200 window_mapped Form1 || fail "the ring did not show"
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "the greeting did not show"
sleep 0.5

shot idle
[ "$(pixel idle 700 200)" = FF8000 ] || fail "grim does not see the Wayland window ($(pixel idle 700 200))"
# The ring's corners and its hole show the desktop, not a black box.
for p in "0 767" "31 736" "16 752"; do
  read -r x y <<<"$p"
  c=$(pixel idle "$x" "$y")
  [ "$c" = 3070A0 ] || fail "ring pixel ($p) is $c, not the desktop behind it"
done
[ "$(pixel idle 8 744)" != 3070A0 ] || fail "the ring itself does not show"

say "click on the ring"
start_attempt || fail "no game screen after the click ($(tail -n 3 "$work/game.log"))"
sleep 0.5
shot frozen
[ "$(pixel frozen 700 200)" = FF8000 ] || fail "the frozen screen lacks the Wayland window ($(pixel frozen 700 200))"
[ "$(pixel frozen 500 500)" = 3070A0 ] || fail "the frozen screen lacks the desktop ($(pixel frozen 500 500))"
[ "$(pixel frozen 100 724)" = 3070A0 ] || fail "the frozen screen still shows the greeting ($(pixel frozen 100 724))"

say "a miss, then Yes"
run "$helper" click 1000 740
wait_for 100 window_mapped Tobarin || fail "no question after the miss"
sleep 0.3
shot question
answer_yes
wait_for 100 bash -c "! DISPLAY=$DISPLAY xdotool search --onlyvisible --name '^Form2\$'" || fail "the game screen stayed"
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "no greeting after Yes"
shot again
[ "$(pixel again 16 752)" = 3070A0 ] || fail "the ring is not back"
[ "$(pixel again 8 744)" != 3070A0 ] || fail "the ring is not back"

say "a second attempt after the Wayland window closed: a picture of the screen as it is now"
kill "$colour_pid"
wait "$colour_pid" 2>/dev/null || true
colour_pid=''
sleep 0.3
start_attempt || fail "no second game screen ($(tail -n 3 "$work/game.log"))"
sleep 0.5
shot second
[ "$(pixel second 700 200)" = 3070A0 ] || fail "the second frozen screen shows the closed window"
[ "$(pixel second 100 724)" = 3070A0 ] || fail "the second frozen screen shows the greeting ($(pixel second 100 724))"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
"${as_user[@]}" "$helper" window 300 200 FF8000 >"$work/colour2.out" 2>"$work/colour.log" &
colour_pid=$!
wait_for 100 grep -q shown "$work/colour2.out" || fail "the coloured Wayland window did not show again"

say "the compositor out of the game's reach: the portal's picture freezes the screen"
"${as_user[@]}" env -u WAYLAND_DISPLAY HOME="$work" ./tobarin >"$work/game.log" 2>&1 &
game_pid=$!
wait_for 200 window_mapped MakeRGNTalkWindowTitle || fail "the game without a Wayland display did not greet"
start_attempt || fail "no game screen with the portal's picture ($(tail -n 3 "$work/game.log"))"
sleep 0.5
shot portal
[ "$(pixel portal 700 200)" = FF8000 ] || fail "the portal's picture lacks the Wayland window ($(pixel portal 700 200))"
[ "$(pixel portal 100 724)" = 3070A0 ] || fail "the portal's picture shows the greeting ($(pixel portal 100 724))"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true

say "neither the compositor nor a portal to reach: the plain background, standard error says why"
"${as_user[@]}" env -u WAYLAND_DISPLAY HOME="$work" DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent ./tobarin \
  >"$work/game.log" 2>&1 &
game_pid=$!
wait_for 200 window_mapped MakeRGNTalkWindowTitle || fail "the second game did not greet"
start_attempt || fail "no game screen without a picture of the screen"
window_mapped Tobarin && fail "a box opened instead of the attempt"
sleep 0.3
shot plain
[ "$(pixel plain 700 200)" = F0F0F0 ] || fail "the game screen is not its plain background ($(pixel plain 700 200))"
[ "$(pixel plain 100 724)" = F0F0F0 ] || fail "the greeting or the ring shows through ($(pixel plain 100 724))"
run "$helper" click 1000 740
wait_for 100 window_mapped Tobarin || fail "no question after the miss"
sleep 0.3
answer_yes
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "no greeting after Yes"
start_attempt || fail "no second attempt"
[ "$(grep -c 'no picture of the screen' "$work/game.log")" = 1 ] ||
  fail "standard error did not say why once: $(cat "$work/game.log")"
grep 'no picture of the screen' "$work/game.log"
say "passed"
