#!/usr/bin/env bash
# Without a tray host the window is never hidden out of reach.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"

start_desktop
start_app
iconic() { [ "$(wm_state)" = Iconic ]; }
xdotool windowminimize "$WIN"
wait_for "$T" iconic || fail "minimise did not leave the window on the task bar (state: $(wm_state))"
echo "ok - minimise leaves the window on the task bar"
xdotool windowactivate --sync "$WIN" 2>/dev/null || xdotool windowmap "$WIN"
wait_for "$T" shown || fail "window did not come back"
# Closing, with "Сворачивать в трей" on as at start, minimises onto the task bar instead.
close_main
wait_for "$T" iconic || fail "close did not minimise the window onto the task bar (state: $(wm_state))"
kill -0 "$APP" || fail "close ended the program"
echo "ok - close minimises onto the task bar"
kill -TERM "$APP"
expect_clean_exit SIGTERM
echo "ok - SIGTERM ends the program with exit code 0"

# The session's end, with the window minimised on the task bar (close refuses): it ends.
start_session_manager
start_app
sm_says registered
close_main
wait_for "$T" iconic || fail "close did not minimise the window onto the task bar (state: $(wm_state))"
sm_do shutdown
sm_says "save-done 1"
expect_clean_exit "the session's end"
sm_says closed
echo "ok - the session's end ends the program minimised on the task bar with exit code 0"
echo "1 passed, 0 failed"
