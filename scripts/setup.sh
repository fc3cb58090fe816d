#!/usr/bin/env bash
# Installs the Debian packages that building and running need, only those missing; with --tests
# also those the tests need (--no-desktops: all but the desktops people use, about 1 GB); and any
# packages named as arguments. It removes nothing: a package that would take away one installed
# is left out, and named with what it would remove.
# Usage: scripts/setup.sh [--tests [--no-desktops]] [package...]
set -euo pipefail
# Build: compiler, CMake, Ninja, Qt (libgl-dev for Qt's GL headers), Qt's Russian texts
# (qt6-translations-l10n, built into the program), libcanberra's header for the alarm's sound.
# Run: the window fonts (fonts-wine for Tahoma, fonts-dejavu-core as fallback), Qt's Wayland
# platform for a Wayland desktop without XWayland, the alarm sound's theme and its way to the
# sound server (sound-theme-freedesktop, libcanberra-pulse).
pkgs=(g++ cmake ninja-build qt6-base-dev libgl-dev qt6-translations-l10n libcanberra-dev libxcb1-dev
      fonts-wine fonts-dejavu-core qt6-wayland sound-theme-freedesktop libcanberra-pulse)
# Tests: a private X server (xvfb, xauth), window managers and tray hosts (openbox, trayer;
#   icewm with its own tray; xfwm4), the X and session-management headers for the test helpers
#   (libx11-dev, libsm-dev), a Wayland compositor with XWayland (weston, xwayland), xdotool and
#   x11-utils to drive and inspect windows, x11-xserver-utils (xrandr) to add and take away
#   monitors and lower the resolution under them, a private D-Bus (dbus, dbus-bin), procps for ps,
#   the accessibility bus and the AT-SPI client a screen reader uses (at-spi2-core, python3-gi,
#   gir1.2-atspi-2.0) and the screen reader itself (orca, which writes what it would speak to its
#   debug file, so no speech server runs),
#   MinGW-w64 and pkg-config to cross-compile the Windows files and Wine to run them (locales:
#   a Russian locale for the Windows release's test, tesseract-ocr-rus to read its windows back
#   at each display scale, unzip for its portable zip),
#   desktop-file-utils and appstream to validate the desktop entry and metainfo; the sound
#   servers people run, each started privately to hear the program (pulseaudio; pipewire with
#   wireplumber and pipewire-pulse), and pulseaudio-utils to record from either; the Debian
#   package made (dpkg-dev and file for its dependencies), checked (lintian) and installed on
#   a minimal Debian (debootstrap); two notification servers (dunst, xfce4-notifyd) to see the
#   notification a box sends on a locked screen, and the lockers whose word it is sent on
#   (light-locker; xfce4-screensaver, which Debian has from 13 on); git, for the README's
#   lines for building by hand, run on a copy of the tracked files; libfaketime, to move the
#   wall clock of one program alone (the Windows layer in Wine, the program under powerdevil).
tests=(xvfb xauth xdotool trayer openbox icewm xfwm4 libx11-dev libsm-dev weston xwayland x11-utils
       x11-xserver-utils dbus dbus-bin procps at-spi2-core python3-gi gir1.2-atspi-2.0 orca
       g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 pkg-config wine wine64 locales
       tesseract-ocr tesseract-ocr-rus unzip desktop-file-utils appstream pulseaudio-utils
       pulseaudio pipewire wireplumber pipewire-pulse dpkg-dev file lintian debootstrap
       dunst xfce4-notifyd light-locker git libfaketime)
[ -n "$(apt-cache madison xfce4-screensaver 2>/dev/null)" ] && tests+=(xfce4-screensaver)
# The desktops people use, each with its window manager and its panel's tray (xfce4-panel and
# xfce4-session for XFCE; kwin-x11, plasma-workspace and plasma-desktop for KDE Plasma;
# gnome-shell with the AppIndicator extension for GNOME), and the services that keep each awake
# (xfce4-power-manager, powerdevil, gnome-session, and the desktop portal with its gtk backend).
desktops=(xfce4-panel xfce4-session kwin-x11 plasma-workspace plasma-desktop gnome-shell
          gnome-shell-extension-appindicator xfce4-power-manager powerdevil gnome-session-bin
          xdg-desktop-portal xdg-desktop-portal-gtk)
if [ "${1:-}" = --tests ]; then
    shift
    pkgs+=("${tests[@]}")
    if [ "${1:-}" = --no-desktops ]; then
        shift
    else
        pkgs+=("${desktops[@]}")
    fi
fi
pkgs+=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  # A new machine may be installing its own updates (Ubuntu does at first boot): wait for the
  # package manager's locks, up to half an hour, rather than fail at once. apt-get waits for
  # dpkg's lock when told to, but not for its lists' or archives' lock, so each is waited for
  # the same way: a call refused for a lock has done nothing and is made again.
  apt_get() {
    local err waited=0
    while ! err=$($SUDO apt-get -o DPkg::Lock::Timeout=5 "$@" 2>&1 >/dev/null); do
      if ! grep -qE 'Could not get lock|Unable to acquire the dpkg' <<<"$err" || [ $waited -ge 1800 ]; then
        echo "$err" >&2
        return 1
      fi
      [ $waited = 0 ] && echo "setup.sh: waiting for the package manager's lock (up to 30 minutes):" \
          "$(grep -m1 -oE 'held by process .*|is another process using it' <<<"$err")" >&2
      sleep 5
      waited=$((waited + 10))
    done
  }
  apt_get update -qq
  # Nothing this machine has is removed: a package whose install would remove one is left
  # out, and said (a Debian 13 desktop's pipewire-audio conflicts with pulseaudio; the tests
  # that need what is left out are left out at configure, by name). --no-remove makes apt stop
  # rather than remove, should packages allowed one by one still clash together.
  removes() { apt-get -s install --no-install-recommends "$@" 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p'; }
  if [ -n "$(removes "${missing[@]}")" ]; then
    kept=()
    for p in "${missing[@]}"; do
      gone=$(removes "$p" | tr '\n' ' ')
      if [ -n "$gone" ]; then
        echo "setup.sh: leaves out $p: installing it would remove ${gone% } (installed here)" >&2
      else
        kept+=("$p")
      fi
    done
    missing=("${kept[@]}")
  fi
  [ ${#missing[@]} = 0 ] ||
      apt_get install -y -qq --no-install-recommends --no-remove "${missing[@]}"
fi
