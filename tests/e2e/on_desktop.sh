#!/usr/bin/env bash
# The program on a desktop people use, $E2E_DESKTOP (xfce, kde or gnome), with the desktop's
# own window manager and its own panel hosting the tray item. The item is driven over D-Bus
# as the panel drives it (activation, the menu's entries).
#  - the window made iconic and normal again at once by the window manager: it stays in front;
#  - rounds of close and minimise, back by the item's activation and by «Показать»: the window
#    comes back in front, and the item's menu agrees with the window's place after each step;
#  - the completion's box over another program's full-screen window: above it with the focus,
#    or, where the desktop refuses the focus, asking for attention;
#  - the main window minimised into the tray while the box is open: the box stays on screen,
#    «Показать» brings the window back with the box in front, and the box closes as a person
#    closes it;
#  - with «Поверх окон» on, the box comes above the main window kept on top;
#  - «Выход» with the box open ends the program with exit code 0; on XFCE, whose session
#    manager runs here, logging out with the box open does the same.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
source "$(dirname "$0")/lib/full_desktops.sh"
ROUNDS=${E2E_ROUNDS:-4}

private_home
trap 'cleanup; gnome_leftovers; rm -rf "$cleanup_home" "$XDG_RUNTIME_DIR"' EXIT
case ${E2E_DESKTOP:?} in
    xfce) start_xfce ;;
    kde) start_kde ;;
    gnome) start_gnome ;;
    *) fail "unknown desktop $E2E_DESKTOP" ;;
esac

start_app
start_sni_host --desktop "$APP"
sni_item
expect_front() {  # expect_front STEP: the window is shown, has the focus, the menu agrees
    expect_sni shown "$MENU_SHOWN" "$1"
    wait_for "$T" active_is "$WIN" || fail "$1: the window is shown but not in front"
}
expect_front "start"

# The window manager makes the window iconic and normal again at once (mutter 48 does so to each
# window it maps): no minimise of the person's, the window stays in front.
undone=$(said "minimise undone by the window manager")
iconic_and_back "$WIN" || fail "iconic and back at once: the state could not be set"
wait_for "$T" eval '[ "$(said "minimise undone by the window manager")" -gt "$undone" ]' ||
    fail "iconic and back at once: the program did not take the minimise as undone (the window is $(place))"
expect_front "iconic and back at once"
echo "ok - made iconic and normal again at once by the window manager, the window stays in front"

for round in $(seq 1 "$ROUNDS"); do
    x11probe close "$WIN"   # as the title bar's close button does
    expect_sni tray "$MENU_TRAY" "round $round, closed"
    sni activate
    expect_front "round $round, activated"
    xdotool windowminimize "$WIN"
    expect_sni tray "$MENU_TRAY" "round $round, minimised"
    sni "click Показать"
    expect_front "round $round, Показать"
    echo "ok - round $round: closed and minimised into the tray, back in front by activation and by Показать"
done

# "Остановить таймер" is on from the first Start on.
menu_stops 1 0

# The person typing in another program's full-screen window when the box comes: the box comes
# above it with the focus, or, where the desktop refuses a program the focus it did not ask
# for with an input (GNOME), the box asks for attention and comes in front when the person
# answers the desktop's call (its "is ready" notification activates the window).
timer_message_on
typing_full_screen_when_due 5
wait_for "$T" box_shown || fail "over another program: no message box"
BOX=$(box)
if wait_for 5 eval 'active_is "$BOX" || attention'; then :; fi
if ! active_is "$BOX" && attention; then
    echo "# the desktop refused the box the focus; it asks for attention"
    xdotool windowactivate --sync "$BOX"
    how="asks for attention, and comes in front when answered"
else
    how="comes above it with the focus"
fi
expect_box_in_front "over another program"
[ "$(stack_index "$BOX")" -gt "$(stack_index "$OTHER")" ] ||
    fail "the box is below the other program: $(xprop -root _NET_CLIENT_LIST_STACKING)"
close_box "over another program"
kill "$other"
echo "ok - the box over another program's full-screen window $how"

# The main window minimised into the tray while the box is open.
arm_timer 1
expect_box_in_front "box open"
xdotool windowminimize "$WIN"
expect_sni tray "$MENU_TRAY" "box open, minimised"
viewable "$BOX" && [ "$(win_state "$BOX")" = Normal ] ||
    fail "the main window went to the tray and took the box ($(win_state "$BOX"))"
sni "click Показать"
expect_sni shown "$MENU_SHOWN" "box open, Показать"
expect_box_in_front "box open, Показать"
close_box "box open, Показать"
expect_front "box closed"
echo "ok - minimised into the tray with the box open: the box stays, Показать brings both back"

# «Поверх окон» on: the box comes above the main window, which stays above the others.
switch_stay_on_top
wait_for "$T" above "$WIN" || fail "«Поверх окон» did not keep the main window above"
arm_timer 1
expect_box_in_front "«Поверх окон»"
above "$BOX" || fail "with «Поверх окон» on the box is not kept above: $(xprop -id "$BOX" _NET_WM_STATE)"
[ "$(stack_index "$BOX")" -gt "$(stack_index "$WIN")" ] ||
    fail "with «Поверх окон» on the box is under the main window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
close_box "«Поверх окон»"
switch_stay_on_top
wait_for "$T" eval '! above "$WIN"' || fail "«Поверх окон» off left the main window above"
echo "ok - with «Поверх окон» on the box comes above the main window"

arm_timer 1
if [ "$E2E_DESKTOP" = xfce ]; then
    # The person logs out while the box is open: the session manager ends the program.
    expect_box_in_front "logging out"
    xfce4-session-logout --logout
    expect_clean_exit "logging out with the box open"
    echo "ok - logging out of XFCE with the box open ends the program with exit code 0"
else
    expect_box_in_front "Выход"
    sni "click Выход"
    expect_clean_exit "Выход with the box open"
    echo "ok - Выход with the box open ends with exit code 0"
fi
echo "1 passed, 0 failed"
