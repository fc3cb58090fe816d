#!/usr/bin/env bash
# «Поверх окон» as a person uses it, under the window manager $E2E_WM: while it is on, every
# window the program opens (the thanks window, the open-file dialog, the launch list's message,
# a completion's box) comes above the main window, which stays above other programs; turned
# off, they are ordinary windows again.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"

start_desktop tray
# A file of the test's own for the launch list: in a folder of one file the open-file dialog's
# completer has nothing to offer but it (in /bin it offered folders and took a Return).
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT
touch "$work/entry.txt"
start_app
wait_for "$T" tray_icon || fail "no tray icon in the tray host"

# expect_over WINDOW WHAT: WINDOW keeps above other programs and is stacked over the main window.
over_main() { [ "$(stack_index "$1")" -gt "$(stack_index "$WIN")" ]; }
expect_over() {
    wait_for "$T" above "$1" || fail "$2: not kept above: $(xprop -id "$1" _NET_WM_STATE)"
    wait_for "$T" over_main "$1" ||
        fail "$2: under the main window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    echo "ok - $2: above the main window"
}

switch_stay_on_top   # on
wait_for "$T" above "$WIN" || fail "«Поверх окон» did not keep the main window above"

# The thanks window, from the tray menu's «О программе».
tray_choose "Up Up Return" thanks_shown
THANKS=$(thanks)
expect_over "$THANKS" "the thanks window"
x11probe close "$THANKS"
wait_for "$T" eval '[ -z "$(thanks)" ]' || fail "the thanks window did not close"

# The open-file dialog of «+» on the timer's tab, and the launch list's message when the same
# file is added twice.
timer_message_on
x11probe settle "$WIN" || fail "the window never settled"
open_file_dialog
expect_over "$MENU" "the open-file dialog"
choose_file "$work/entry.txt"
wait_for "$T" active_is "$WIN" || fail "the window did not get the focus back from the dialog"
x11probe settle "$WIN" || fail "the window never settled after the dialog"
open_file_dialog
choose_file "$work/entry.txt"
wait_for "$T" box_shown || fail "adding a file twice showed no message"
BOX=$(box)
expect_over "$BOX" "«Файл уже есть в списке!»"
close_box "«Файл уже есть в списке!»"

# A completion's box.
x11probe settle "$WIN" || fail "the window never settled after the message"
arm_timer 1
expect_box_in_front "the completion's box"
expect_over "$BOX" "the completion's box"
close_box "the completion's box"

# «Поверх окон» off: the box is an ordinary window again.
switch_stay_on_top
wait_for "$T" eval '! above "$WIN"' || fail "«Поверх окон» off left the main window above"
arm_timer 1
expect_box_in_front "«Поверх окон» off"
! above "$BOX" || fail "with «Поверх окон» off the box is still kept above"
close_box "«Поверх окон» off"
echo "ok - with «Поверх окон» off the box is an ordinary window"

choose_exit
echo "1 passed, 0 failed"
