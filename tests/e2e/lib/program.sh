# The program under test as the tests see it: started, its main window's place, its tray
# icon and the icon's menu. Sourced by desktop.sh.

# Starts the program; sets APP (pid) and WIN (main window).
start_app() {
    # Only the program joins the test's own session manager, if there is one.
    SESSION_MANAGER=${APP_SESSION_MANAGER:-} "$APP_BIN" >"$LOG" 2>&1 & APP=$!
    pids+=("$APP")
    wait_for "$T" shown || fail "no main window"
    WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
}
# Starts the program and returns once its window is in front, as a person sees it before acting:
# clicks and keys sent while the window manager was still bringing the new window up were lost
# (on a fast machine, right after another program's end, every time).
start_app_in_front() {
    start_app
    x11probe settle "$WIN" || fail "the window never settled"
    wait_for "$T" eval 'active_is "$WIN"' || fail "the new window never came to the front"
}

tray_icon() {  # the program's window embedded in the tray host
    local w
    for w in $(xdo_search --pid "$APP" 2>/dev/null); do
        [ "$w" = "$WIN" ] && continue
        local geo; geo=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')
        # An icon-sized window: the one the tray host embeds.
        if [ -n "$geo" ] && [ "${geo%x*}" -le 48 ]; then echo "$w"; return 0; fi
    done
    return 1
}

shown() { xdo_search --onlyvisible --name '^БудильникТаймер$' | grep -q .; }
hidden() { ! shown; }
app_gone() { ! alive "$APP"; }
wm_state() { win_state "$WIN"; }
visible_windows() { xdo_search --onlyvisible --pid "$APP" 2>/dev/null | wc -l; }

wait_app_exit() {  # waits for the program to end; its exit code goes into RC
    RC=0
    wait_for "$T" app_gone || fail "program did not end"
    wait "$APP" || RC=$?
}
# expect_clean_exit WHAT: the program ends, with exit code 0.
expect_clean_exit() {
    wait_app_exit
    [ "$RC" = 0 ] || fail "$1: exit code $RC"
}
# «Выход», the tray menu's last entry: the program ends with exit code 0.
choose_exit() {
    tray_choose "Up Return" app_gone
    expect_clean_exit "${1:-Выход}"
}
# Closes a window as a person does with the keyboard (alt+F4, through the window manager).
close_window() {
    step "alt+F4 on ${1:-$WIN}"
    xdotool windowactivate --sync "${1:-$WIN}" key --clearmodifiers alt+F4
}
# close_main: the main window closed so, where closing takes it to the tray or the task bar,
# given until the program has heard it (it asks for the minimised state): on a busy machine a
# window manager's keys can be lost.
close_main() {
    xdotool windowactivate --sync "$WIN" 2>/dev/null || true
    give "$WIN" "alarm.window.place: ask" close_window
}

# Where the main window is, as the X server and the window manager have it: shown (mapped,
# normal), minimised (iconic) or tray (withdrawn: unmapped, no task-bar entry).
place() {
    local map state
    map=$(xwininfo -id "$WIN" 2>/dev/null | awk '/Map State/ {print $3}')
    state=$(wm_state)
    case "$map/$state" in
        IsViewable/Normal) echo shown ;;
        */Iconic) echo minimised ;;
        IsUnMapped/Withdrawn | IsUnMapped/) echo tray ;;
        *) echo "other($map/$state)" ;;
    esac
}
at() { [ "$(place)" = "$1" ]; }
# A window in the tray must come back as it went, not minimised: one that carries the
# minimised hint there is taken in minimised again by a window manager that reads the hint
# before the program's own request to bring it back.
iconic_hint() { xprop -id "$WIN" WM_HINTS 2>/dev/null | grep -q 'Initial state is Iconic'; }

# The program's visible windows, one id a line, sorted.
app_windows() { xdo_search --onlyvisible --pid "$APP" 2>/dev/null | sort; }
# Sets MENU to a window of the program that is on screen and was not in $1.
new_window() { MENU=$(comm -13 <(echo "$1") <(app_windows) | head -1); [ -n "$MENU" ]; }
menu_closed() { ! xwininfo -id "$MENU" 2>/dev/null | grep -q IsViewable; }

# Each input below is sent once, when what makes it safe is seen: a click on the icon once the
# icon is on screen and no menu holds the keyboard or the pointer any more (a person's next
# click comes after the last menu has gone), keys once the open menu holds them. An input the
# program then drops fails the step.
input_held() { x11probe input-held; }
input_free() { ! x11probe input-held; }

# click_icon "CLICK": clicks the tray icon once it is safe as above, and once a double click's
# time (Qt's 400 ms, and some more) has passed since the last click on it: a click sooner makes
# a double click with that one, and a double click of the right button opens no menu.
ICON_CLICKED=$(mktemp)
click_icon() {
    local icon last now
    # xdotool ends at the first X error, and one comes whenever a window of the program goes
    # while it lists them (a box just closed): the icon is looked for until a listing finds it.
    wait_for "$T" eval 'icon=$(tray_icon)' || fail "no tray icon"
    wait_for "$T" viewable "$icon" || fail "the tray icon is not on screen"
    wait_for "$T" input_free || fail "a menu still holds the input before the tray icon is clicked"
    last=$(cat "$ICON_CLICKED"); now=$(date +%s%3N)
    [ -z "$last" ] || [ $((now - last)) -ge 500 ] || sleep "0.$(printf %03d $((500 - (now - last))))"
    step "click $1 on the tray icon $icon at $(xdotool getwindowgeometry "$icon" | tr -s ' \n' ' ')"
    # shellcheck disable=SC2086
    xdotool mousemove --window "$icon" 11 14 click $1
    date +%s%3N >"$ICON_CLICKED"
}

# Opens the tray menu with one right click on the icon; MENU is its window.
open_menu() {
    local before
    before=$(app_windows)
    click_icon 3
    wait_for "$T" new_window "$before" || fail "a right click on the tray icon opened no menu"
    step "menu $MENU opened"
    wait_for "$T" input_held || fail "the tray menu never took the input"
    [ -n "${E2E_SHOTS:-}" ] && x11probe shot 0 "$E2E_SHOTS/menu-$$.png" 2>/dev/null || true
    return 0
}

# Closes the open menu with one Escape.
close_menu() {
    step "Escape"
    xdotool key Escape
    wait_for "$T" menu_closed || fail "Escape did not close the menu"
    wait_for "$T" input_free || fail "the closed menu still holds the input"
}

# A double click on the tray icon.
tray_double_click() { click_icon "--repeat 2 --delay 80 1"; }

# The tray menu's entries, one digit each (1 enabled, 0 disabled): "Остановить таймер",
# "Остановить будильник", "Показать", "Свернуть", "О программе", "Выход", for the window shown,
# minimised and in the tray. menu_stops TIMER ALARM sets the two stop entries' digits.
menu_stops() {
    MENU_SHOWN=$1${2}0111 MENU_MINIMISED=$1${2}1111 MENU_TRAY=$1${2}1011
}
menu_stops 0 0
# Reads the tray menu's entries, as above. The pointer is moved off the menu first so that no
# entry is drawn highlighted; the reading is taken once two in a row agree.
menu_entries() {
    local rows last="" n
    open_menu
    xdotool mousemove 1 1
    for n in $(seq 1 50); do
        rows=$(x11probe menu-rows "$MENU" 2>/dev/null || true)
        [ ${#rows} = 6 ] && [ "$rows" = "$last" ] && break
        last=$rows
        sleep 0.1
    done
    close_menu
    echo "$rows"
}

# expect_place_read READER PLACE MENU STEP: the window reaches PLACE, stays there while READER
# reads the tray menu into ROWS, and the menu reads MENU.
expect_place_read() {
    local reader=$1; shift
    wait_for "$T" at "$1" || fail "$3: the window is $(place), not $1"
    [ "$1" != tray ] || ! iconic_hint || fail "$3: in the tray, the window carries the minimised hint"
    "$reader"
    [ "$ROWS" = "$2" ] || fail "$3: the window is $1 but the tray menu reads $ROWS, not $2"
    at "$1" || fail "$3: the window went from $1 to $(place) while the menu was read"
}
# expect_place PLACE MENU STEP: the same with the menu read off the screen.
read_tray_menu() { ROWS=$(menu_entries); }
expect_place() { expect_place_read read_tray_menu "$@"; }

# Windows of the program's own beside the main one.
thanks() { xdo_search --onlyvisible --name '^"Сказать спасибо"$' | head -1; }
thanks_shown() { [ -n "$(thanks)" ]; }
# above WINDOW: the window manager keeps WINDOW above others.
above() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }

# tray_choose "KEYS" CHECK...: opens the tray menu, presses the keys and waits until the
# command CHECK succeeds.
tray_choose() {
    local keys=$1; shift
    open_menu
    step "keys $keys"
    # shellcheck disable=SC2086
    xdotool key $keys
    wait_for "$T" "$@" || fail "the tray menu did not do: $* (keys: $keys)"
}
