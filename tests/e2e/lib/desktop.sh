# Shared by the end-to-end scripts: a private X server with a window manager,
# and optionally a tray host, torn down on exit; what a failure keeps. The program's side
# (program.sh) and a person's steps (person.sh) come with it.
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
        if out=$(xdotool search "$@" 2>"$err"); then
            rm -f "$err"
            out=$(not_frames <<<"$out")
            echo "$out"
            [ -n "$out" ]
            return
        fi
        grep -q 'X Error' "$err" || { rm -f "$err"; echo "$out"; return 1; }
    done
    rm -f "$err"
    return 1
}

# The windows listed on standard input but the frames that GNOME Shell 48 draws around X
# windows in a client of its own (mutter-x11-frames), each named as the window it frames.
not_frames() {
    local w
    while read -r w; do
        [ -n "$w" ] || continue
        xprop -id "$w" WM_CLASS 2>/dev/null | grep -q '"mutter-x11-frames"' || echo "$w"
    done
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
# connections; one that cannot have it ends, and another number is tried. Its screen is
# $E2E_SCREEN pixels (1280x1024 unless told), the largest that RandR may set it to later.
start_x_server() {
    server_told() { grep -q . "$dfile" || ! alive "$XVFB"; }
    local dfile display="" attempt n
    dfile=$(mktemp); XVFB_LOG=$(mktemp)
    for attempt in 1 2 3 4 5; do
        n=$(shuf -i 100-999 -n 1)
        [ -e "/tmp/.X$n-lock" ] && continue
        grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix && continue
        Xvfb ":$n" -displayfd 3 -screen 0 "${E2E_SCREEN:-1280x1024}x24" -nolisten tcp 3>"$dfile" >"$XVFB_LOG" 2>&1 &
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
    # the test machine's, not the program's: it is said, and a new server is started. (kwin, a
    # Qt program, says "could not connect to display".)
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
        if alive "$wm_pid" || ! grep -qiE "open.*display|connect to display" "$wm_log"; then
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

# A StatusNotifierItem host of the test's own on the session bus (tests/e2e/helpers/sni_host.cpp);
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
read_sni_menu() { sni menu; ROWS=${REPLY#menu }; }
expect_sni() { expect_place_read read_sni_menu "$@"; }

# Whether a notification area owns the screen's tray selection.
tray_host() {
    local owner
    owner=$(x11probe tray-owner 2>/dev/null) && [ -n "$owner" ] && [ "$owner" != 0x0 ]
}

X11PROBE=${X11PROBE:-$(dirname "$APP_BIN")/tests/x11probe}
SNI_HOST=${SNI_HOST:-$(dirname "$APP_BIN")/tests/sni_host}
x11probe() { QT_QPA_PLATFORM=xcb "$X11PROBE" "$@"; }
TEST_SM=${TEST_SM:-$(dirname "$APP_BIN")/tests/test_session_manager}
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

# Any window as the X server and the window manager have it.
win_state() { xprop -id "$1" WM_STATE 2>/dev/null | awk -F': ' '/window state/ {print $2}'; }
# iconic_and_back WINDOW: the window made iconic (WM_STATE Iconic, _NET_WM_STATE with
# _NET_WM_STATE_HIDDEN, which Qt asks for beside it where the window manager has it) and, as
# soon as the program has read that (its log says), normal again, as mutter 48 does to a window
# it maps while it frames it. (xprop cannot give WM_STATE its own type, which Qt reads it by;
# and Qt reads the properties anew at each change: two changes at once read as the last.)
iconic_and_back() {
    python3 - "$1" "$LOG" "$T" <<'PY'
import ctypes, sys, time
c = ctypes
x = c.CDLL("libX11.so.6")
x.XOpenDisplay.restype = c.c_void_p
x.XOpenDisplay.argtypes = [c.c_char_p]
x.XInternAtom.restype = c.c_ulong
x.XInternAtom.argtypes = [c.c_void_p, c.c_char_p, c.c_int]
x.XChangeProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_ulong, c.c_int, c.c_int,
                              c.c_void_p, c.c_int]
x.XGetWindowProperty.argtypes = [c.c_void_p, c.c_ulong, c.c_ulong, c.c_long, c.c_long, c.c_int,
                                 c.c_ulong, c.POINTER(c.c_ulong), c.POINTER(c.c_int),
                                 c.POINTER(c.c_ulong), c.POINTER(c.c_ulong),
                                 c.POINTER(c.POINTER(c.c_ulong))]
x.XFlush.argtypes = [c.c_void_p]
x.XFree.argtypes = [c.c_void_p]
x.XCloseDisplay.argtypes = [c.c_void_p]
window, log, timeout = int(sys.argv[1], 0), sys.argv[2], float(sys.argv[3])
def reports():
    with open(log, encoding="utf-8", errors="replace") as f:
        return sum("native report" in l and "WindowMinimized" in l for l in f)
d = x.XOpenDisplay(None)
if not d:
    sys.exit("no display")
atom = lambda name: x.XInternAtom(d, name, 0)
WM_STATE, NET_WM_STATE, HIDDEN, ATOM = atom(b"WM_STATE"), atom(b"_NET_WM_STATE"), atom(b"_NET_WM_STATE_HIDDEN"), 4
kind, fmt, n, after, data = c.c_ulong(), c.c_int(), c.c_ulong(), c.c_ulong(), c.POINTER(c.c_ulong)()
x.XGetWindowProperty(d, window, NET_WM_STATE, 0, 64, 0, ATOM, c.byref(kind), c.byref(fmt), c.byref(n),
                     c.byref(after), c.byref(data))
states = [data[i] for i in range(n.value)] if data else []
if data:
    x.XFree(data)
def put(prop, kind, values):
    x.XChangeProperty(d, window, prop, kind, 32, 0, (c.c_long * len(values))(*values), len(values))
    x.XFlush(d)
before = reports()
put(NET_WM_STATE, ATOM, states + [HIDDEN])
put(WM_STATE, WM_STATE, [3, 0])  # IconicState, no icon window
end = time.monotonic() + timeout
while reports() == before and time.monotonic() < end:
    time.sleep(0.002)
put(WM_STATE, WM_STATE, [1, 0])  # NormalState
put(NET_WM_STATE, ATOM, states)
x.XCloseDisplay(d)
if reports() == before:
    sys.exit("the program did not read the iconic state")
PY
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
desktop_of() { xprop -id "$1" _NET_WM_DESKTOP 2>/dev/null | awk '{print $3}'; }
current_desktop() { xprop -root _NET_CURRENT_DESKTOP | awk '{print $3}'; }
# Bottom to top, as the window manager stacks them.
stack_index() {
    local i=0 w
    for w in $(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*'); do
        [ "$((w))" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}

source "$(dirname "${BASH_SOURCE[0]}")/program.sh"
source "$(dirname "${BASH_SOURCE[0]}")/person.sh"
