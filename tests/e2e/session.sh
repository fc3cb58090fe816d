#!/usr/bin/env bash
# The session manager's questions, over the X session management protocol: a checkpoint and
# a shutdown that another program cancels leave the program running, its timer armed and its
# window where it was; a shutdown that goes through ends it with exit code 0. SIGHUP and
# SIGINT end it at once with exit code 0 too.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
TIMER_SECONDS=25

start_desktop tray
start_session_manager

start_app
sm_says registered
wait_for "$T" tray_icon || fail "no tray icon in the tray host"

# The timer, armed for a while with its message (counted from before the typing: «Запустить»
# comes a little later).
xdotool windowactivate --sync "$WIN"
timer_message_on
armed=$SECONDS
arm_timer "$TIMER_SECONDS"
# "Остановить таймер" is on from now on.
menu_stops 1 0

sm_do checkpoint
sm_says "save-done 1"
expect_place shown "$MENU_SHOWN" "after a checkpoint"
echo "ok - a checkpoint is agreed to; the window stays on screen"

close_main
wait_for "$T" at tray || fail "close did not hide in the tray"
sm_do shutdown-cancel
sm_says "save-done 1"
expect_place tray "$MENU_TRAY" "after a cancelled shutdown"
kill -0 "$APP" || fail "a cancelled shutdown ended the program"
echo "ok - a shutdown is agreed to; cancelled, the program runs on in the tray"

# The timer armed before both questions completes: its message box comes.
no_box || fail "the message came before the timer's $TIMER_SECONDS s were up"
wait_for $((TIMER_SECONDS + T)) box_shown || fail "the timer armed before the questions never completed"
[ $((SECONDS - armed)) -ge $((TIMER_SECONDS - 1)) ] || fail "the timer completed early"
echo "ok - the timer armed before completes after them"
# Closed as a person does: Return, once the box has the focus and has drawn itself.
BOX=$(box)
x11probe settle "$BOX" || fail "the message box never settled"
close_box "the timer's message"

sm_do shutdown
sm_says "save-done 1"
expect_clean_exit "the session's end"
sm_says closed
echo "ok - the session's end ends the program with exit code 0"

for sig in HUP INT; do
    start_app
    sm_says registered
    wait_for "$T" tray_icon || fail "no tray icon in the tray host"
    kill -"$sig" "$APP"
    expect_clean_exit "SIG$sig"
    sm_says closed
    echo "ok - SIG$sig ends the program with exit code 0"
done
echo "1 passed, 0 failed"
