#!/usr/bin/env bash
# Installs the Debian packages needed to build and test, only those missing, and any packages
# named as arguments.
set -euo pipefail
# Build: compiler, CMake, Ninja, Qt (libgl-dev for Qt's GL headers).
# Tests: a private X server (xvfb, xauth), window managers and tray hosts (openbox, trayer;
#   icewm with its own tray; xfwm4), libSM for a test session manager (libsm-dev), a Wayland
#   compositor with XWayland and Qt's Wayland platform (weston, xwayland, qt6-wayland),
#   xdotool and x11-utils to drive and inspect windows, a private D-Bus (dbus, dbus-bin),
#   procps for ps, the window fonts (fonts-wine for Tahoma, fonts-dejavu-core as fallback),
#   MinGW-w64 and pkg-config to cross-compile the Windows files and Wine to run them,
#   desktop-file-utils and appstream to validate the desktop entry and metainfo; the Debian
#   package made (dpkg-dev and file for its dependencies), checked (lintian) and installed on
#   a minimal Debian (debootstrap).
pkgs=(g++ cmake ninja-build qt6-base-dev libgl-dev
      xvfb xauth xdotool trayer openbox icewm xfwm4 libsm-dev weston xwayland qt6-wayland x11-utils dbus dbus-bin procps
      fonts-wine fonts-dejavu-core
      g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 pkg-config wine wine64
      desktop-file-utils appstream dpkg-dev file lintian debootstrap "$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
