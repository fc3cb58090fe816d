#!/usr/bin/env bash
# The program keeps no state: with an empty home and XDG folders, using it and
# quitting leaves no file behind.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"

# The desktop's own programs, the session bus among them, keep the real home: a desktop
# session has its bus before the program starts (without one, libdbus would launch one and
# note its address under the home folder).
start_desktop tray
home=$(mktemp -d) pics=$(mktemp -d)
trap 'cleanup; rm -rf "$home" "$pics"' EXIT
picture() { x11probe shot "$WIN" "$pics/now.png" && md5sum <"$pics/now.png"; }
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
       XDG_CACHE_HOME=$home/cache XDG_STATE_HOME=$home/state XDG_RUNTIME_DIR=$home/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

start_app
# Use it: the thanks window, the timer armed on its tab, the stay-on-top option.
press Button3   # «О программе»
wait_for "$T" xdo_search --onlyvisible --name '^"Сказать спасибо"$' || fail "no thanks window"
arm_timer 40
lamp_lit || fail "the timer is not running"
switch_stay_on_top
wait_for "$T" eval 'xprop -id "$WIN" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE' ||
    fail "«Поверх окон» did not keep the window on top: $(xprop -id "$WIN" _NET_WM_STATE)"
# The armed timer ticks on: its time left changes on screen.
before=$(picture)
wait_for "$T" eval '[ "$(picture)" != "$before" ]' || fail "the armed timer does not tick"
choose_exit

left=$(find "$home" -mindepth 1 ! -path "$XDG_RUNTIME_DIR" -print)
[ -z "$left" ] || fail "files left behind: $left"
echo "ok - nothing written under the home or XDG folders"
echo "1 passed, 0 failed"
