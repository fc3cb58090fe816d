# Shared by the end-to-end scripts: a private X server with a window manager,
# and optionally a tray host, torn down on exit.
set -euo pipefail

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -n "${E2E_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ] && { import -window root "$E2E_SHOTS/fail-$$.png" 2>/dev/null || true; }
    exit 1
}

# How long any one thing may take to happen: generous, as a busy machine or a sanitizer
# build is slow, but each wait ends as soon as the thing itself is seen.
T=${E2E_TIMEOUT:-30}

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

start_desktop() {   # start_desktop [tray]
    start_bus
    # A display of our own: the server picks a free number itself and tells it once it
    # accepts connections, so no other server (one still shutting down) can answer for it.
    local dfile display
    dfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >/dev/null 2>&1 & pids+=($!)
    wait_for "$T" grep -q . "$dfile" || fail "Xvfb did not start"
    display=$(head -n1 "$dfile")
    rm -f "$dfile"
    export DISPLAY=":$display"
    local wm_log; wm_log=$(mktemp)
    openbox >"$wm_log" 2>&1 & pids+=($!)
    # The window manager grabs the server while it starts; clients connecting meanwhile may fail.
    wait_for "$T" bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "no window manager on $DISPLAY: $(cat "$wm_log")"
    if [ "${1:-}" = tray ]; then
        local trayer_log attempt
        trayer_log=$(mktemp)
        for attempt in 1 2 3; do
            trayer --edge bottom --align right --widthtype pixel --width 100 \
                   --heighttype pixel --height 30 >"$trayer_log" 2>&1 & pids+=($!)
            wait_for "$T" xdotool search --class trayer && break
        done
        xdotool search --class trayer >/dev/null || fail "no tray host on $DISPLAY: $(cat "$trayer_log")"
    fi
}

# Starts the program; sets APP (pid) and WIN (main window).
start_app() {
    "$APP_BIN" >"$LOG" 2>&1 & APP=$!
    pids+=("$APP")
    wait_for "$T" shown || fail "no main window"
    WIN=$(xdotool search --onlyvisible --name '^БудильникТаймер$' | head -1)
}

tray_icon() {  # the program's window embedded in the tray host
    local w
    for w in $(xdotool search --pid "$APP" 2>/dev/null); do
        [ "$w" = "$WIN" ] && continue
        local geo; geo=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}')
        # An icon-sized window: the one the tray host embeds.
        if [ -n "$geo" ] && [ "${geo%x*}" -le 48 ]; then echo "$w"; return 0; fi
    done
    return 1
}

shown() { xdotool search --onlyvisible --name '^БудильникТаймер$' | grep -q .; }
hidden() { ! shown; }
app_gone() { ! kill -0 "$APP" 2>/dev/null || [[ $(ps -o stat= -p "$APP") == Z* ]]; }
wm_state() { xprop -id "$WIN" WM_STATE 2>/dev/null | awk -F': ' '/window state/ {print $2}'; }
visible_windows() { xdotool search --onlyvisible --pid "$APP" 2>/dev/null | wc -l; }

wait_app_exit() {  # waits for the program to end; its exit code goes into RC
    RC=0
    wait_for "$T" app_gone || fail "program did not end"
    wait "$APP" || RC=$?
}

menu_open() { [ "$(visible_windows)" -gt "$1" ]; }

# tray_choose "KEYS" CHECK...: opens the tray menu, presses the keys and waits until the
# command CHECK succeeds. A menu on screen may not hold the keyboard yet, and keys typed
# before it does are lost: then the menu is closed and opened again. After a menu closed that
# fast, Qt swallows the next click on the icon, so the click is repeated until a menu shows.
tray_choose() {
    local keys=$1; shift
    local attempt click icon before
    for attempt in 1 2 3 4 5; do
        icon=$(tray_icon) || fail "no tray icon"
        before=$(visible_windows)
        for click in 1 2 3 4; do
            menu_open "$before" && break
            xdotool mousemove --window "$icon" 11 14 click 3
            wait_for 8 menu_open "$before" && break
        done
        menu_open "$before" || fail "the tray menu did not open"
        [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/menu-$$.png" 2>/dev/null || true
        # shellcheck disable=SC2086
        xdotool key $keys
        wait_for 10 "$@" && return 0
        echo "# the menu lost the keys ($keys), attempt $attempt; again" >&2
        xdotool key Escape
        wait_for "$T" eval '! menu_open "$before"' || fail "the tray menu did not close"
        wait_for 5 "$@" && return 0
    done
    fail "the tray menu did not do: $*"
}
