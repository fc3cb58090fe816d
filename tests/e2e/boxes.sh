#!/usr/bin/env bash
# A completion's message box as a person meets it, under the window manager $E2E_WM:
#  - the main window minimised into the tray while the box is open: the box stays on screen,
#    the tray icon answers (its menu, a double click), and both come back in front;
#  - the main window minimised on the task bar (no tray option): the box leaves it there;
#  - the person on another workspace: the box opens where the person is;
#  - the person typing in another program's full-screen window: the box comes above it;
#  - the program asked to end while the box is open (SIGTERM, SIGHUP, SIGINT, «Выход»): it
#    ends with exit code 0, opening nothing and asking nothing of the system; closed by the
#    person, the same box is followed by its launch entry and its power action;
#  - a StatusNotifierItem host instead of the X tray: the item answers while the box is open.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
ROUNDS=${E2E_ROUNDS:-2}
FAKE_SERVICES=${FAKE_SERVICES:-$(dirname "$APP_BIN")/tests/fake_session_services}

start_desktop tray
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT

# A desktop session manager of the test's own on the bus: a power action is recorded there.
asked=$work/asked
coproc SERVICES { exec "$FAKE_SERVICES" "$asked" 0 gnome 2>&1; }
pids+=("$SERVICES_PID")
read -r -t "$T" line <&"${SERVICES[0]}" && [ "$line" = ready ] || fail "fake session services: $line"

# A launch entry that leaves a mark when it runs.
cat >"$work/launch.sh" <<EOF
#!/bin/sh
echo ran >>"$work/launched"
EOF
chmod +x "$work/launch.sh"

# The timer's completion as the person sets it up: the message option, the launch entry added
# through the open-file dialog, and «выключить компьютер» as its action.
prepare_timer() {
    timer_message_on
    # The action list first, while no pop-up of the dialog's has just closed (Qt takes the
    # first click after one): its text field, the fourth item. Choosing it ticks its option.
    x11probe settle "$WIN" || fail "the window never settled"
    click_on ComboBox1
    xdotool key Down Down Down Down
    wait_for "$T" checked CheckBox3 || fail "«выключить компьютер» was not chosen"
    open_file_dialog
    choose_file "$work/launch.sh"
    wait_for "$T" active_is "$WIN" || fail "the window did not get the focus back from the dialog"
    x11probe settle "$WIN" || fail "the window never settled after the dialog"
}
# What the system was asked to do (other programs on the bus register with the fake desktop
# session manager too).
power_asked() { grep -E 'Shutdown|Reboot|Logout|PowerOff' "$asked"; }

start_app
wait_for "$T" tray_icon || fail "no tray icon in the tray host"
prepare_timer
# "Остановить таймер" is on from the first Start on.
menu_stops 1 0

for round in $(seq 1 "$ROUNDS"); do
    # The box, then the main window minimised into the tray by the window manager.
    arm_timer 1
    expect_box_in_front "round $round"
    xdotool windowminimize "$WIN"
    wait_for "$T" at tray || fail "round $round: minimised with the box open, the window is $(place)"
    viewable "$BOX" && [ "$(win_state "$BOX")" = Normal ] ||
        fail "round $round: the main window went to the tray and took the box ($(win_state "$BOX"))"
    # The tray icon answers while the box is open: its menu agrees with the window's place,
    # and «Показать» brings the window back with the box in front of it.
    rows=$(menu_entries)
    [ "$rows" = "$MENU_TRAY" ] || fail "round $round: with the box open the tray menu reads $rows, not $MENU_TRAY"
    tray_choose "Down Down Return" at shown
    expect_box_in_front "round $round, Показать"
    # Minimised again; a double click on the icon brings both back the same way.
    xdotool windowminimize "$WIN"
    wait_for "$T" at tray || fail "round $round: minimised again, the window is $(place)"
    tray_double_click
    wait_for "$T" at shown || fail "round $round: a double click left the window $(place)"
    expect_box_in_front "round $round, double click"
    close_box "round $round"
    wait_for "$T" test -s "$work/launched" || fail "round $round: the launch entry did not run after the box"
    wait_for "$T" power_asked || fail "round $round: no power action after the box: $(cat "$asked")"
    at shown || fail "round $round: after the box the window is $(place)"
    rm -f "$work/launched"; : >"$asked"
    echo "ok - round $round: minimised into the tray with the box open; the tray answers; back in front"

done

# Without the tray option the window minimises onto the task bar; the box leaves it there.
switch_hide_in_tray
arm_timer 2
xdotool windowminimize "$WIN"
wait_for "$T" at minimised || fail "minimised without the tray option, the window is $(place)"
expect_box_in_front "minimised on the task bar"
at minimised || fail "the box brought the minimised window back: $(place)"
close_box "minimised on the task bar"
at minimised || fail "after the box the minimised window is $(place)"
echo "ok - a box leaves the window minimised on the task bar"

# The person typing in another program's full-screen window when the box comes: the box
# comes above it, with the focus (expect_box_in_front).
typing_full_screen_when_due 3
expect_box_in_front "over a full-screen program"
[ "$(stack_index "$BOX")" -gt "$(stack_index "$OTHER")" ] ||
    fail "the box is below the full-screen program: $(xprop -root _NET_CLIENT_LIST_STACKING)"
close_box "over a full-screen program"
kill "$other"
rm -f "$work/launched"; : >"$asked"
echo "ok - the box comes above another program's full-screen window, with the focus"

# The person on the second workspace when the box comes: it opens there, and closing it
# leaves the person there. (Last of the window's steps: under openbox, the first input after
# coming back from another workspace is lost, with or without a box.)
arm_timer 2
xdotool set_desktop 1
wait_for "$T" eval '[ "$(current_desktop)" = 1 ]' || fail "no second workspace"
expect_box_in_front "other workspace"
[ "$(desktop_of "$BOX")" = 1 ] || [ "$(desktop_of "$BOX")" = 4294967295 ] ||
    fail "the box opened on workspace $(desktop_of "$BOX"), the person is on 1"
[ "$(current_desktop)" = 1 ] || fail "the box took the person to workspace $(current_desktop)"
close_box "other workspace"
[ "$(current_desktop)" = 1 ] || fail "closing the box took the person to workspace $(current_desktop)"
xdotool set_desktop 0
wait_for "$T" eval '[ "$(current_desktop)" = 0 ]' || fail "back to the first workspace"
rm -f "$work/launched"; : >"$asked"
echo "ok - the box opens on the workspace the person is on"
choose_exit
rm -f "$work/launched"; : >"$asked"

# Asked to end while the box is open: nothing more is done.
for way in TERM HUP INT Выход; do
    start_app_in_front
    wait_for "$T" tray_icon || fail "no tray icon in the tray host"
    prepare_timer
    arm_timer 1
    expect_box_in_front "$way"
    if [ "$way" = Выход ]; then
        tray_choose "Up Return" app_gone
    else
        kill -"$way" "$APP"
    fi
    expect_clean_exit "$way with the box open"
    # The completion's own word that it ended with the program, before anything was opened.
    grep -aq "completion cut short by the program's end" "$LOG" ||
        fail "$way with the box open: the completion went on: $(grep -a 'completion' "$LOG")"
    [ ! -e "$work/launched" ] || fail "$way with the box open: the launch entry ran"
    ! power_asked || fail "$way with the box open: the system was asked: $(power_asked)"
    echo "ok - $way with the box open ends with exit code 0 and nothing done behind the person's back"
done
# A StatusNotifierItem host on the bus, as a desktop panel offers: the program's icon is an
# item there, and with a box open it answers, its entries act and the box stays on screen.
start_sni_host
start_app
sni_item
timer_message_on
arm_timer 1
expect_box_in_front "notifier item"
expect_sni shown "$MENU_SHOWN" "notifier item, box open"
sni "click Свернуть"
expect_sni tray "$MENU_TRAY" "notifier item, box open, Свернуть"
viewable "$BOX" || fail "notifier item: the box went with the window"
sni activate
expect_sni shown "$MENU_SHOWN" "notifier item, box open, activated"
expect_box_in_front "notifier item, activated"
sni "click Выход"
expect_clean_exit "notifier item: Выход with the box open"
echo "ok - with a box open the notifier item answers, and Выход ends with exit code 0"
echo "1 passed, 0 failed"
