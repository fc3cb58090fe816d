# What a person does in the program's windows: its controls found by their names in the form,
# the window's menu, the open-file dialog, a clock armed, a message box met. Sourced by
# desktop.sh.

CONTROLS_MAP=${CONTROLS_MAP:-$(dirname "$APP_BIN")/tests/controls_map}

# The main window's controls by their names in the form ("tab:CAPTION" for a tab, "menu:TITLE"
# for the menu bar), as "X Y LEFT TOP WIDTH HEIGHT" in the window: measured by the program's
# own form, drawn off screen and with no bus (so that no second tray icon comes up).
declare -A CONTROL=()
learn_controls() {
    local name kind rest
    while IFS='|' read -r name kind rest; do
        CONTROL[$name]=${rest//|/ }
    done < <(DBUS_SESSION_BUS_ADDRESS=disabled: QT_QPA_PLATFORM=offscreen "$CONTROLS_MAP" 2>/dev/null)
    [ -n "${CONTROL[Button1]:-}" ] || fail "the main window's controls could not be measured"
}
# control NAME: AT holds "X Y LEFT TOP WIDTH HEIGHT" of the control NAME, in the screen's
# pixels at the display scale ZOOM (per cent, 100 unless set).
control() {
    local i
    [ -n "${CONTROL[Button1]:-}" ] || learn_controls
    [ -n "${CONTROL[$1]:-}" ] || fail "the main window has no control $1"
    read -r -a AT <<<"${CONTROL[$1]}"
    for i in "${!AT[@]}"; do AT[i]=$((AT[i] * ${ZOOM:-100} / 100)); done
}
# ---- Each input as a person gives it ----
# A person acts on a window they see in front of them with nothing of the program's over it,
# and sees that the program took what they did before they go on. On a busy machine a click
# sent sooner, while a box or dialog was still closing or the window manager still bringing the
# window up, was lost.

# said PATTERN: how many lines of the program's debug log match PATTERN.
said() { local n; n=$(grep -ac -e "$1" "$LOG" 2>/dev/null) || true; echo "${n:-0}"; }
# modal_over WIN: a box or dialog of the program's other than WIN is on screen, or still closing.
modal_over() {
    local w
    for w in $(app_windows); do
        [ "$w" != "$1" ] && xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MODAL &&
            return 0
    done
    return 1
}
# can_take_input WIN: WIN is on screen, in front (where the window manager says which window
# is; weston's X window manager does not) and nothing of the program's is over it.
can_take_input() {
    viewable "$1" || return 1
    if xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -q 'window id'; then
        # The window manager says which window it activated before the X server has its focus.
        active_is "$1" && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ] || return 1
    fi
    ! modal_over "$1"
}
# give WIN WORD COMMAND...: gives an input (COMMAND: a click, keys) to WIN once it can take
# it, then waits for the program's word that it took it: one more line of its log matching
# WORD. An input the program never got (no word within TAKEN seconds) is given again, after
# the same wait; one it took is never given twice. offer: the same input given once, false
# when it was not taken.
# The Windows release under Wine says nothing that reaches us (a program without a console logs
# to the debugger): there the input is given once, and the caller waits for what it does.
TAKEN=${E2E_TAKEN:-10}
offer() {
    local win=$1 word=$2 before; shift 2
    wait_for "$T" can_take_input "$win" ||
        fail "$win never could take input (viewable: $(viewable "$win" && echo yes || echo no), active $(xdotool getactivewindow 2>/dev/null), a box over it: $(modal_over "$win" && echo yes || echo no)) for: $*"
    before=$(said "$word")
    "$@"
    [ "$(said 'alarm\.')" != 0 ] || return 0
    wait_for "$TAKEN" eval '[ "$(said "$word")" -gt '"$before"' ]' && return 0
    echo "# the program never got: $* (no «$word» within $TAKEN s)" >&2
    step "not taken: $*"
    return 1
}
give() {
    local attempt
    for attempt in 1 2 3; do
        offer "$@" && return 0
    done
    shift 2
    fail "the program never took: $*"
}
# click_on NAME: a click on the middle of the control NAME, as a person aims, once the window
# can take it. click_over_box NAME: the same click while a box or dialog is over the window.
click_over_box() {
    control "$1"
    step "click $1"
    xdotool mousemove --window "$WIN" "${AT[0]}" "${AT[1]}" click 1
}
click_on() {
    wait_for "$T" can_take_input "$WIN" || fail "the window cannot take a click on $1"
    click_over_box "$1"
}
# press NAME: a click on the button NAME, given until the program has taken its command.
press() { give "$WIN" "alarm.command: command $1\$" click_on "$1"; }

# window_menu "KEYS": opens the main window's menu «Основа» with a click and presses the keys in
# it (its first entry is «Поверх окон», its second «Сворачивать в трей»).
window_menu() {
    local before
    focus_window "$WIN"
    wait_for "$T" input_free || fail "a menu still holds the input before «Основа» is opened"
    before=$(app_windows)
    click_on "menu:Основа"
    wait_for "$T" new_window "$before" || fail "the menu «Основа» did not open"
    wait_for "$T" input_held || fail "the menu «Основа» never took the input"
    # shellcheck disable=SC2086
    xdotool key $1
    wait_for "$T" menu_closed || fail "the menu «Основа» did not close on: $1"
    wait_for "$T" active_is "$WIN" || fail "the window did not get the focus back from its menu"
}
switch_stay_on_top() { window_menu "Down Return"; }             # «Поверх окон»
switch_hide_in_tray() { window_menu "Down Down Return"; }       # «Сворачивать в трей»

# choose_file PATH: in the open-file dialog that has just opened (MENU), types PATH and
# presses Return, as a person does; returns once the dialog has closed.
choose_file() {
    local dialog=$MENU attempt
    wait_for "$T" active_is "$dialog" || fail "the open-file dialog does not have the focus"
    for attempt in 1 2 3; do
        # Keys typed while a busy program has not yet taken in its new window go nowhere.
        x11probe settle "$dialog" || fail "the open-file dialog never settled"
        # A name field that a try left empty or astray is typed over, as a person who sees it
        # does (under the sanitizers on a busy machine it was once found empty).
        [ "$attempt" = 1 ] || xdotool key ctrl+a
        xdotool type "$1"
        x11probe settle "$dialog" || fail "the open-file dialog never settled"
        # The name field's completer may show its list and take the first Return, as a person
        # sees and answers with a second one.
        if offer "$dialog" "alarm.box: closed" xdotool key Return ||
            offer "$dialog" "alarm.box: closed" xdotool key Return; then
            wait_for "$T" eval '! viewable '"$dialog" || fail "the open-file dialog did not close"
            return 0
        fi
        echo "# the open-file dialog stayed open after its name and Return twice; typed again" >&2
        step "typed again: $1"
    done
    fail "the open-file dialog never took the name typed: $1"
}
# open_file_dialog: clicks «+» on the timer's tab; MENU is the dialog's window.
open_file_dialog() {
    local before
    before=$(app_windows)
    press Button6
    wait_for "$T" new_window "$before" || fail "the open-file dialog did not open"
}

# ---- A clock and its message box ----
BOX_NAME='^Будильник таймер$'
box() { xdo_search --onlyvisible --name "$BOX_NAME" 2>/dev/null | head -1; }
box_shown() { [ -n "$(box)" ]; }
no_box() { ! box_shown; }
# The box asks the window manager for attention (the task bar calls the person).
attention() { xprop -id "$BOX" _NET_WM_STATE | grep -q DEMANDS_ATTENTION; }
# The box is on screen, viewable, normal and has the focus (the window manager gives it).
expect_box_in_front() {
    wait_for "$T" box_shown || fail "$1: no message box"
    BOX=$(box)
    wait_for "$T" active_is "$BOX" || fail "$1: the box does not have the focus ($(xdotool getactivewindow))"
    viewable "$BOX" && [ "$(win_state "$BOX")" = Normal ] ||
        fail "$1: the box is $(win_state "$BOX"), not on screen"
    # Having the focus, it no longer asks for attention.
    wait_for "$T" eval '! attention' ||
        fail "$1: the box has the focus and still asks for attention"
}
close_box() {  # as a person does: Return in the box that has the focus
    give "$BOX" "alarm.box: closed" xdotool key Return
    wait_for "$T" no_box || fail "$1: the box did not close"
}

# typing_full_screen_when_due SECONDS: the timer (its message on) armed for SECONDS, and the
# person typing in another program's full-screen window (OTHER, process "other") before it rings.
typing_full_screen_when_due() {
    xmessage -name other "another program" >/dev/null 2>&1 & other=$!; pids+=("$other")
    other_window() { xdo_search --onlyvisible --classname '^other$' 2>/dev/null | head -1; }
    wait_for "$T" eval '[ -n "$(other_window)" ]' || fail "no other program"
    OTHER=$(other_window)
    arm_timer "$1"
    x11probe fullscreen "$OTHER"
    xdotool windowactivate --sync "$OTHER"
    wait_for "$T" eval 'xprop -id "$OTHER" _NET_WM_STATE | grep -q FULLSCREEN' ||
        fail "the other program is not full screen"
    xdotool type --delay 50 "typing"
    no_box || fail "the box came before the person was in the other program: a longer timer is needed here"
}

# The lamp of the clock whose tab is shown, lime while that clock runs (both lie in one place).
lamp_lit() {
    control timerStarted
    [ "$(x11probe pixel "$WIN" "${AT[0]}" "${AT[1]}")" = "#00ff00" ]
}
# checked NAME: the check box NAME shows its check mark (dark where the mark crosses the box).
checked() {
    local c
    control "$1"
    c=$(x11probe pixel "$WIN" $((AT[2] + 7)) $((AT[3] + 10)))
    [ $((16#${c:1:2})) -lt 64 ]
}

# Gives the window the focus where the window manager tells which window has it (weston's X
# window manager does not; there a click focuses).
focus_window() {
    if xprop -root _NET_ACTIVE_WINDOW | grep -q 'window id'; then
        xdotool windowactivate --sync "$1"
    fi
}

# show_tab CAPTION: the tab «Будильник» or «Таймер» clicked, until the program says its page
# is the one on display (the alarm's at first). The Windows release under Wine says nothing
# that reaches us (a program without a console logs to the debugger): there the window's
# picture is waited for to settle.
page_shown() { [ "$(grep -o 'page shown [01]' "$LOG" | tail -1 | grep -o '[01]$' || echo 0)" = "$1" ]; }
show_tab() {
    local page=0
    [ "$1" = Таймер ] && page=1
    if ! grep -q 'alarm\.' "$LOG" 2>/dev/null; then
        click_on "tab:$1"
        x11probe settle "$WIN" || fail "the window never settled after the tab $1"
        return
    fi
    page_shown $page && return
    give "$WIN" "page shown $page" click_on "tab:$1"
    page_shown $page || fail "the tab $1 did not show its page"
}

# Ticks the timer's message option (off at first), on the timer tab.
timer_message_on() {
    focus_window "$WIN"
    show_tab Таймер
    click_on CheckBox1
}

# arm_clock TAB FIELD VALUE: on the tab TAB, types VALUE into the field FIELD and presses
# «Запустить»; returns once the clock's lamp is lit (or its second has already come). The
# window must be on screen.
# type_into FIELD VALUE: the field FIELD emptied and VALUE typed into it, each once the program
# has shown it took the one before.
empty_field() { click_on "$1"; step "empty $1"; xdotool key ctrl+a BackSpace; }
type_into() {
    give "$WIN" "field $1 text \$" empty_field "$1"
    give "$WIN" "field $1 text $2\$" xdotool type "$2"
}
arm_clock() {
    focus_window "$WIN"
    show_tab "$1"
    type_into "$2" "$3"
    press Button1
    wait_for "$T" eval 'lamp_lit || box_shown' || fail "the clock on the tab $1 did not start"
}
arm_timer() { arm_clock Таймер CSpinEdit3 "$1"; }    # for $1 seconds
arm_alarm() { arm_clock Будильник CSpinEdit4 "$1"; } # for $1 o'clock
