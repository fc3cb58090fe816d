#!/usr/bin/env bash
# The program beside a bare Qt window (bench/bare_window.cpp), started alternately on one private
# desktop (Xvfb, openbox, trayer, a session bus, accessibility on): start to the first mapped
# window, resident memory 3 s later, CPU a second while idle on screen, and wake-ups a second
# while in the tray (the bare window: minimised). Prints each median and the program's ratio to
# the bare window. BENCH_A11Y=0 leaves accessibility off.
# Usage: bench/startup.sh PROGRAM BARE_WINDOW [runs=5] [idle-seconds=10]
APP_BIN=$1 BARE_BIN=$2 runs=${3:-5} idle=${4:-10}
LOG=$(mktemp)   # the program's own words: the steps wait for what it says
source "$(dirname "$0")/../tests/e2e/lib/desktop.sh"
export LC_ALL=C.UTF-8
start_desktop tray
if [ "${BENCH_A11Y:-1}" != 0 ]; then
    # As on a desktop with a screen reader: the accessibility bus on the session bus, and
    # Qt told to use it even though no screen reader says it is there.
    /usr/libexec/at-spi-bus-launcher >/dev/null 2>&1 & pids+=($!)
    a11y_bus() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
                 org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus | grep -q 'boolean true'; }
    wait_for "$T" a11y_bus || fail "no accessibility bus"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
fi

cpu_ns() { awk '{print $1}' "/proc/$1/schedstat"; }
# Every time one of its threads was switched out: woke up and went back to sleep, or was preempted.
switches() { cat /proc/"$1"/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }

# measure BIN TITLE: prints "start-ms rss-kB idle-cpu-ms-per-s tray-wakeups-per-s
# tray-wakeups-per-s-with-a-timer-armed" (the bare window: minimised, twice the same)
measure() {
    local bin=$1 title=$2 t0 t1 pid win rss c0 c1 w0 w1
    t0=$(date +%s%N)
    "$bin" >/dev/null 2>&1 & pid=$!
    # Looked for every 10 ms, not in a busy loop that would take the CPU from the start-up
    # it times; the figure is a few ms late, alike for both programs.
    local end=$((SECONDS + T))
    until xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || fail "$title: no window mapped within $T s"
        sleep 0.01
    done
    t1=$(date +%s%N)
    win=$(xdotool search --onlyvisible --name "^$title\$" | head -1)
    sleep 3
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
    c0=$(cpu_ns "$pid"); sleep "$idle"; c1=$(cpu_ns "$pid")
    local idle_tray armed_tray
    if [ "$bin" = "$APP_BIN" ]; then
        xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
    else
        xdotool windowminimize --sync "$win"
    fi
    sleep 1
    w0=$(switches "$pid"); sleep "$idle"; w1=$(switches "$pid")
    idle_tray=$(( (w1 - w0) * 100 / idle )) armed_tray=$idle_tray
    if [ "$bin" = "$APP_BIN" ]; then
        # Back on screen, the timer armed for longer than the measurement, into the tray again.
        APP=$pid WIN=$win
        tray_choose "Down Return" shown
        arm_timer 59
        xdotool windowactivate --sync "$win" key --clearmodifiers alt+F4
        sleep 1
        w0=$(switches "$pid"); sleep "$idle"; w1=$(switches "$pid")
        armed_tray=$(( (w1 - w0) * 100 / idle ))
    fi
    kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
    echo "$(( (t1 - t0) / 1000000 )) $rss $(( (c1 - c0) / idle / 1000 )) $idle_tray $armed_tray"
}

measure "$APP_BIN" 'БудильникТаймер' >/dev/null # warm the caches once
measure "$BARE_BIN" bare >/dev/null
app=() bare=()
for i in $(seq "$runs"); do
    app+=("$(measure "$APP_BIN" 'БудильникТаймер')")
    bare+=("$(measure "$BARE_BIN" bare)")
done
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
column() { printf '%s\n' "${@:2}" | awk -v c="$1" '{print $c}' | median; }
report() {  # report NAME COLUMN UNIT SCALE
    local a b
    a=$(column "$2" "${app[@]}"); b=$(column "$2" "${bare[@]}")
    awk -v n="$1" -v a="$a" -v b="$b" -v u="$3" -v s="$4" 'BEGIN {
        printf "%-44s %10.2f %10.2f   %5.2f x\n", n " (" u ")", a / s, b / s, (b > 0 ? a / b : 0) }'
}
printf '%-44s %10s %10s   %s\n' "median of $runs alternating runs" program bare ratio
report "start to first mapped window" 1 ms 1
report "resident memory 3 s after start" 2 MB 1024
report "CPU idle on screen, per second" 3 "ms" 1000
report "wake-ups in the tray, per second" 4 "/s" 100
report "the same with a timer armed" 5 "/s" 100
echo "Targets: start <= 1.3 x, memory <= 1.15 x, idle CPU <= 1.2 x and under 0.1% of a core"
echo "(1 ms a second), at most 0.1 wake-ups a second in the tray, a clock armed or not."
