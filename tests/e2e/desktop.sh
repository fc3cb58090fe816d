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
    [ -n "${E2E_SHOTS:-}" ] && [ -n "${DISPLAY:-}" ] && import -window root "$E2E_SHOTS/fail-$$.png" 2>/dev/null
    exit 1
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

start_desktop() {   # start_desktop [tray]
    # The program sees only the session bus a script gives it, never the caller's.
    unset DBUS_SESSION_BUS_ADDRESS
    # A display of our own: low numbers are left to real sessions, and a server that is
    # still shutting down on a number is skipped (ours must be the one that answers).
    local display xvfb started=""
    for display in $(shuf -i 140-400 -n 40); do
        [ -e "/tmp/.X$display-lock" ] && continue
        Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
        if wait_for 10 xdpyinfo -display ":$display" && sleep 0.2 && kill -0 "$xvfb" 2>/dev/null; then
            pids+=("$xvfb")
            started=1
            break
        fi
        kill "$xvfb" 2>/dev/null || true
    done
    [ -n "$started" ] || fail "Xvfb did not start"
    export DISPLAY=":$display"
    local wm_log; wm_log=$(mktemp)
    openbox >"$wm_log" 2>&1 & pids+=($!)
    # The window manager grabs the server while it starts; clients connecting meanwhile may fail.
    wait_for 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "no window manager on $DISPLAY: $(cat "$wm_log")"
    if [ "${1:-}" = tray ]; then
        local trayer_log attempt
        trayer_log=$(mktemp)
        for attempt in 1 2 3; do
            trayer --edge bottom --align right --widthtype pixel --width 100 \
                   --heighttype pixel --height 30 >"$trayer_log" 2>&1 & pids+=($!)
            wait_for 5 xdotool search --class trayer && break
        done
        xdotool search --class trayer >/dev/null || fail "no tray host on $DISPLAY: $(cat "$trayer_log")"
    fi
    sleep 0.5
}

# Starts the program; sets APP (pid) and WIN (main window).
start_app() {
    "$APP_BIN" >"$LOG" 2>&1 & APP=$!
    pids+=("$APP")
    wait_for 10 xdotool search --onlyvisible --name '^БудильникТаймер$' || fail "no main window"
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
wm_state() { xprop -id "$WIN" WM_STATE 2>/dev/null | awk -F': ' '/window state/ {print $2}'; }

wait_app_exit() {  # waits for the program to end; its exit code goes into RC
    RC=0
    local end=$((SECONDS + 10))
    local state
    while state=$(ps -o stat= -p "$APP") && [[ $state != Z* ]]; do
        [ $SECONDS -lt $end ] || fail "program did not end"
        sleep 0.1
    done
    wait "$APP" || RC=$?
}

tray_menu() {  # tray_menu KEYS...: opens the tray menu and presses the keys
    local icon; icon=$(tray_icon) || fail "no tray icon"
    local before; before=$(xdotool search --onlyvisible --pid "$APP" 2>/dev/null | wc -l)
    xdotool mousemove --window "$icon" 11 14 click 3
    # The menu is a new visible window of the program's; wait for it before typing.
    wait_for 10 bash -c "[ \$(xdotool search --onlyvisible --pid $APP 2>/dev/null | wc -l) -gt $before ]" \
        || fail "the tray menu did not open"
    sleep 1 # mapped is not yet grabbing the keyboard, on a slow (sanitizer) build least of all
    [ -n "${E2E_SHOTS:-}" ] && import -window root "$E2E_SHOTS/menu-$$.png" 2>/dev/null
    xdotool key "$@"
}
