#!/usr/bin/env bash
# A Wayland desktop: weston (headless) with XWayland, and a StatusNotifierItem host of the
# test's own. The program runs through XWayland, as it chooses there; then natively (told by
# QT_QPA_PLATFORM=wayland), where the window's place follows only the program's own commands.
# Each way: rounds of hiding and bringing back, with the tray menu read over D-Bus after each
# step, "О программе", and "Выход" with exit code 0.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
ROUNDS=${E2E_ROUNDS:-8}
unset QT_QPA_PLATFORM   # the program chooses, as on a user's desktop

start_weston
start_sni_host

# ---- Through XWayland ----
start_app
sni_item
expect_sni shown "$MENU_SHOWN" "XWayland, start"
for round in $(seq 1 "$ROUNDS"); do
    x11probe close "$WIN"   # as the title bar's close button does
    expect_sni tray "$MENU_TRAY" "XWayland round $round, closed"
    sni activate
    expect_sni shown "$MENU_SHOWN" "XWayland round $round, activated"
    # A minimise asked of the compositor: the menu agrees with where the window is, and
    # activation brings it back. weston's X window manager says whether it minimises at all
    # (EWMH's hidden state among what it supports): weston 10's does not, and leaves it shown.
    xdotool windowminimize "$WIN"
    if xprop -root _NET_SUPPORTED | grep -q _NET_WM_STATE_HIDDEN; then
        expect_sni tray "$MENU_TRAY" "XWayland round $round, minimised"
        sni activate
        expect_sni shown "$MENU_SHOWN" "XWayland round $round, activated after minimise"
    else
        expect_sni shown "$MENU_SHOWN" "XWayland round $round, minimise not done by weston"
    fi
    echo "ok - XWayland round $round"
done
sni "click О программе"
wait_for "$T" thanks_shown || fail "XWayland: О программе showed no thanks window"
echo "ok - XWayland: О программе"
sni "click Выход"
expect_clean_exit "XWayland: Выход"
echo "ok - XWayland: Выход ends with exit code 0"

# ---- Natively on Wayland ----
# Where the main window is, read off the program's own protocol log: its toplevel exists
# (shown) or was destroyed (hidden). libwayland names an object "xdg_toplevel@17" up to 1.22
# and "xdg_toplevel#17" from 1.23 (Debian 13).
wl_object='xdg_toplevel[@#][0-9]+'
wl_place() {
    awk -v object="$wl_object" '
         $0 ~ "-> " object "\\.set_title\\(\"БудильникТаймер\"\\)" { match($0, object); cur = substr($0, RSTART, RLENGTH); p = "shown" }
         cur != "" && index($0, "-> " cur ".destroy()") { p = "hidden" }
         END { print p }' "$LOG"
}
wl_at() { [ "$(wl_place)" = "$1" ]; }
toplevels() { grep -acE -- "-> $wl_object\\.set_title\\(\"БудильникТаймер\"\\)" "$LOG"; }
expect_wl() {
    wait_for "$T" wl_at "$1" || fail "$3: the window is $(wl_place), not $1"
    sni menu
    [ "${REPLY#menu }" = "$2" ] || fail "$3: the window is $1 but the tray menu reads ${REPLY#menu }, not $2"
}
# Under the leak checker: Qt's Wayland platform loads Mesa's EGL driver to learn whether windows
# get decorations, and on some machines the driver leaks from a module it unloads before the
# program ends. The fast unwinder's stack stops in that unloaded module, which no suppression can
# name; the full unwinder's reaches the driver's library, which tests/lsan.supp leaves out.
QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}fast_unwind_on_malloc=0" \
    "$APP_BIN" >"$LOG" 2>&1 & APP=$!
pids+=("$APP")
sni_item
expect_wl shown "$MENU_SHOWN" "Wayland, start"
for round in $(seq 1 "$ROUNDS"); do
    sni "click Свернуть"
    expect_wl hidden "$MENU_TRAY" "Wayland round $round, Свернуть"
    sni activate
    expect_wl shown "$MENU_SHOWN" "Wayland round $round, activated"
    [ "$(toplevels)" = $((round + 1)) ] || fail "Wayland round $round: $(toplevels) main windows made"
    echo "ok - Wayland round $round"
done
sni "click О программе"
wait_for "$T" grep -aqF 'set_title(""Сказать спасибо"")' "$LOG" ||
    fail "Wayland: О программе showed no thanks window"
echo "ok - Wayland: О программе"
sni "click Выход"
expect_clean_exit "Wayland: Выход"
echo "ok - Wayland: Выход ends with exit code 0"
echo "1 passed, 0 failed"
