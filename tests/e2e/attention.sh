#!/usr/bin/env bash
# A completion's box on KDE Plasma with kwin's focus-stealing prevention at $E2E_KWIN_FOCUS
# (3 high, 4 extreme), as a person meets it while typing in another program's full-screen
# window: the box comes above that window with the focus or, where kwin refuses it the focus,
# asks for attention, so that the task bar calls the person. Answered, it comes in front.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
source "$(dirname "$0")/lib/full_desktops.sh"

private_home
trap 'cleanup; rm -rf "$cleanup_home" "$XDG_RUNTIME_DIR"' EXIT
KWIN_FOCUS_LEVEL=${E2E_KWIN_FOCUS:?} start_kde
start_app

timer_message_on
typing_full_screen_when_due 5
wait_for "$T" box_shown || fail "no message box"
BOX=$(box)
in_front() { active_is "$BOX" && [ "$(stack_index "$BOX")" -gt "$(stack_index "$OTHER")" ]; }
wait_for "$T" eval 'in_front || attention' ||
    fail "the box neither came in front nor asked for attention: $(xprop -id "$BOX" _NET_WM_STATE); active $(xdotool getactivewindow)"
if in_front; then
    how="comes above it with the focus"
else
    how="asks for attention"
    step "the person answers the task bar's call"
    xdotool windowactivate --sync "$BOX"
fi
expect_box_in_front "answered"
close_box "answered"
echo "ok - kwin at focus-stealing prevention level $E2E_KWIN_FOCUS: the box over a full-screen program $how"
kill "$APP"
expect_clean_exit "ended by a signal"
echo "1 passed, 0 failed"
