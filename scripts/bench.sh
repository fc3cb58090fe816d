#!/usr/bin/env bash
# Installs what is missing, builds, and prints every benchmark's figures.
# BENCH_SECONDS sets the length of the tick accuracy run (default 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --tests  # with the accessibility bus, on in the start-up benchmark
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
echo "== Tick accuracy"
build/bench/bench_tick_accuracy "${BENCH_SECONDS:-60}" 2>/dev/null
echo
echo "== Tick cost"
build/bench/bench_tick_cost 2>/dev/null
if command -v valgrind >/dev/null; then
    # Instructions per tick: the difference between two run lengths removes start-up.
    irs() { valgrind --tool=callgrind --callgrind-out-file=/dev/null build/bench/bench_tick_cost "$1" "$2" 2>&1 |
            awk '/Collected/ {print $NF}'; }
    for mode in idle busy; do
        a=$(irs 200 $mode); b=$(irs 1200 $mode)
        echo "Instructions per $mode tick (callgrind): $(( (b - a) / 1000 ))"
    done
fi
echo
echo "== Start-up, memory and idle CPU"
unset QT_QPA_PLATFORM
bench/startup.sh build/alarm_timer build/bench/bare_window "${BENCH_RUNS:-5}" "${BENCH_IDLE_SECONDS:-10}"
