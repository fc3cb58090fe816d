#!/usr/bin/env bash
# Builds Qt for 64-bit Windows once: Debian's own qtbase source, cross-compiled with MinGW-w64
# against this machine's Qt host tools, into $1. Static, sized for one small program: Core, Gui,
# Widgets, the windows platform plugin and the Windows styles, with the C and C++ runtimes
# linked in, and none of what the program does not use (no OpenGL, network, database, and the
# features listed below). The patches beside this script are applied to the source first.
# About 7 minutes on 15 cores. Usage: scripts/windows/qt.sh PREFIX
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
for patch in "$here"/*.patch; do
    patch -d "$work/qtbase" -p1 --quiet --forward <"$patch"
done

# Off, as the program uses none of them (its file dialog is the system's own, its icons PNG, its
# text drawn by the GDI font engine).
off=(
    opengl vulkan direct2d directwrite3 tabletevent freetype zstd jpeg gif icu
    sql network dbus printsupport concurrent xml testlib windeployqt androiddeployqt
    mimetype sharedmemory systemsemaphore process commandlineparser
    jalalicalendar hijricalendar islamiccivilcalendar datetimeparser
    identityproxymodel transposeproxymodel concatenatetablesproxymodel sha3_fast
    xmlstream xmlstreamreader xmlstreamwriter textodfwriter textmarkdownreader textmarkdownwriter
    pdf movie picture undocommand undostack undogroup undoview whatsthis
    raster_64bit raster_fp imageformat_ppm imageformat_xbm ico style_fusion
    graphicsview graphicseffect mdiarea dockwidget toolbox statusbar splashscreen lcdnumber dial
    keysequenceedit commandlinkbutton fontcombobox datetimeedit calendarwidget progressbar
    progressdialog wizard fontdialog colordialog errormessage textbrowser syntaxhighlighter
    scroller formlayout columnview datawidgetmapper listwidget treewidget tablewidget
)
# On, named so that configuring fails should one go: the program, the Windows style or Qt's
# own sources need them.
on=(
    optimize_size static_runtime animation easingcurve cssparser tabwidget toolbar radiobutton
    inputdialog tableview gestures settings draganddrop accessibility sessionmanager harfbuzz
    translation systemtrayicon style_windowsvista
)
features=()
for f in "${off[@]}"; do features+=("-DFEATURE_$f=OFF"); done
for f in "${on[@]}"; do features+=("-DFEATURE_$f=ON"); done

cmake -S "$work/qtbase" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DINPUT_opengl=no -DINPUT_freetype=no "${features[@]}" \
    -DCMAKE_C_FLAGS=-DPCRE2_DISABLE_JIT
cmake --build "$work/build" --parallel
cmake --install "$work/build"
# What the release must name beside the program: the source this Qt was built from, and the
# notices of the third-party code the build holds.
mkdir -p "$prefix/notices/qt-third-party"
echo "$host_version" >"$prefix/notices/qt-source-version"
/usr/bin/python3 "$here/notices.py" "$work/qtbase" "$work/build" "$prefix/notices/qt-third-party" \
    >"$prefix/notices/qt-third-party.list"
