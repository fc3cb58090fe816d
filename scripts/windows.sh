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
# The recipe: the Qt build's script, toolchain, patches and notices, and the version of the host
# tools it builds against (the same Debian source version).
qt_key() {
    cat "$here/qt.sh" "$here/toolchain.cmake" "$here/notices.py" "$here"/*.patch <(dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null) |
        sha256sum | cut -c1-12
}

if [ "${1:-}" = --cached-qt ]; then
    qt=$cache/qt-$(qt_key)
    [ -f "$qt/.built" ] && echo "$qt"
    exit $?
fi
out=$(realpath -m "${1:-build-windows}")

scripts/setup.sh g++ cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-translations-l10n \
    dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis zip python3
qt=$cache/qt-$(qt_key)
if [ ! -f "$qt/.built" ]; then
    # Built where it stays (Qt's files name their folder); marked once whole.
    echo "Building Qt for Windows into $qt (about 7 minutes on 15 cores, once)" >&2
    rm -rf "$qt"
    mkdir -p "$qt"
    "$here/qt.sh" "$qt"
    touch "$qt/.built"
fi

# The program, for size. Qt's toolchain file is told where ours is, as the one recorded when
# Qt was built may be in another checkout. A build made against another Qt (an earlier recipe's)
# starts again, as CMake would keep that Qt.
if [ -f "$out/build/CMakeCache.txt" ] && ! grep -q "^Qt6_DIR:PATH=$qt/" "$out/build/CMakeCache.txt"; then
    rm -rf "$out/build"
fi
"$qt/bin/qt-cmake" -S . -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DALARM_BUILD_TESTS=OFF -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/toolchain.cmake" >/dev/null
cmake --build "$out/build" --parallel --target alarm_timer
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/build/CMakeCache.txt")

# The release: the one program, its licence, and the licences of what is linked into it (Qt,
# what Qt bundles, MinGW-w64's and GCC's runtimes), as text Windows' Notepad shows.
dist=$out/AlarmTimer
rm -rf "$dist"
mkdir -p "$dist/licenses/qt-third-party"
cp "$out/build/alarm_timer.exe" "$dist/"
x86_64-w64-mingw32-strip --strip-unneeded "$dist/alarm_timer.exe"
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
# (with the byte-order mark by which the installer's licence page knows UTF-8)
{ printf '\xef\xbb\xbf'; sed 's/\r*$/\r/' LICENSE; } >"$dist/LICENSE.txt"
crlf /usr/share/common-licenses/LGPL-3 "$dist/licenses/Qt-LGPL-3.txt"
crlf /usr/share/common-licenses/GPL-3 "$dist/licenses/GPL-3.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$dist/licenses/MinGW-w64.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$dist/licenses/GCC-runtime.txt"
cp "$qt"/notices/qt-third-party/*.txt "$dist/licenses/qt-third-party/"
qt_version=$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")/\1/p' "$qt/lib/cmake/Qt6/Qt6ConfigVersionImpl.cmake")
source_url=$(sed -n 's/^ALARM_SOURCE_URL:STRING=//p' "$out/build/CMakeCache.txt")
sed -e "s|@VERSION@|$version|g; s|@QT_VERSION@|$qt_version|g; s|@SOURCE_URL@|$source_url|g" \
    -e "s|@QT_SOURCE@|$(cat "$qt/notices/qt-source-version")|g" -e 's/\r*$/\r/' \
    resources/windows/licenses.txt >"$dist/licenses/README.txt"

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
makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DDIST="$dist" -DFILES="$files" -DLICENSE="$dist/LICENSE.txt" \
    -DSIZE_KB="$size_kb" -DICON="$PWD/resources/main.ico" -DOUTFILE="$installer" resources/windows/installer.nsi >&2
zip_file=$out/alarm-timer-$version-windows-x64.zip
rm -f "$zip_file"
(cd "$out" && zip -qr "$zip_file" AlarmTimer)
echo "portable: $zip_file" >&2
echo "$installer"
