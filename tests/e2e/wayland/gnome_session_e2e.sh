#!/usr/bin/env bash
# The game in a GNOME Wayland session, as a new player meets it: a headless gnome-shell with
# XWayland, a native Wayland window of a known colour, and the desktop portal with its GNOME backend.
# Checked with gnome-shell's own screenshots (no pointer in them): the ring on the work area's
# bottom edge under the top bar, its corners showing the desktop; the first click's question
# "Allow Applications to Take Screenshots?" waited for and answered Allow (the attempt gets the
# picture, no greeting and no pointer in it, GNOME stores the answer); a hint balloon and the
# question box seen whole above the game screen and the watermelon (placed under the box through
# a fixed random seed); Deny, and a stored "no": the attempt over the plain background, one line
# on standard error with the way to undo the stored answer.
#   gnome_session_e2e.sh <tobarin> <wl_helper> <desktop_shot> <fixed_seed.so>
# Exit 77 (skipped) when GNOME Shell, XWayland or the portals are not installed, or the session
# cannot be given the folders it needs.
set -euo pipefail
# shellcheck source=/dev/null  # tests/e2e/wayland/session_common.sh, checked on its own
source "$(dirname "$0")/session_common.sh"
game=$(realpath "$1")
helper=$(realpath "$2")
shooter=$(realpath "$3")
seed_lib=$(realpath "$4")

for tool in gnome-shell Xwayland xdotool setpriv convert dbus-daemon dbus-run-session gdbus gsettings; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
for libexec in xdg-desktop-portal xdg-desktop-portal-gnome xdg-permission-store dconf-service; do
  [ -x /usr/libexec/$libexec ] || { echo "SKIP: no $libexec"; exit 77; }
done

private_x11_sockets "$0" "$@"

work='' user='' as_user=()
session_folder gnome

session_pid='' game_pid='' colour_pid=''
cleanup() {
  # The test's own status is the script's, whatever the tidying meets.
  local status=$?
  for pid in $game_pid $colour_pid; do kill "$pid" 2>/dev/null || true; done
  if [ -n "$session_pid" ]; then
    kill -- "-$session_pid" 2>/dev/null || true
    # The session's programs write into the folder until they are gone.
    for _ in $(seq 50); do kill -0 -- "-$session_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -f "$work/system.pid" ]; then kill "$(cat "$work/system.pid")" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  if [ -n "${TOBARIN_E2E_SHOTS:-}" ]; then
    mkdir -p "$TOBARIN_E2E_SHOTS"
    for png in "$work"/*.png; do [ -f "$png" ] && cp "$png" "$TOBARIN_E2E_SHOTS/gnome_$(basename "$png")"; done
  fi
  rm -rf "$work" 2>/dev/null || true
  # The private /tmp/.X11-unix ends with the mount namespace, with this script.
  if [ -n "${sockets:-}" ]; then rm -rf "$sockets" || true; fi
  exit "$status"
}
trap cleanup EXIT

cp "$game" "$work/tobarin"
# gnome-shell aborts without a system bus with a few services: a private, empty one serves.
cat >"$work/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/system_bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/> <allow own="*"/>
    <allow send_type="method_call"/> <allow send_type="signal"/>
    <allow send_type="method_return"/> <allow send_type="error"/>
    <allow receive_type="method_call"/> <allow receive_type="signal"/>
    <allow receive_type="method_return"/> <allow receive_type="error"/>
  </policy>
</busconfig>
EOF

cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
set -u
cd "$WORK"
dbus-daemon --config-file="$WORK/system.conf" --fork --print-pid >system.pid
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$WORK/system_bus"
# A plain desktop of a known colour, and no notification banners over it.
gsettings set org.gnome.desktop.background picture-uri ''
gsettings set org.gnome.desktop.background picture-uri-dark ''
gsettings set org.gnome.desktop.background picture-options none
gsettings set org.gnome.desktop.background primary-color '#3070a0'
gsettings set org.gnome.desktop.background color-shading-type solid
gsettings set org.gnome.desktop.notifications show-banners false
gnome-shell --headless --wayland --virtual-monitor 1024x768 >shell.log 2>&1 &
shell=$!
for _ in $(seq 300); do
  display=$(ps --ppid "$shell" -o args= | sed -n 's/^.*Xwayland \(:[0-9]*\).*$/\1/p' | head -1)
  [ -n "$display" ] && break
  sleep 0.1
done
auth=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
dbus-update-activation-environment DISPLAY="$display" XAUTHORITY="$auth"
echo "DISPLAY=$display XAUTHORITY=$auth DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" >session.env
wait
EOF
chmod +x "$work/session.sh"
mkdir -m 0700 "$work/run"
[ ${#as_user[@]} -eq 0 ] || chown "$user:" "$work/run"
setsid "${as_user[@]}" env -u DISPLAY -u WAYLAND_DISPLAY WORK="$work" HOME="$work" XDG_RUNTIME_DIR="$work/run" \
  XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 XDG_CONFIG_HOME="$work/config" \
  XDG_DATA_HOME="$work/data" dbus-run-session -- "$work/session.sh" >"$work/session.log" 2>&1 &
session_pid=$!

say() { echo "gnome e2e: $*"; }
fail() {
  say "FAILED: $*"
  for log in shell game; do
    [ -f "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
  done
  exit 1
}

wait_for 300 test -s "$work/session.env" || fail "gnome-shell did not start XWayland"
set -a
# shellcheck disable=SC1091
. "$work/session.env"
set +a
export XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-0 XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland
export HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
run() { "${as_user[@]}" "$@"; }
shot() { run "$shooter" gnome "$work/$1.png"; }
store() {  # store <method> <args...>: the portal's permission store
  run gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method "org.freedesktop.impl.portal.PermissionStore.$1" "${@:2}"
}
stored_answer() { store Lookup screenshot screenshot 2>/dev/null | sed -n "s/^({'': \['\([a-z]*\)'\]}.*$/\1/p"; }
forget_answer() {
  store DeletePermission screenshot screenshot '' >/dev/null 2>&1 || true
  [ -z "$(stored_answer)" ]
}
# Why GNOME's question did not come: what the store holds and what the game did.
no_question() {
  fail "no question from GNOME (stored: '$(stored_answer)'; game screen: $(window_mapped Form2 || echo none);" \
    "$(tail -n 2 "$work/game.log"))"
}
keys() { run "$shooter" gnome-keys "$@"; }
start_game() {
  (cd "$work" && exec "${as_user[@]}" env TOBARIN_E2E_SEED=10638 LD_PRELOAD="$seed_lib" \
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0" ./tobarin >"$work/game.log" 2>&1) &
  game_pid=$!
  wait_for 300 window_mapped MakeRGNTalkWindowTitle || fail "the game did not greet"
}
stop_game() { kill "$game_pid"; wait "$game_pid" 2>/dev/null || true; game_pid=''; }
dialog_shown() { [ "$(pixel "$1" "$cx" "$cy")" != FF8000 ]; }  # the modal dims the screen
question_shown() { shot asking && dialog_shown asking; }
game_screen_gone() { ! window_mapped Form2; }
# The coloured window whole on the desktop; a key leaves the Overview, where it is not.
colour_seen() {
  shot idle && [ "$(box_of idle FF8000 | cut -d' ' -f3-)" = "300 200" ] && return 0
  keys 0xff1b
  return 1
}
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
shows_plain_background() { shot "$1" && [ "$(pixel "$1" "$cx" "$cy")" = F0F0F0 ]; }

wait_for 300 shot ready || fail "gnome-shell takes no screenshot ($(tail -n 3 "$work/shell.log"))"
# gnome-shell starts in the Overview; a key leaves it.
keys 0xff1b || fail "mutter's remote desktop took no key"
"${as_user[@]}" "$helper" window 300 200 FF8000 >"$work/colour.out" 2>"$work/colour.log" &
colour_pid=$!
wait_for 100 grep -q shown "$work/colour.out" || fail "the coloured Wayland window did not show"
start_game
eval "$(geometry_of MakeRGNTalkWindowTitle)"
greeting="${WIDTH}x${HEIGHT}+$X+$Y" gx=$((X + WIDTH / 2)) gy=$((Y + HEIGHT / 2))
wait_for 100 colour_seen || fail "the Wayland window is not seen whole ($(box_of idle FF8000))"
wait_for 50 game_seen || fail "the ring or the greeting is not painted"
read -r wx wy _ _ <<<"$(box_of idle FF8000)"
cx=$((wx + 20)) cy=$((wy + 20))  # clear of the watermelon, which the seed puts mid-screen
desktop=$(pixel idle 900 700)
# The top bar makes the work area start lower; the ring's bottom is on the screen's bottom edge.
[ "$(pixel idle 16 752)" = "$desktop" ] || fail "the ring's hole does not show the desktop"
for p in "0 767" "31 736"; do
  # shellcheck disable=SC2086
  [ "$(pixel idle $p)" = "$desktop" ] || fail "ring corner ($p) is not the desktop"
done
[ "$(pixel idle 8 744)" != "$desktop" ] || fail "the ring is not on the bottom edge"

say "first use: the question is waited for, Allow starts the attempt with the picture"
wait_for 50 forget_answer || fail "the permission store keeps its answer"
run xdotool mousemove 4 760 click 1
wait_for 200 question_shown || no_question
sleep 3  # longer than a portal that asks nothing is given
window_mapped Form2 && fail "the game went on while GNOME asked"
window_mapped Tobarin && fail "a box of the game opened over GNOME's question"
shot asking
dialog_shown asking || fail "GNOME's question went away by itself"
keys 0xff53 0xff0d  # Right to Allow, Return
wait_for 200 window_mapped Form2 || fail "no game screen after Allow"
wait_for 50 shows_colour frozen "$cx" "$cy" FF8000 || fail "the frozen picture lacks the Wayland window"
[ "$(pixel frozen "$gx" "$gy")" = "$desktop" ] || fail "the frozen picture shows the greeting ($greeting)"
# The pointer rested on the ring when it was clicked: the ring looks as it did before.
[ "$(differing idle frozen 32x32+0+736)" = 0 ] || fail "the frozen picture holds a pointer"
[ "$(stored_answer)" = yes ] || fail "GNOME did not store Allow ($(store Lookup screenshot screenshot 2>&1))"

say "a hint balloon, then the question box above the watermelon"
run xdotool mousemove 900 100 click 3
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "no hint balloon"
wait_for 50 hint_seen || fail "the hint balloon is not seen"
run xdotool mousemove 1000 700 click 1
wait_for 100 window_mapped Tobarin || fail "no question after the miss"
wait_for 50 box_seen || fail "the box is not on screen"
qx=$X qy=$Y qw=$WIDTH
# The watermelon lies at 457, 354 (114 x 64), under the middle of the box: none of its green shows
# through the box.
for p in "470 360" "514 386" "560 410" "$((qx + qw / 2)) $((qy + 8))"; do
  # shellcheck disable=SC2086
  c=$(pixel question $p)
  r=$((16#${c:0:2})) g=$((16#${c:2:2})) b=$((16#${c:4:2}))
  [ "$g" -gt $((r + 40)) ] && [ "$g" -gt $((b + 40)) ] && fail "the watermelon shows over the box at ($p): $c"
done
run xdotool key Return
wait_for 100 game_screen_gone || fail "Yes did not end the attempt"

say "Allow remembered: the next click has its picture at once"
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "no greeting after Yes"
clicked=$(date +%s%N)
run xdotool mousemove 4 760 click 1
wait_for 100 window_mapped Form2 || fail "no game screen on the second click"
say "the attempt began $(( ($(date +%s%N) - clicked) / 1000000 )) ms after the click (no question to answer)"
wait_for 50 shows_colour again "$cx" "$cy" FF8000 || fail "the second attempt has no picture ($(cat "$work/game.log"))"
if grep -q 'no picture of the screen' "$work/game.log"; then fail "the game had no picture"; fi
stop_game

say "Deny: the attempt plays over the plain background; standard error tells how to undo it"
wait_for 50 forget_answer || fail "the permission store keeps its answer"
start_game
run xdotool mousemove 4 760 click 1
wait_for 200 question_shown || no_question
keys 0xff0d  # Deny has the focus
wait_for 200 window_mapped Form2 || fail "no game screen after Deny"
wait_for 50 shows_plain_background denied || fail "the game screen is not its plain background"
[ "$(stored_answer)" = no ] || fail "GNOME did not store Deny"
grep -q "DeletePermission screenshot screenshot" "$work/game.log" || fail "standard error does not tell how to undo it"
stop_game

say "a stored no: no question, the plain background at once"
start_game
clicked=$(date +%s%N)
run xdotool mousemove 4 760 click 1
wait_for 100 window_mapped Form2 || fail "no game screen with a stored no"
say "the attempt began $(( ($(date +%s%N) - clicked) / 1000000 )) ms after the click (no question to answer)"
wait_for 50 shows_plain_background stored_no || fail "the game screen is not its plain background"
[ "$(grep -c 'no picture of the screen' "$work/game.log")" = 1 ] || fail "standard error did not say why once"
grep 'no picture of the screen' "$work/game.log"
say "passed"
