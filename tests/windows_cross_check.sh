#!/usr/bin/env bash
# Keeps the Windows-only sources and resources compiling: builds them with MinGW-w64 against
# Qt's headers for Windows (objects only; nothing is linked).
set -euo pipefail
src=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
windres=$(command -v x86_64-w64-mingw32-windres)
# The Qt for Windows the release is built with, where scripts/windows.sh has cached it: its
# headers, features and all. Else the system's Linux Qt headers, whose Windows-only parts are
# read as MinGW compiles for Windows (-Wno-attributes: their export markers, which MinGW reads as
# dllimport); where that Qt no longer ships its Windows-only header (Debian 13's), the one this
# check carries stands in for it, after every folder of Qt's own.
if qt=$(bash "$src/scripts/windows.sh" --cached-qt 2>/dev/null); then
    qt_flags=(-I"$qt/include" -I"$qt/include/QtCore" -I"$qt/include/QtGui" -I"$qt/include/QtWidgets")
    echo "# against the cached Qt for Windows: $qt"
else
    read -ra qt_flags < <(pkg-config --cflags Qt6Widgets Qt6Core)
    qt_flags+=(-Wno-attributes -idirafter "$src/tests/windows_headers")
    echo "# against the system's Qt $(pkg-config --modversion Qt6Core) headers"
fi
for f in "$src"/src/os/windows/*.cpp; do
    "$cxx" -std=c++20 -c -Wall -Werror -I"$src/src" "${qt_flags[@]}" "$f" -o "$out/$(basename "$f").o"
    echo "ok - $(basename "$f")"
done
"$windres" -I"$src/resources" "$src/resources/alarm_timer.rc" -O coff -o "$out/resources.o"
echo "ok - alarm_timer.rc"
x86_64-w64-mingw32-objdump -h "$out/resources.o" | grep -q '\.rsrc' || { echo "no resource section"; exit 1; }
# Each icon: one image of 64 x 64 pixels at 32 bits per pixel.
for ico in main thanks; do
    read -r count < <(od -An -tu2 -j4 -N2 "$src/resources/$ico.ico")
    read -r w h < <(od -An -tu1 -j6 -N2 "$src/resources/$ico.ico")
    read -r bits < <(od -An -tu2 -j12 -N2 "$src/resources/$ico.ico")
    [ "$count $w $h $bits" = "1 64 64 32" ] || { echo "FAIL: $ico.ico is $count images, ${w}x$h, $bits bits"; exit 1; }
    echo "ok - $ico.ico: one 64x64 image, 32 bits"
done
echo "1 passed, 0 failed"
