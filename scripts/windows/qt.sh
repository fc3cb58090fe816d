#!/usr/bin/env bash
# Builds Qt for 64-bit Windows once: Debian's own qtbase source, cross-compiled with MinGW-w64
# against this machine's Qt host tools, into $1. Shared; Core, Gui, Widgets, the windows
# platform plugin and the Windows styles; nothing that needs OpenGL, a network or a database.
# About 47 minutes on two cores. Usage: scripts/windows/qt.sh PREFIX
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
prefix=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/alarm-qt-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The source of the very Qt the host tools come from: Debian's qt6-base, whatever mirror this
# machine uses.
src_list=/etc/apt/sources.list.d/alarm-timer-deb-src.sources
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
    else
        grep -hE '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | $SUDO tee /etc/apt/sources.list.d/alarm-timer-deb-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
fi
host_version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
(cd "$work" && apt-get source -qq --download-only "qt6-base=$host_version" >/dev/null \
    && dpkg-source --no-check -x qt6-base_*.dsc qtbase >/dev/null)

cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF -DFEATURE_tabletevent=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF \
    -DFEATURE_windeployqt=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_icu=OFF
cmake --build "$work/build" --parallel
cmake --install "$work/build"
