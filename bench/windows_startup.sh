#!/usr/bin/env bash
# Start to the first mapped window under Wine: the installed Windows program against a bare Qt
# window (bench/bare_window.cpp) built the same way, in turn, on a private X server with openbox
# and trayer, with Wine's server already running as on a desktop where Wine has started before.
# With OTHER, another release's installer (an older one), that release too, in its own folder,
# in the same turns.
# Usage: bench/windows_startup.sh [RUNS [OTHER]]   (after scripts/windows.sh build-windows)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-6}
other=${2:+$(realpath "$2")}
out=$src/build-windows
cmake --build "$out/build" --target bare_window >/dev/null
APP_BIN=/none LOG=$(mktemp)
X11PROBE=${X11PROBE:-$src/build/tests/x11probe}
source "$src/tests/e2e/lib/desktop.sh"
export WINEPREFIX=$(mktemp -d) WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null; cleanup; rm -rf "$WINEPREFIX"' EXIT
start_desktop tray
wineboot -i >/dev/null 2>&1; wineserver -w
if [ -n "$other" ]; then
    # Installed first, and moved to a folder of its own, as the installer goes where an earlier
    # one went.
    wine "$other" /S; wineserver -w
    mv "$WINEPREFIX/drive_c/Program Files/AlarmTimer" "$WINEPREFIX/drive_c/other"
fi
wine "$(ls "$out"/*-setup.exe)" /S; wineserver -w
dir="$WINEPREFIX/drive_c/Program Files/AlarmTimer"
cp "$out/build/bench/bare_window.exe" "$dir/"
x86_64-w64-mingw32-strip "$dir/bare_window.exe"
wineserver -p
measure() {  # measure EXE TITLE: ms from start to its window on screen
    local t0 t1 pid
    t0=$(date +%s%N)
    wine "$1" >/dev/null 2>&1 & pid=$!
    until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.01; done
    t1=$(date +%s%N)
    kill "$pid"; wait "$pid" 2>/dev/null || true; sleep 0.5
    echo $(( (t1 - t0) / 1000000 ))
}
measure 'C:\Program Files\AlarmTimer\alarm_timer.exe' '^БудильникТаймер$' >/dev/null   # warm the caches
if [ -z "$other" ]; then
    echo "| run | program | bare window |"
    echo "|---|---|---|"
else
    echo "| run | program | bare window | $(basename "$other") |"
    echo "|---|---|---|---|"
fi
for i in $(seq 1 "$runs"); do
    row="| $i | $(measure 'C:\Program Files\AlarmTimer\alarm_timer.exe' '^БудильникТаймер$') ms | $(measure 'C:\Program Files\AlarmTimer\bare_window.exe' '^bare$') ms |"
    [ -z "$other" ] || row+=" $(measure 'C:\other\alarm_timer.exe' '^БудильникТаймер$') ms |"
    echo "$row"
done
