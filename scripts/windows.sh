#!/usr/bin/env bash
# Makes the Windows release on Debian 12: installs what it needs, builds Qt for 64-bit Windows
# once into a cache outside the work tree (again only when its recipe changes), builds the
# program against it in Release, gathers what it needs beside it, and makes a 64-bit installer
# and a portable zip of the same folder. The last line printed is the installer's path.
# Usage: scripts/windows.sh [OUTPUT_DIR]        (default: build-windows/)
#        scripts/windows.sh --cached-qt         prints the cached Qt's folder, fails when not built
# ALARM_WINDOWS_CACHE: the cache's folder (default /var/cache/alarm-timer-windows as root,
# else ~/.cache/alarm-timer-windows).
set -euo pipefail
cd "$(dirname "$0")/.."
here=$PWD/scripts/windows

if [ "$(id -u)" = 0 ]; then cache_default=/var/cache/alarm-timer-windows
else cache_default=${XDG_CACHE_HOME:-$HOME/.cache}/alarm-timer-windows; fi
cache=${ALARM_WINDOWS_CACHE:-$cache_default}
# The recipe: the Qt build's script and toolchain, and the version of the host tools it builds
# against (the same Debian source version).
qt_key() {
    cat "$here/qt.sh" "$here/toolchain.cmake" <(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) |
        sha256sum | cut -c1-12
}

if [ "${1:-}" = --cached-qt ]; then
    qt=$cache/qt-$(qt_key)
    [ -f "$qt/.built" ] && echo "$qt"
    exit $?
fi
out=$(realpath -m "${1:-build-windows}")

scripts/setup.sh g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-translations-l10n \
    dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis zip
qt=$cache/qt-$(qt_key)
if [ ! -f "$qt/.built" ]; then
    # Built where it stays (Qt's files name their folder); marked once whole.
    echo "Building Qt for Windows into $qt (about 47 minutes on two cores, once)" >&2
    rm -rf "$qt"
    mkdir -p "$qt"
    "$here/qt.sh" "$qt"
    touch "$qt/.built"
fi

# The program, in Release. Qt's toolchain file is told where ours is, as the one recorded when
# Qt was built may be in another checkout.
"$qt/bin/qt-cmake" -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DALARM_BUILD_TESTS=OFF -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/toolchain.cmake" >/dev/null
cmake --build "$out/build" --parallel --target alarm_timer
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")

# What it needs beside it, as Qt looks for plugins in the program's own folder: Qt's libraries,
# the windows platform plugin, the native Windows style, and MinGW's runtime.
dist=$out/AlarmTimer
rm -rf "$dist"
mkdir -p "$dist/platforms" "$dist/styles"
cp "$out/build/alarm_timer.exe" "$dist/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets}.dll "$dist/"
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$dist/styles/"
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    path=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
    [ -f "$path" ] || path=$(find /usr/lib/gcc/x86_64-w64-mingw32/*-posix /usr/x86_64-w64-mingw32/lib \
                                  -name "$dll" 2>/dev/null | head -1)
    [ -f "$path" ] || { echo "MinGW-w64 has no $dll" >&2; exit 1; }
    cp "$path" "$dist/"
done
find "$dist" -name '*.exe' -o -name '*.dll' | xargs x86_64-w64-mingw32-strip --strip-unneeded


# The installer: every file it installs is listed for the uninstaller, which removes just those.
files=$out/files.nsh
: >"$files"
(cd "$dist" && find . -type f | sed 's|^\./||' | sort) | while read -r f; do
    echo "Delete \"\$INSTDIR\\${f//\//\\}\"" >>"$files"
done
(cd "$dist" && find . -mindepth 1 -type d | sed 's|^\./||' | sort -r) | while read -r d; do
    echo "RMDir \"\$INSTDIR\\${d//\//\\}\"" >>"$files"
done
size_kb=$(du -sk "$dist" | cut -f1)
installer=$out/alarm-timer-$version-windows-x64-setup.exe
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DDIST="$dist" -DFILES="$files" \
    -DSIZE_KB="$size_kb" -DICON="$PWD/resources/main.ico" -DOUTFILE="$installer" resources/windows/installer.nsi >&2
zip_file=$out/alarm-timer-$version-windows-x64.zip
rm -f "$zip_file"
(cd "$out" && zip -qr "$zip_file" AlarmTimer)
echo "portable: $zip_file" >&2
echo "$installer"
