#!/usr/bin/env bash
# The game under weston, a Wayland desktop whose portal has no screenshot backend: weston nested in
# a private Xvfb (x11 backend, pixman) with XWayland, and xdg-desktop-portal on the session bus.
# No question is shown to the player there, so the attempt must not wait for one: the game screen
# comes up over its plain background within 2 s of the click, standard error says why once, and
# a miss and Yes bring the ring back.
#   weston_session_e2e.sh <tobarin>
# Exit 77 (skipped) when weston, XWayland, Xvfb or the portal are not installed, or the session
# cannot be given the folders it needs.
set -euo pipefail
# shellcheck source=/dev/null  # tests/e2e/wayland/session_common.sh, checked on its own
source "$(dirname "$0")/session_common.sh"
game=$(realpath "$1")

for tool in weston Xwayland Xvfb xdotool setpriv dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done
[ -x /usr/libexec/xdg-desktop-portal ] || { echo "SKIP: no xdg-desktop-portal"; exit 77; }

# weston starts XWayland only where /tmp/.X11-unix is writable by everyone: as root the session
# gets a private one in a mount namespace of its own.
private_x11_sockets "$0" "$@"

work='' user='' as_user=()
session_folder weston

session_pid='' game_pid=''
cleanup() {
  # The test's own status is the script's, whatever the tidying meets.
  local status=$?
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "$session_pid" ]; then
    kill -- "-$session_pid" 2>/dev/null || true
    # The session's programs write into the folder until they are gone.
    for _ in $(seq 50); do kill -0 -- "-$session_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  wait 2>/dev/null || true
  rm -rf "$work" 2>/dev/null || true
  # The private /tmp/.X11-unix ends with the mount namespace, with this script.
  if [ -n "${sockets:-}" ]; then rm -rf "$sockets" || true; fi
  exit "$status"
}
trap cleanup EXIT

cp "$game" "$work/tobarin"
cat >"$work/session.sh" <<'EOF'
#!/usr/bin/env bash
set -u
cd "$WORK"
exec 3>xvfb.display
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >xvfb.log 2>&1 &
for _ in $(seq 100); do [ -s xvfb.display ] && break; sleep 0.1; done
DISPLAY=:$(cat xvfb.display) weston --backend=x11-backend.so --use-pixman --xwayland --width=1024 --height=768 \
  --socket=wayland-0 --idle-time=0 >weston.log 2>&1 &
echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" >session.env
wait
EOF
chmod +x "$work/session.sh"
mkdir -m 0700 "$work/run"
[ ${#as_user[@]} -eq 0 ] || chown "$user:" "$work/run"
setsid "${as_user[@]}" env -u DISPLAY WORK="$work" HOME="$work" XDG_RUNTIME_DIR="$work/run" \
  XDG_CURRENT_DESKTOP=weston XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0 \
  dbus-run-session -- "$work/session.sh" >"$work/session.log" 2>&1 &
session_pid=$!

say() { echo "weston e2e: $*"; }
fail() {
  say "FAILED: $*"
  for log in weston game; do
    [ -f "$work/$log.log" ] && { echo "--- $log.log"; tail -n 20 "$work/$log.log"; }
  done
  exit 1
}
xwayland_display() { sed -n 's/^.*xserver listening on display \(:[0-9]*\).*$/\1/p' "$work/weston.log" | head -1; }

wait_for 300 test -s "$work/session.env" || fail "the session did not start"
wait_for 300 test -S "$work/run/wayland-0" || fail "weston did not start"
wait_for 100 xwayland_display || fail "weston started no XWayland"
set -a
# shellcheck disable=SC1091
. "$work/session.env"
set +a
DISPLAY=$(xwayland_display)
export DISPLAY XDG_RUNTIME_DIR="$work/run" WAYLAND_DISPLAY=wayland-0 XDG_CURRENT_DESKTOP=weston HOME="$work"
run() { "${as_user[@]}" "$@"; }
# はい, the left button of the open question: weston gives the keyboard to no window that bypasses
# it, so the pointer answers.
answer_yes() {
  eval "$(run xdotool getwindowgeometry --shell "$(window_mapped Tobarin | head -1)")"
  run xdotool mousemove $((X + WIDTH * 27 / 100)) $((Y + HEIGHT * 3 / 4)) click 1
}

(cd "$work" && exec "${as_user[@]}" ./tobarin >"$work/game.log" 2>&1) &
game_pid=$!
wait_for 300 window_mapped MakeRGNTalkWindowTitle || fail "the game did not greet"
sleep 0.5

say "click on the ring: no question to wait for"
clicked=$(date +%s%N)
run xdotool mousemove 4 760 click 1
wait_for 100 window_mapped Form2 || fail "no game screen after the click ($(tail -n 3 "$work/game.log"))"
began=$(( ($(date +%s%N) - clicked) / 1000000 ))
say "the attempt began $began ms after the click"
[ "$began" -le 2000 ] || fail "the attempt began only $began ms after the click"
grep -q 'no picture of the screen' "$work/game.log" || fail "standard error did not say why"
grep 'no picture of the screen' "$work/game.log"

say "a miss, then Yes"
run xdotool mousemove 1000 700 click 1
wait_for 100 window_mapped Tobarin || fail "no question after the miss"
sleep 0.3
answer_yes
wait_for 100 window_mapped MakeRGNTalkWindowTitle || fail "no greeting after Yes"
window_mapped Form1 >/dev/null || fail "the ring went away"
say "passed"
