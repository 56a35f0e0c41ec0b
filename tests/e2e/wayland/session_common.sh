#!/usr/bin/env bash
# What the Wayland session scripts (and the bench's session) do alike before a desktop starts.
# Sourced, not run.

# private_x11_sockets SCRIPT [ARGS...]: mutter and weston start XWayland only where /tmp/.X11-unix
# is writable by everyone. As root the script runs again in a mount namespace of its own with a
# private /tmp/.X11-unix (X clients reach the server through its abstract socket all the same);
# otherwise the shared one must be writable by everyone. Exits 77 (skipped) where neither holds.
private_x11_sockets() {
  if [ -z "${TOBARIN_E2E_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ]; then
    unshare --mount --propagation private true 2>/dev/null ||
      { echo "SKIP: no mount namespace for a private /tmp/.X11-unix (unshare refused)"; exit 77; }
    exec env TOBARIN_E2E_NAMESPACE=1 unshare --mount --propagation private "$@"
  fi
  if [ -n "${TOBARIN_E2E_NAMESPACE:-}" ]; then
    local sockets
    sockets=$(mktemp -d /tmp/tobarin-x11-unix.XXXXXX)
    chmod 1777 "$sockets"
    mount --bind "$sockets" /tmp/.X11-unix
  elif [ "$(stat -c %a /tmp/.X11-unix 2>/dev/null)" != 1777 ]; then
    echo "SKIP: /tmp/.X11-unix is not writable by everyone, and only root could give the session its own"
    exit 77
  fi
}

# session_folder NAME: sets `work`, a new folder only the session's user can reach, and `as_user`,
# the words that run a command as that user. Run as root, the session belongs to a user made for
# the purpose (`user`, tobarin-e2e): sway refuses root, and GNOME warns about a privileged session.
# shellcheck disable=SC2034  # work, user and as_user are the sourcing script's
session_folder() {
  work=$(mktemp -d "/tmp/tobarin-$1.XXXXXX")
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    user=tobarin-e2e
    id -u "$user" >/dev/null 2>&1 || useradd --system --no-create-home --home-dir /nonexistent \
      --shell /usr/sbin/nologin "$user" || id -u "$user" >/dev/null
    chown "$user:" "$work"
    as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
  fi
  chmod 0700 "$work"
}

# wait_for TENTHS COMMAND [ARGS...]: runs the command every tenth of a second until it succeeds, for
# at most that many tenths; whether it did.
wait_for() {
  local n=$1
  shift
  for _ in $(seq "$n"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}

# start_sway_session: starts a headless sway session on "$work/sway.conf" as the session's user:
# its own runtime folder ("$work/run"), one bus for sway, pipewire and the portals, and writes
# "$work/session.env" (the display, sway's socket, the bus) once it runs. Sets `session_pid`, the
# session's process group. The session's programs log into "$work".
# shellcheck disable=SC2034  # session_pid is the sourcing script's
start_sway_session() {
  cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
set -u
cd "$WORK"
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
pipewire >pipewire.log 2>&1 &
wireplumber >wireplumber.log 2>&1 &
# sway names its socket after the first free number; the session's name, which the bus and
# everything it starts already carry, points at it.
WAYLAND_DISPLAY= sway -c "$WORK/sway.conf" >sway.log 2>&1 &
for _ in $(seq 100); do ls "$XDG_RUNTIME_DIR"/sway-ipc.* >/dev/null 2>&1 && break; sleep 0.1; done
socket=$(ls "$XDG_RUNTIME_DIR" | grep -E '^wayland-[0-9]+$' | head -1)
ln -s "$socket" "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -1)
/usr/libexec/xdg-desktop-portal-wlr >portal-wlr.log 2>&1 &
/usr/libexec/xdg-desktop-portal-gtk >portal-gtk.log 2>&1 &
/usr/libexec/xdg-desktop-portal -r >portal.log 2>&1 &
# XWayland starts on the first X client; sway's children learn its display.
swaymsg exec 'env > env.txt' >/dev/null
echo "WAYLAND_DISPLAY=$WAYLAND_DISPLAY SWAYSOCK=$SWAYSOCK DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" >session.env
wait
SESSION
  chmod +x "$work/session.sh"
  # The bus and what it starts see the session's runtime folder, home and display from the start.
  mkdir -m 0700 "$work/run"
  [ ${#as_user[@]} -eq 0 ] || chown "$user:" "$work/run"
  setsid "${as_user[@]}" env WORK="$work" HOME="$work" XDG_RUNTIME_DIR="$work/run" XDG_CURRENT_DESKTOP=sway \
    XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-tobarin \
    dbus-run-session -- "$work/session.sh" >"$work/session.log" 2>&1 &
  session_pid=$!
}

# Looking at the session from its scripts; "$work/NAME.png" is a screenshot the script took, and
# `run` (the script's own) runs a command as the session's user.
# The colour at a point of a screenshot, as RRGGBB.
pixel() { convert "$work/$1.png" -format '%[hex:p{'"$2,$3"'}]' info: | cut -c1-6; }
window_mapped() { run xdotool search --onlyvisible --name "^$1\$"; }
geometry_of() { run xdotool getwindowgeometry --shell "$(window_mapped "$1" | head -1)"; }
# The colour's bounding box in a shot, as "x y width height".
box_of() {
  convert "$work/$1.png" -fill black +opaque "#$2" -trim -format '%X %Y %w %h' info: | tr -d '+'
}
# Pixels that differ between the same rectangle ("WxH+X+Y") of two shots.
differing() {
  convert "$work/$1.png" -crop "$3" +repage "$work/crop_a.png"
  convert "$work/$2.png" -crop "$3" +repage "$work/crop_b.png"
  compare -metric AE "$work/crop_a.png" "$work/crop_b.png" null: 2>&1 || true
}
