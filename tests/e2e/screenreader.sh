#!/usr/bin/env bash
# What a screen reader holds of the menu entries whose state the program changes: a reader
# listening from its start (tests/e2e/helpers/atspi_reader.py) answers from its AT-SPI cache,
# which only the program's state-change events keep current. After each change the program makes,
# the reader's entries agree with the program's own, as the tray menu draws them.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
READER=${READER:-$(dirname "$0")/helpers/atspi_reader.py}

start_desktop tray
# The accessibility bus of the desktop session, and Qt told to use it, as when a screen
# reader runs.
"${A11Y_BUS_LAUNCHER:-/usr/libexec/at-spi-bus-launcher}" >/dev/null 2>&1 & pids+=($!)
a11y_bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
             org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'; }
wait_for "$T" a11y_bus || fail "no accessibility bus"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Under the leak checker: a leak from Qt's accessibility bridge is told by a frame that only the
# full unwinder reaches (tests/lsan.supp).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0"

coproc RD { exec /usr/bin/python3 "$READER" 2>&1; }
pids+=("$RD_PID")
read -r -t "$T" line <&"${RD[0]}" || fail "the screen reader did not start"
[ "$line" = ready ] || fail "screen reader: $line"
ask() {  # ask COMMAND: sets ANSWER to the reader's answer (atspi_reader.py lists the commands)
    echo "$1" >&"${RD[1]}"
    read -r -t "$T" ANSWER <&"${RD[0]}" || fail "the screen reader did not answer"
    [[ $ANSWER == "$1 "* ]] || fail "screen reader: $ANSWER"
    ANSWER=${ANSWER#"$1 "}
}
reader() { ask entries; HEARD=$ANSWER; }   # what it holds of the entries
heard() { reader; [ "$HEARD" = "$1" ]; }
timer_heard() { ask timer; TIMER=$ANSWER; }   # the timer's lamp and time left
window_heard() { ask window; WINDOW=$ANSWER; }   # "N ROLE NAME[: TEXTS]", the last window come up
# box_heard N: since the reader's Nth window, the box came up, announced with its message.
box_heard() { window_heard; [ "${WINDOW%% *}" -gt "$1" ] && [ "${WINDOW#* }" = "alert Будильник таймер: Готово!" ]; }
focus_heard() { ask focus; FOCUS=$ANSWER; [ "$FOCUS" = "$1" ]; }

start_app
wait_for "$T" tray_icon || fail "no tray icon in the tray host"

# expect STEP TRAY-ROWS READER: the tray menu draws TRAY-ROWS (menu_entries' digits) and the
# reader comes to hold READER ("Name=EC|..." in the reader's order).
expect() {
    local rows
    rows=$(menu_entries)
    [ "$rows" = "$2" ] || fail "$1: the tray menu reads $rows, not $2"
    wait_for 10 heard "$3" || fail "$1: the screen reader holds $HEARD; the program shows $3"
    echo "ok - $1: the screen reader holds what the program shows"
}
state() {  # state TIMER ALARM SHOW HIDE ONTOP TRAY: the reader's line for these digits
    echo "Остановить таймер=${1}0|Остановить будильник=${2}0|Показать=${3}0|Свернуть=${4}0|Поверх окон=1${5}|Сворачивать в трей=1${6}"
}

# The reader meets the tray menu's entries as a person walks through them with the keys.
open_menu
xdotool key Down Down
close_menu
expect "start" 000111 "$(state 0 0 0 1 0 1)"

# Each change the program makes to an entry's state, as a person makes it.
close_main
wait_for "$T" at tray || fail "close did not hide the window in the tray"
expect "closed to the tray" 001011 "$(state 0 0 1 0 0 1)"

tray_choose "Down Return" at shown
wait_for "$T" active_is "$WIN" || fail "Показать left the window behind"
expect "Показать" 000111 "$(state 0 0 0 1 0 1)"

arm_timer 50
expect "the timer armed" 100111 "$(state 1 0 0 1 0 1)"
# The lamp lit and the time left counting, as the screen shows them.
lit_and_counting() { timer_heard; [[ $TIMER =~ ^lamp=1\ left=00:00:[0-5][0-9]$ ]]; }
wait_for 10 lit_and_counting || fail "armed, the screen reader holds the timer as $TIMER"
first=$TIMER
wait_for 10 eval 'timer_heard; [ "$TIMER" != "$first" ] && lit_and_counting' ||
    fail "the screen reader does not hear the time left count down: $TIMER"
echo "ok - the screen reader holds the lamp lit and the time left counting: $TIMER"

tray_choose "Down Return" eval '! lamp_lit'
expect "Остановить таймер" 000111 "$(state 0 0 0 1 0 1)"
wait_for 10 eval 'timer_heard; [ "$TIMER" = "lamp=0 left=--:--:--" ]' ||
    fail "stopped, the screen reader holds the timer as $TIMER"
echo "ok - stopped: the screen reader holds the lamp out and no time left"

# The alarm, for two hours on (never due during the test), armed and stopped from the tray.
arm_alarm $(( (10#$(date +%H) + 2) % 24 ))
expect "the alarm armed" 010111 "$(state 0 1 0 1 0 1)"
tray_choose "Down Return" eval '! lamp_lit'
expect "Остановить будильник" 000111 "$(state 0 0 0 1 0 1)"

# The timer's message comes while the window is in the tray: the reader hears the box come up
# with the message, as a person is told of it; after «Показать» it still holds the box in front
# with the focus; the entries it holds stay true meanwhile.
window_heard; before=${WINDOW%% *}
timer_message_on
arm_timer 6
close_main
wait_for "$T" at tray || fail "close did not hide the window in the tray"
expect_box_in_front "the timer's message"
wait_for 10 box_heard "$before" || fail "the box came up; the screen reader heard $WINDOW"
echo "ok - the screen reader heard the box come up: $WINDOW"
# «Остановить таймер» stays on after the completion, until it is chosen.
expect "the box open, the window in the tray" 101011 "$(state 1 0 1 0 0 1)"
tray_choose "Down Down Return" at shown
expect_box_in_front "Показать with the box open"
# The box stays the active window (the tray menu does not take that from it), and the focus
# comes back to its button.
wait_for 10 focus_heard "push button OK in alert Будильник таймер" ||
    fail "Показать with the box open: the screen reader holds the focus on $FOCUS"
window_heard
[ "${WINDOW#* }" = "alert Будильник таймер: Готово!" ] ||
    fail "Показать with the box open: the screen reader holds $WINDOW as the window in front"
echo "ok - «Показать» brought the box back in front, with the focus, as the screen reader holds it"
close_box "the timer's message"
wait_for "$T" active_is "$WIN" || fail "the window did not get the focus back from the box"
expect "the box closed" 100111 "$(state 1 0 0 1 0 1)"

# The open-file dialog of «+», as a reader walking through it hears it: Qt's own texts are
# Russian like the program's.
window_heard; before=${WINDOW%% *}
open_file_dialog
DIALOG=$MENU
dialog_heard() { window_heard; [ "${WINDOW%% *}" -gt "$before" ] && [[ ${WINDOW#* } == dialog* ]]; }
wait_for 10 dialog_heard || fail "the open-file dialog came up; the screen reader heard $WINDOW"
ask words
english=$(grep -oE 'Look in|File name|Files of type|All Files|Open|Cancel|Back|Forward|Parent Directory|New Folder|Detail View|List View' <<<"$ANSWER" | sort -u | tr '\n' ' ' || true)
[ -z "$english" ] || fail "the screen reader hears English in the open-file dialog: $english($ANSWER)"
grep -q 'Отмена' <<<"$ANSWER" || fail "the screen reader hears no «Отмена» in the open-file dialog: $ANSWER"
echo "ok - the screen reader hears the open-file dialog in Russian: $ANSWER"
give "$DIALOG" "alarm.box: closed" xdotool key Escape
wait_for "$T" eval '! viewable "$DIALOG"' || fail "Escape did not close the open-file dialog"
wait_for "$T" active_is "$WIN" || fail "the window did not get the focus back from the dialog"

switch_stay_on_top
expect "Поверх окон on" 100111 "$(state 1 0 0 1 1 1)"

switch_hide_in_tray
expect "Сворачивать в трей off" 100111 "$(state 1 0 0 1 1 0)"

switch_stay_on_top
expect "Поверх окон off" 100111 "$(state 1 0 0 1 0 0)"

choose_exit
echo "1 passed, 0 failed"
