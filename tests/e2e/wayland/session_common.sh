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
