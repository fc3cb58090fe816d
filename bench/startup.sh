#!/usr/bin/env bash
# Start-up time, resident memory and idle CPU of the real program on a private X server.
# Usage: bench/startup.sh PROGRAM [runs=10] [idle-seconds=30]
set -euo pipefail
if [ -z "${BENCH_ON_XVFB:-}" ]; then
    BENCH_ON_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
app=$1 runs=${2:-10} idle=${3:-30}
export LC_ALL=C.UTF-8

shown() { xdotool search --onlyvisible --name '^БудильникТаймер$' >/dev/null 2>&1; }

# One start: milliseconds until the window is on screen, then the resident memory.
measure() {
    local t0 t1 pid
    t0=$(date +%s%N)
    "$app" >/dev/null 2>&1 & pid=$!
    until shown; do sleep 0.002; done
    t1=$(date +%s%N)
    sleep 1
    echo "$(( (t1 - t0) / 1000000 )) $(awk '/VmRSS/ {print $2}' /proc/$pid/status)"
    kill -TERM $pid; wait $pid || true
}

measure >/dev/null # warm the caches once
for i in $(seq "$runs"); do measure; done | sort -n | awk -v runs="$runs" '
    { ms[NR] = $1; if ($2 > rss) rss = $2 }
    END {
        printf "Start to window on screen over %d runs (ms): median %d, worst %d\n", runs, ms[int((NR + 1) / 2)], ms[NR]
        printf "Resident memory 1 s after start: up to %.1f MB\n", rss / 1024
    }'

# Idle: CPU time used while the window shows the ticking clock, from the scheduler's own
# nanosecond count (the 1/100 s tick accounting over-charges a process that wakes on the tick).
"$app" >/dev/null 2>&1 & pid=$!
until shown; do sleep 0.01; done
sleep 2
t0=$(awk '{print $1}' /proc/$pid/schedstat)
sleep "$idle"
t1=$(awk '{print $1}' /proc/$pid/schedstat)
rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
kill -TERM $pid; wait $pid || true
awk -v a="$t0" -v b="$t1" -v s="$idle" -v rss="$rss" 'BEGIN {
    printf "Idle with the clock ticking for %d s: %.4f%% of one core (%.2f ms of CPU a second); resident memory %.1f MB\n",
           s, (b - a) / 1e7 / s, (b - a) / 1e6 / s, rss / 1024 }'
echo "Targets: start under 250 ms, resident memory under 40 MB, idle under 0.1% of one core."
