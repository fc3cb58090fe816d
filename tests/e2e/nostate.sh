#!/usr/bin/env bash
# The program keeps no state: with an empty home and XDG folders, using it and
# quitting leaves no file behind.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/desktop.sh"

# The desktop's own programs, the session bus among them, keep the real home.
start_desktop tray
# A desktop session has its own session bus (without one, libdbus would launch one and note
# its address under the home folder).
exec 4< <(dbus-daemon --session --nofork --print-address=1 2>/dev/null & echo "pid $!")
read -r -t 10 bus_pid <&4
pids+=("${bus_pid#pid }")
read -r -t 10 DBUS_SESSION_BUS_ADDRESS <&4 || fail "no session bus"
export DBUS_SESSION_BUS_ADDRESS

home=$(mktemp -d)
trap 'cleanup; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
       XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_app
# Use it: the thanks window, a tab switch, the timer armed, the stay-on-top option.
xdotool mousemove --window "$WIN" 200 58 click 1
wait_for 5 xdotool search --onlyvisible --name '^"Сказать спасибо"$' || fail "no thanks window"
xdotool windowactivate --sync "$WIN"
xdotool mousemove --window "$WIN" 100 60 click 1 sleep 0.2 mousemove --window "$WIN" 200 160 click 1
sleep 1.5
tray_menu Up Return
wait_app_exit
[ "$RC" = 0 ] || fail "exit code $RC"

left=$(find "$home" -mindepth 1 ! -path "$XDG_RUNTIME_DIR" -print)
[ -z "$left" ] || fail "files left behind: $left"
echo "ok - nothing written under the home or XDG folders"
echo "1 passed, 0 failed"
