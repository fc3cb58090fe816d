#!/usr/bin/env bash
# The program keeps no state: with an empty home and XDG folders, using it and
# quitting leaves no file behind.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/desktop.sh"

# The desktop's own programs, the session bus among them, keep the real home: a desktop
# session has its bus before the program starts (without one, libdbus would launch one and
# note its address under the home folder).
start_desktop tray
home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
       XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_app
# Use it: the thanks window, a tab switch, the timer armed, the stay-on-top option.
xdotool mousemove --window "$WIN" 200 58 click 1
wait_for "$T" xdotool search --onlyvisible --name '^"Сказать спасибо"$' || fail "no thanks window"
xdotool windowactivate --sync "$WIN"
xdotool mousemove --window "$WIN" 100 60 click 1 mousemove --window "$WIN" 200 160 click 1
sleep 1.5 # the armed timer ticks a while
tray_choose "Up Return" app_gone
wait_app_exit
[ "$RC" = 0 ] || fail "exit code $RC"

left=$(find "$home" -mindepth 1 ! -path "$XDG_RUNTIME_DIR" -print)
[ -z "$left" ] || fail "files left behind: $left"
echo "ok - nothing written under the home or XDG folders"
echo "1 passed, 0 failed"
