#!/usr/bin/env bash
# The window's place through rounds of close and minimise and bringing back, under the
# window manager $E2E_WM: after every step the window is where it should be and the tray
# menu's entries agree with it. Then the thanks window, minimised by the window manager,
# comes back with "О программе".
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
ROUNDS=${E2E_ROUNDS:-8}

start_desktop tray
start_app
wait_for "$T" tray_icon || fail "no tray icon in the tray host"


expect_place shown "$MENU_SHOWN" "start"
for round in $(seq 1 "$ROUNDS"); do
    # Closed as the title bar's close button does: the window manager asks the window.
    close_main
    expect_place tray "$MENU_TRAY" "round $round, closed"

    # "Показать" is the first enabled entry while the window is in the tray.
    # The window manager activates the window some time after it is shown, and Qt closes an
    # open menu when that comes: the tray menu is read once the window is in front.
    tray_choose "Down Return" at shown
    wait_for "$T" active_is "$WIN" || fail "round $round: Показать left the window behind"
    expect_place shown "$MENU_SHOWN" "round $round, Показать"

    step "round $round: minimise"
    xdotool windowminimize "$WIN"
    expect_place tray "$MENU_TRAY" "round $round, minimised"

    step "round $round: double click"
    tray_double_click
    wait_for "$T" at shown || fail "round $round: a double click on the icon left the window $(place)"
    wait_for "$T" active_is "$WIN" || fail "round $round: the double click left the window behind"
    expect_place shown "$MENU_SHOWN" "round $round, double click"
    echo "ok - round $round"
done

# "О программе" (second from the end) shows the thanks window; minimised by the window
# manager, it comes back normal from the same entry.
tray_choose "Up Up Return" thanks_shown
THANKS=$(thanks)
# It asks not to be minimised; a window manager may or may not honour that.
xdotool windowminimize "$THANKS"
if wait_for 5 eval '[ "$(win_state "$THANKS")" = Iconic ]'; then
    tray_choose "Up Up Return" eval '[ "$(win_state "$THANKS")" = Normal ]'
    echo "ok - О программе brings back a minimised thanks window"
else
    [ "$(win_state "$THANKS")" = Normal ] || fail "the thanks window is $(win_state "$THANKS")"
    echo "ok - the window manager keeps the thanks window from being minimised"
fi

choose_exit
echo "ok - Выход ends with exit code 0"
echo "1 passed, 0 failed"
