#!/usr/bin/env bash
# The tray as a person uses it: close to the tray, bring back, exit, SIGTERM.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"

start_desktop tray
start_app_in_front
wait_for "$T" tray_icon || fail "no tray icon in the tray host"
echo "ok - tray icon present"

# Close with the window manager (as the title bar's close button does): hidden in the tray.
close_main
wait_for "$T" hidden || fail "close did not hide"
kill -0 "$APP" || fail "close ended the program"
echo "ok - close hides in the tray"

# "Показать" is the first enabled entry of the tray menu.
tray_choose "Down Return" shown
echo "ok - Показать brings the window back"

# Minimise: into the tray again.
xdotool windowminimize "$WIN"
wait_for "$T" hidden || fail "minimise did not hide"
echo "ok - minimise hides in the tray"

# "Выход" is the last entry: the program ends with exit code 0.
choose_exit
echo "ok - Выход ends with exit code 0"

# SIGTERM, with the window in the tray, ends cleanly too.
start_app_in_front
wait_for "$T" tray_icon || fail "no tray icon in the tray host"
close_main
wait_for "$T" hidden || fail "close did not hide"
kill -TERM "$APP"
expect_clean_exit SIGTERM
echo "ok - SIGTERM ends with exit code 0"
echo "1 passed, 0 failed"
