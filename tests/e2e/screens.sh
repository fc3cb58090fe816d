#!/usr/bin/env bash
# Every window of the program stays where the person can see it as the screens change under
# the window manager $E2E_WM: the main window, a completion's box and the thanks window, open on
# a monitor that is then removed (two RandR monitors on one X screen) or on the part of the screen
# that a lowered resolution takes away, end wholly on what is left; the main window comes back
# there with «Показать» from the tray, and from a minimise on the task bar; windows on the
# monitor that stays are not moved. E2E_ONLY=PATTERN runs only the cases whose names match.
APP_BIN=$1
LOG=$(mktemp)
# Room for two monitors side by side: RandR sets the screen no larger than it started.
E2E_SCREEN=2560x1024
source "$(dirname "$0")/lib/desktop.sh"
start_desktop tray

# ---- The screens, as RandR has them ----
# Two monitors on the one X screen (the left one on its output), or the output alone. Monitors
# set by a client last while another holds the server (the window manager does): Xvfb resets
# when its last client leaves.
set_monitors() {
    xrandr --setmonitor L 1280/338x1024/271+0+0 screen >/dev/null
    xrandr --setmonitor R 1280/338x1024/271+1280+0 none
}
# A smaller mode the output can take: the resolution lowered, as a person sets it.
xrandr --newmode small 108 1280 1328 1440 1688 1024 1025 1028 1066
xrandr --addmode screen small
set_layout() {
    local count
    case $1 in
        two) set_monitors; count=2 ;;
        one) count=1 ;;
        *) fail "unknown layout $1" ;;
    esac
    wait_for "$T" eval '[ "$(monitors | wc -l)" = '$count' ]' ||
        fail "layout $1: the monitors are $(monitors | tr '\n' ';')"
}
reset_layout() {
    xrandr --delmonitor L >/dev/null 2>&1 || true
    xrandr --delmonitor R >/dev/null 2>&1 || true
    xrandr --output screen --mode 2560x1024 --fb 2560x1024
    wait_for "$T" eval '[ "$(monitors)" = "2560 1024 0 0" ]' || fail "the screen is not whole again: $(monitors)"
}
change() {
    step "screens: $1"
    case $1 in
        remove-right) xrandr --delmonitor R ;;
        lower) xrandr --output screen --mode small --fb 1280x1024 ;;
        *) fail "unknown change $1" ;;
    esac
}
# The monitors there are, one "WIDTH HEIGHT X Y" a line.
monitors() {
    xrandr --listmonitors | awk 'NR > 1 { split($3, g, /[\/x+]/); print g[1], g[3], g[5], g[6] }'
}

# ---- The windows, frames included ----
# frame WINDOW: "LEFT TOP WIDTH HEIGHT" of the window with the window manager's frame.
frame() {
    local x y w h l r t b
    read -r x y w h < <(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $4}
        /Absolute upper-left Y/ {y = $4} /^ *Width:/ {w = $2} /^ *Height:/ {h = $2}
        END {print x, y, w, h}')
    IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed 's/.*= //')
    echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}
# on_a_monitor WINDOW: the window's frame lies wholly on one of the monitors there are.
on_a_monitor() {
    local fx fy fw fh mw mh mx my
    read -r fx fy fw fh <<<"$(frame "$1")"
    while read -r mw mh mx my; do
        [ "$fx" -ge "$mx" ] && [ "$fy" -ge "$my" ] &&
            [ $((fx + fw)) -le $((mx + mw)) ] && [ $((fy + fh)) -le $((my + mh)) ] && return 0
    done < <(monitors)
    return 1
}
# move_to WINDOW X Y: the person drags the window there; returns once its frame's left edge is
# on the side of x = 1280 that X is on.
side_of() { [ "$(($(frame "$1" | cut -d' ' -f1) >= 1280))" = "$(($2 >= 1280))" ]; }
move_to() {
    step "move $1 to $2,$3"
    xdotool windowmove "$1" "$2" "$3"
    wait_for "$T" side_of "$1" "$2" || fail "the window $1 did not go to $2,$3: $(frame "$1")"
    wait_for "$T" on_a_monitor "$1" || fail "the window $1 is not on one monitor at $2,$3: $(frame "$1")"
}
looked() { said "screens changed: $1"; }

# The cases share their steps:
#   layout  two monitors side by side ("two"), or the output alone ("one")
#   side    where the person put the windows: on the right half (the monitor that goes, or the
#           part of the screen the lowered resolution takes away), or on the left
#   main    where the main window is when the screens change: on screen, in the tray (then
#           brought back with «Показать»), or minimised on the task bar without the tray option
#           (then brought back as a task bar does, by activating it)
#   change  the right monitor removed, or the resolution lowered to 1280x1024
#   expect  the windows moved wholly onto a monitor that is left, or not moved at all
cases=(
    # name                                        layout side  main   change        expect
    "a monitor removed                            two    right shown  remove-right  moved"
    "a monitor removed, the window in the tray    two    right tray   remove-right  moved"
    "a monitor removed, the window minimised      two    right minimised remove-right moved"
    "the resolution lowered                       one    right shown  lower         moved"
    "a monitor removed, the windows on the other  two    left  shown  remove-right  unchanged"
)
menu_stops 1 0   # the timer armed once: «Остановить таймер» is on
for row in "${cases[@]}"; do
    name=${row%%  *}; [[ $name == ${E2E_ONLY:-*} ]] || continue
    read -r layout side main change expect <<<"$(echo "$row" | awk '{print $(NF-4), $(NF-3), $(NF-2), $(NF-1), $NF}')"
    step "case: $name"
    set_layout "$layout"
    start_app_in_front
    wait_for "$T" tray_icon || fail "$name: no tray icon in the tray host"
    [ "$main" != minimised ] || switch_hide_in_tray
    # A completion's box, then the thanks window from the tray menu's «О программе», which
    # answers while the box is open.
    timer_message_on
    arm_timer 1
    expect_box_in_front "$name"
    tray_choose "Up Up Return" thanks_shown
    THANKS=$(thanks)
    if [ "$side" = right ]; then x=1400; else x=60; fi
    move_to "$WIN" "$x" 60
    move_to "$THANKS" $((x + 560)) 60
    move_to "$BOX" $((x + 100)) 600
    declare -A before=()
    for w in "$WIN" "$THANKS" "$BOX"; do before[$w]=$(frame "$w"); done
    if [ "$main" != shown ]; then
        xdotool windowminimize "$WIN"
        wait_for "$T" at "$main" || fail "$name: minimised, the window is $(place), not $main"
    fi
    seen_main=$(looked TForm1) seen_thanks=$(looked TForm2) seen_box=$(looked QMessageBox)
    change "$change"
    case $main in
        tray) tray_choose "Down Down Return" at shown ;;
        minimised) step "activate $WIN"; xdotool windowactivate "$WIN" ;;
    esac
    wait_for "$T" at shown || fail "$name: the main window was not brought back: $(place)"
    if [ "$expect" = moved ]; then
        for w in "$WIN" "$THANKS" "$BOX"; do
            wait_for "$T" on_a_monitor "$w" ||
                fail "$name: the window $w is at $(frame "$w"), not on a monitor: $(monitors | tr '\n' ';')"
        done
    else
        # The program has looked at each window in the new screens, and moved none.
        wait_for "$T" eval '[ "$(looked TForm1)" -gt "$seen_main" ] && [ "$(looked TForm2)" -gt "$seen_thanks" ] &&
                            [ "$(looked QMessageBox)" -gt "$seen_box" ]' ||
            fail "$name: the program did not look at its windows in the new screens"
        for w in "$WIN" "$THANKS" "$BOX"; do
            [ "$(frame "$w")" = "${before[$w]}" ] ||
                fail "$name: the window $w moved from ${before[$w]} to $(frame "$w")"
        done
    fi
    # The box still answers where it is now.
    close_box "$name"
    x11probe close "$THANKS"
    wait_for "$T" eval '! thanks_shown' || fail "$name: the thanks window did not close"
    kill -TERM "$APP"
    expect_clean_exit "$name: SIGTERM"
    reset_layout
    echo "ok - $name: the windows $expect"
done
echo "1 passed, 0 failed"
