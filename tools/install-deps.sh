#!/usr/bin/env bash
# Installs the Debian packages the game and its tests need, if any is missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libx11-dev libxfixes-dev libxext-dev libxtst-dev
  xvfb xauth x11-utils xdotool imagemagick openbox
  fonts-ipafont-gothic fonts-ipafont-mincho fonts-liberation fonts-noto-cjk x11-xserver-utils
  desktop-file-utils appstream groff-base dpkg-dev lintian
  clang libclang-rt-14-dev
  nlohmann-json3-dev
  libxdamage-dev libfontconfig-dev libx11-xcb-dev libxcb-shm0-dev
  # a wlroots compositor's screencopy in Wayland sessions (libwayland-client, wayland-scanner)
  libwayland-dev
  # composited desktops and a Wayland session, for the end-to-end tests
  xfwm4 picom xcompmgr dbus-x11 dbus-user-session
  sway swaybg xwayland grim pipewire wireplumber
  xdg-desktop-portal xdg-desktop-portal-wlr xdg-desktop-portal-gtk
  wayland-protocols
  # GNOME, KDE Plasma (KWin) and weston Wayland sessions, for their end-to-end tests
  gnome-shell xdg-desktop-portal-gnome libglib2.0-bin dconf-service kwin-wayland weston
  # the Windows program, cross-built and tested under Wine
  g++-mingw-w64-x86-64 wine wine64 fonts-wine googletest
  # its release files: the installer (wixl) and the tools that look into it (msitools)
  wixl msitools
  # CI's checks of the shell scripts and of the C++ format
  shellcheck clang-format
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
