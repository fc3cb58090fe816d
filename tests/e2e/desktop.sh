# Shared by the end-to-end scripts: a private X server with a window manager,
# and optionally a tray host, torn down on exit.
set -euo pipefail
# Neither the program nor the helpers join the caller's desktop session.
unset SESSION_MANAGER
# The program says where it puts its window and what its tray icon hears, each line timed, so
# that a failed step can be read against the test's own steps.
export QT_LOGGING_RULES="alarm.*.debug=true${QT_LOGGING_RULES:+;$QT_LOGGING_RULES}"
export QT_MESSAGE_PATTERN='%{time hh:mm:ss.zzz} %{if-category}%{category}: %{endif}%{message}'

# What a failure leaves to be read afterwards: the program's whole output, the logs of the
# window manager, tray host and X server, the test's own steps, the windows and a screenshot,
# in a folder under the test's working folder (E2E_KEEP_DIR elsewhere).
STEPS=$(mktemp)
step() { echo "$(date +%T.%3N) $*" >>"$STEPS"; }
kept_logs=()
keep_log() { kept_logs+=("$1=$2"); }   # keep_log NAME FILE
keep_failure() {
    local dir entry
    [ -z "${KEPT:-}" ] || return 0
    KEPT=1
    dir=${E2E_KEEP_DIR:-$PWD/e2e-failures}/$(basename "$0" .sh)${E2E_WM:+-$E2E_WM}${E2E_DESKTOP:+-$E2E_DESKTOP}-$(date +%H%M%S)-$$
    mkdir -p "$dir" || return 0
    [ -n "${LOG:-}" ] && cp "$LOG" "$dir/program.log" 2>/dev/null
    cp "$STEPS" "$dir/steps.log" 2>/dev/null
    [ -n "${XVFB_LOG:-}" ] && cp "$XVFB_LOG" "$dir/xserver.log" 2>/dev/null
    for entry in "${kept_logs[@]}"; do cp "${entry#*=}" "$dir/${entry%%=*}.log" 2>/dev/null; done
    if [ -n "${DISPLAY:-}" ]; then
        x11probe shot 0 "$dir/screen.png" 2>/dev/null
        { xwininfo -root -tree; xprop -root _NET_CLIENT_LIST_STACKING _NET_ACTIVE_WINDOW; } \
            >"$dir/windows.txt" 2>&1
    fi
    echo "  kept for reading: $dir" >&2
}

pids=()
cleanup() {
    local p n left
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    # xfwm4 told to end while it starts may hang in its signal handler, and a wait for it would
    # never return: what has not ended within 5 s is killed, and said.
    for n in $(seq 1 50); do
        left=()
        for p in "${pids[@]}"; do alive "$p" && left+=("$p"); done
        [ ${#left[@]} = 0 ] && break
        sleep 0.1
    done
    if [ ${#left[@]} != 0 ]; then
        echo "# killed, as they did not end: $(ps -o comm= -p "${left[*]}" | tr '\n' ' ')" >&2
        kill -KILL "${left[@]}" 2>/dev/null || true
    fi
    wait 2>/dev/null || true
    rm -f "${ICON_CLICKED:-}" "${XVFB_LOG:-}" "$STEPS"
}
trap cleanup EXIT
# A helper command that fails outside any check ends the script through errexit: it names
# itself, so that no step ends without saying which. (Command substitutions run in subshells,
# where a failing command is an answer, not an end.)
set -E
trap 'e2e_rc=$?; [ "$BASH_SUBSHELL" != 0 ] || { echo "FAIL: the command \"$BASH_COMMAND\" failed (exit $e2e_rc)" >&2;
      echo "  in: ${FUNCNAME[*]:-main} (lines $LINENO ${BASH_LINENO[*]})" >&2; app_log_tail; keep_failure; }' ERR
# What the program said last, if it was started.
app_log_tail() {
    [ -n "${LOG:-}" ] && [ -s "$LOG" ] || return 0
    echo "  the program's last words:" >&2
    grep -v XDG_RUNTIME_DIR "$LOG" | tail -n 15 | sed 's/^/    /' >&2 || true
}

fail() {
    echo "FAIL: $*" >&2
    echo "  in: ${FUNCNAME[*]:1} (lines ${BASH_LINENO[*]})" >&2
    step "FAIL: $*"
    app_log_tail
    keep_failure
    exit 1
}

# How long any one thing may take to happen: generous, as a busy machine or a sanitizer
# build is slow, but each wait ends as soon as the thing itself is seen.
T=${E2E_TIMEOUT:-30}

# xdotool search as a listing that holds: xdotool ends at the first X error, which comes
# whenever a window goes while it is looked at (a box or menu just closed), so a listing cut
# short that way is taken again.
xdo_search() {
    local out err n
    err=$(mktemp)
    for n in $(seq 1 20); do
        if out=$(xdotool search "$@" 2>"$err"); then rm -f "$err"; echo "$out"; return 0; fi
        grep -q 'X Error' "$err" || { rm -f "$err"; echo "$out"; return 1; }
    done
    rm -f "$err"
    return 1
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
    local timeout=$1; shift
    local end=$((SECONDS + timeout))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.1
    done
}

# A session bus of the desktop's own, as every desktop session has: the program never
# sees the caller's bus, nor goes without one.
start_bus() {
    local out; out=$(mktemp)
    dbus-daemon --session --nofork --print-address=1 >"$out" 2>/dev/null & pids+=($!)
    wait_for "$T" grep -q . "$out" || fail "no session bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$out")
    export DBUS_SESSION_BUS_ADDRESS
    rm -f "$out"
}

# A process of ours that has not ended (an ended one stays a zombie until waited for).
alive() { kill -0 "$1" 2>/dev/null && [[ $(ps -o stat= -p "$1") != Z* ]]; }

# Whether the X server still runs, and what it said.
x_server_said() {
    if alive "$XVFB"; then echo "Xvfb runs"; else echo "Xvfb has ended"; fi
    grep -v '^$' "$XVFB_LOG" | tail -n 5
}

# start_x_server: a private X server; sets DISPLAY, XVFB and XVFB_LOG. Its display number is
# drawn at random among those that no server holds, by lock file or by socket: a server in
# another file-system root (a chroot or container on the same network) shares the abstract
# sockets that clients try first, but not /tmp. The server tells the number once it accepts
# connections; one that cannot have it ends, and another number is tried.
start_x_server() {
    server_told() { grep -q . "$dfile" || ! alive "$XVFB"; }
    local dfile display="" attempt n
    dfile=$(mktemp); XVFB_LOG=$(mktemp)
    for attempt in 1 2 3 4 5; do
        n=$(shuf -i 100-999 -n 1)
        [ -e "/tmp/.X$n-lock" ] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
        Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >"$XVFB_LOG" 2>&1 &
        XVFB=$!; pids+=($XVFB)
        wait_for "$T" server_told || fail "Xvfb did not start"
        if grep -q . "$dfile"; then display=$(head -n1 "$dfile"); break; fi
    done
    rm -f "$dfile"
    [ -n "$display" ] || fail "no free display for Xvfb"
    export DISPLAY=":$display"
}

# start_desktop [tray]: a private X server with a window manager, $E2E_WM (openbox unless
# told: icewm brings its own tray; openbox and xfwm4 get trayer as tray host).
start_desktop() {
    wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    wm_told() { wm_up || ! alive "$wm_pid"; }
    start_bus
    local wm=${E2E_WM:-openbox} wm_log wm_pid attempt
    wm_log=$(mktemp)
    keep_log window-manager "$wm_log"
    # Now and then (about once in a few hundred starts) a window manager cannot open a display
    # whose server runs and has said it accepts connections; the cause is not known. That is
    # the test machine's, not the program's: it is said, and a new server is started.
    for attempt in 1 2 3; do
        start_x_server
        case $wm in
            openbox) openbox >"$wm_log" 2>&1 & ;;
            icewm) icewm >"$wm_log" 2>&1 & ;;
            xfwm4) xfwm4 --replace --compositor=off >"$wm_log" 2>&1 & ;;
            kwin) kwin_x11 >"$wm_log" 2>&1 & ;;
            xfce4-session) xfce4-session >"$wm_log" 2>&1 & XFCE_SESSION=$! ;;
            *) fail "unknown window manager $wm" ;;
        esac
        wm_pid=$!; pids+=($wm_pid)
        # The window manager grabs the server while it starts; clients connecting meanwhile may
        # fail. A desktop's window manager starting on a busy machine (kwin, with the services
        # it asks for on the bus) has been seen to take 30 s.
        wait_for $((T * 2)) wm_told && wm_up && break
        if alive "$wm_pid" || ! grep -qi "open.*display" "$wm_log"; then
            fail "no window manager on $DISPLAY: $(cat "$wm_log"); $(x_server_said)"
        fi
        echo "# $wm could not open $DISPLAY (start $attempt): $(cat "$wm_log"); $(x_server_said)" >&2
        kill "$XVFB" 2>/dev/null || true
        wait "$XVFB" 2>/dev/null || true
    done
    wm_up || fail "no window manager could open a display of its own"
    [ "${1:-}" = tray ] || return 0
    if [ "$wm" = icewm ]; then   # its task bar holds the notification area
        wait_for "$T" tray_host || fail "icewm has no notification area: $(cat "$wm_log")"
        return 0
    fi
    local trayer_log attempt
    trayer_log=$(mktemp)
    keep_log tray-host "$trayer_log"
    for attempt in 1 2 3; do
        trayer --edge bottom --align right --widthtype pixel --width 100 \
               --heighttype pixel --height 30 >"$trayer_log" 2>&1 & pids+=($!)
        wait_for "$T" tray_host && break
    done
    tray_host || fail "no tray host on $DISPLAY: $(cat "$trayer_log")"
}

# A Wayland desktop: weston on its headless back end, with XWayland for X clients, and a
# session bus. Sets WAYLAND_DISPLAY and DISPLAY (XWayland's).
start_weston() {
    start_bus
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    export XDG_RUNTIME_DIR
    local log=$XDG_RUNTIME_DIR/weston.log
    keep_log weston "$log"
    weston --backend=headless-backend.so --socket=wayland-e2e --xwayland --idle-time=0 \
           --log="$log" >/dev/null 2>&1 & pids+=($!)
    wait_for "$T" grep -q "listening on display :" "$log" || fail "weston did not start: $(cat "$log")"
    # As a Wayland session announces itself to its programs.
    export WAYLAND_DISPLAY=wayland-e2e XDG_SESSION_TYPE=wayland
    DISPLAY=$(grep -o "listening on display :[0-9]*" "$log" | head -1 | awk '{print $4}')
    export DISPLAY
}

# A StatusNotifierItem host of the test's own on the session bus (tests/e2e/sni_host.cpp);
# sni CMD sends it a command and sets REPLY to its answer.
# start_sni_host --desktop PID: drives instead the item of process PID that the desktop's own
# panel hosts.
start_sni_host() {
    coproc SNI { exec "$SNI_HOST" "$@" 2>/dev/null; }
    pids+=("$SNI_PID")
    local line
    read -r -t "$T" line <&"${SNI[0]}" || fail "the notifier host did not start"
    [ "$line" = ready ] || fail "notifier host: $line"
}
sni_item() {  # waits for the program's item to register
    local line
    read -r -t "$T" line <&"${SNI[0]}" || fail "no item registered with the notifier host"
    [[ $line == item* ]] || fail "notifier host: $line"
}
sni() {
    echo "$1" >&"${SNI[1]}"
    read -r -t "$T" REPLY <&"${SNI[0]}" || fail "the notifier host did not answer $1"
    if [[ $REPLY == menu* ]]; then
        local labels
        read -r -t "$T" labels <&"${SNI[0]}" || fail "the notifier host did not list the entries"
        [ "$labels" = "labels Остановить таймер|Остановить будильник|Показать|Свернуть|О программе|Выход" ] ||
            fail "tray menu entries: $labels"
    fi
    [[ $REPLY != error* ]] || fail "notifier host, $1: $REPLY"
}
# expect_sni PLACE MENU STEP: the X window reaches PLACE and the item's menu reads MENU.
expect_sni() {
    wait_for "$T" at "$1" || fail "$3: the window is $(place), not $1"
    [ "$1" != tray ] || ! iconic_hint || fail "$3: in the tray, the window carries the minimised hint"
    sni menu
    [ "${REPLY#menu }" = "$2" ] || fail "$3: the window is $1 but the tray menu reads ${REPLY#menu }, not $2"
    at "$1" || fail "$3: the window went from $1 to $(place) while the menu was read"
}

# Whether a notification area owns the screen's tray selection.
tray_host() {
    local owner
    owner=$(x11probe tray-owner 2>/dev/null) && [ -n "$owner" ] && [ "$owner" != 0x0 ]
}

X11PROBE=${X11PROBE:-$(dirname "$APP_BIN")/tests/x11probe}
SNI_HOST=${SNI_HOST:-$(dirname "$APP_BIN")/tests/sni_host}
x11probe() { QT_QPA_PLATFORM=xcb "$X11PROBE" "$@"; }
TEST_SM=${TEST_SM:-$(dirname "$APP_BIN")/tests/test_session_manager}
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
# pointer_on NAME: xdotool's words that put the pointer on the middle of the control NAME.
pointer_on() {
    local xy=(${CONTROL[$1]:-})
    [ ${#xy[@]} -gt 0 ] || { echo "no-control:$1"; return 1; }
    echo "mousemove --window $WIN ${xy[0]} ${xy[1]}"
}
# click_on NAME: a click on the middle of the control NAME, as a person aims.
click_on() {
    local words
    words=$(pointer_on "$1") || fail "the main window has no control $1"
    step "click $1"
    # shellcheck disable=SC2086
    xdotool $words click 1
}

# A session manager of the test's own (X session management protocol); the program started
# next joins it. Commands go to it with sm_do, and sm_says checks what it answers.
start_session_manager() {
    coproc SM { exec "$TEST_SM" 2>/dev/null; }
    pids+=("$SM_PID")
    sm_in=${SM[1]} sm_out=${SM[0]}
    local line
    read -r -t "$T" line <&"$sm_out" || fail "the session manager did not start"
    [[ $line == SESSION_MANAGER=* ]] || fail "session manager: $line"
    APP_SESSION_MANAGER=${line#SESSION_MANAGER=}
}
sm_do() { echo "$1" >&"$sm_in"; }
sm_says() {  # sm_says LINE: the session manager's next line is LINE
    local got
    read -r -t "$T" got <&"$sm_out" || fail "the session manager said nothing; expected: $1"
    [ "$got" = "$1" ] || fail "the session manager said: $got; expected: $1"
}

# Starts the program; sets APP (pid) and WIN (main window).
start_app() {
    # Only the program joins the test's own session manager, if there is one.
    SESSION_MANAGER=${APP_SESSION_MANAGER:-} "$APP_BIN" >"$LOG" 2>&1 & APP=$!
    pids+=("$APP")
    wait_for "$T" shown || fail "no main window"
    WIN=$(xdo_search --onlyvisible --name '^БудильникТаймер$' | head -1)
    [ -n "${CONTROL[Button1]:-}" ] || learn_controls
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
app_gone() { ! kill -0 "$APP" 2>/dev/null || [[ $(ps -o stat= -p "$APP") == Z* ]]; }
wm_state() { xprop -id "$WIN" WM_STATE 2>/dev/null | awk -F': ' '/window state/ {print $2}'; }
visible_windows() { xdo_search --onlyvisible --pid "$APP" 2>/dev/null | wc -l; }

wait_app_exit() {  # waits for the program to end; its exit code goes into RC
    RC=0
    wait_for "$T" app_gone || fail "program did not end"
    wait "$APP" || RC=$?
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

# Reads the tray menu's entries: one digit each (1 enabled, 0 disabled) for "Остановить
# таймер", "Остановить будильник", "Показать", "Свернуть", "О программе", "Выход". The
# pointer is moved off the menu first so that no entry is drawn highlighted; the reading is
# taken once two in a row agree.
MENU_SHOWN=000111 MENU_MINIMISED=001111 MENU_TRAY=001011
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

# expect_place PLACE MENU STEP: the window reaches PLACE, stays there while the tray menu is
# read, and the menu reads MENU.
expect_place() {
    wait_for "$T" at "$1" || fail "$3: the window is $(place), not $1"
    [ "$1" != tray ] || ! iconic_hint || fail "$3: in the tray, the window carries the minimised hint"
    local rows; rows=$(menu_entries)
    [ "$rows" = "$2" ] || fail "$3: the window is $1 but the tray menu reads $rows, not $2"
    at "$1" || fail "$3: the window went from $1 to $(place) while the menu was read"
}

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
    local dialog=$MENU
    wait_for "$T" active_is "$dialog" || fail "the open-file dialog does not have the focus"
    # Keys typed while a busy program has not yet taken in its new window go nowhere.
    x11probe settle "$dialog" || fail "the open-file dialog never settled"
    xdotool type "$1"
    x11probe settle "$dialog" || fail "the open-file dialog never settled"
    xdotool key Return
    # The name field's completer may show its list and take the first Return, as a person
    # sees and answers with a second one.
    if ! wait_for 5 eval '! viewable '"$dialog"; then
        echo "# the open-file dialog's completer took the first Return; again" >&2
        xdotool key Return
    fi
    wait_for "$T" eval '! viewable '"$dialog" || fail "the open-file dialog did not close"
}
# open_file_dialog: clicks «+» on the timer's tab; MENU is the dialog's window.
open_file_dialog() {
    local before
    before=$(app_windows)
    click_on Button6
    wait_for "$T" new_window "$before" || fail "the open-file dialog did not open"
}

# ---- A clock and its message box ----
BOX_NAME='^Будильник таймер$'
box() { xdo_search --onlyvisible --name "$BOX_NAME" 2>/dev/null | head -1; }
box_shown() { [ -n "$(box)" ]; }
no_box() { ! box_shown; }
win_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk -F': ' '/window state/ {print $2}'; }
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
desktop_of() { xprop -id "$1" _NET_WM_DESKTOP 2>/dev/null | awk '{print $3}'; }
current_desktop() { xprop -root _NET_CURRENT_DESKTOP | awk '{print $3}'; }
# The box is on screen, viewable, normal and has the focus (the window manager gives it).
expect_box_in_front() {
    wait_for "$T" box_shown || fail "$1: no message box"
    BOX=$(box)
    wait_for "$T" active_is "$BOX" || fail "$1: the box does not have the focus ($(xdotool getactivewindow))"
    viewable "$BOX" && [ "$(win_state "$BOX")" = Normal ] ||
        fail "$1: the box is $(win_state "$BOX"), not on screen"
    # Having the focus, it no longer asks for attention.
    wait_for "$T" eval '! xprop -id "$BOX" _NET_WM_STATE | grep -q DEMANDS_ATTENTION' ||
        fail "$1: the box has the focus and still asks for attention"
}
close_box() {  # as a person does: Return in the box that has the focus
    wait_for "$T" active_is "$BOX" || fail "$1: the box does not have the focus"
    xdotool key Return
    wait_for "$T" no_box || fail "$1: the box did not close"
}
# Bottom to top, as the window manager stacks them.
stack_index() {
    local i=0 w
    for w in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
        [ "$((w))" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}

# typing_full_screen_when_due SECONDS: the timer with its message armed for SECONDS, and the
# person typing in another program's full-screen window (OTHER, process "other") before it rings.
typing_full_screen_when_due() {
    xmessage -name other "another program" >/dev/null 2>&1 & other=$!; pids+=("$other")
    other_window() { xdo_search --onlyvisible --classname '^other$' 2>/dev/null | head -1; }
    wait_for "$T" eval '[ -n "$(other_window)" ]' || fail "no other program"
    OTHER=$(other_window)
    timer_message_on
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
    local lamp=(${CONTROL[timerStarted]})
    [ "$(x11probe pixel "$WIN" "${lamp[0]}" "${lamp[1]}")" = "#00ff00" ]
}
# checked NAME: the check box NAME shows its check mark (dark where the mark crosses the box).
checked() {
    local box=(${CONTROL[$1]}) c
    c=$(x11probe pixel "$WIN" $((box[2] + 7)) $((box[3] + 10)))
    [ $((16#${c:1:2})) -lt 64 ]
}

# Gives the window the focus where the window manager tells which window has it (weston's X
# window manager does not; there a click focuses).
focus_window() {
    if xprop -root _NET_ACTIVE_WINDOW | grep -q 'window id'; then
        xdotool windowactivate --sync "$1"
    fi
}

# show_tab CAPTION: the tab «Будильник» or «Таймер» clicked, and its page given time to come up.
show_tab() {
    click_on "tab:$1"
    sleep 0.3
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
arm_clock() {
    focus_window "$WIN"
    show_tab "$1"
    click_on "$2"
    step "type $3"
    xdotool key ctrl+a type "$3"
    click_on Button1
    wait_for "$T" eval 'lamp_lit || box_shown' || fail "the clock on the tab $1 did not start"
}
arm_timer() { arm_clock Таймер CSpinEdit3 "$1"; }    # for $1 seconds
arm_alarm() { arm_clock Будильник CSpinEdit4 "$1"; } # for $1 o'clock
