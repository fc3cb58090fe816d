#!/usr/bin/env bash
# Runs the Windows operating-system layer for real under Wine, in a prefix of its own, and
# reads from Wine's relay trace which Windows calls the program made, with which arguments.
set -euo pipefail
src=$1
out=$(mktemp -d)
export WINEPREFIX=$out/prefix WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$out"; }
trap cleanup EXIT
unset DISPLAY # nothing here needs a window

cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++)
# A fixed image base: calls made by the program itself are those returning into it.
"$cxx" -std=c++20 -O1 -Wall -Werror -municode -static -I"$src/src" \
    "$src/tests/wine/wine_actions.cpp" "$src/src/os/windows/win32_actions.cpp" \
    -ladvapi32 -lshell32 -luser32 -Wl,--disable-dynamicbase,--image-base,0x140000000 \
    -o "$out/actions.exe"
echo "ok - built and linked with MinGW-w64"
WINEDEBUG=-all wine "$out/actions.exe" >/dev/null 2>&1 # makes the prefix
echo "ok - runs under Wine"

# The Windows calls the program made for ARG, one a line, pointers that vary left out.
calls() {
    WINEDEBUG=+relay wine "$out/actions.exe" "$@" 2>&1 >/dev/null |
        awk '/OutputDebugStringW.*L"BEGIN /, /OutputDebugStringW.*L"END /' |
        grep -E ':Call [A-Za-z0-9_]+\.[A-Za-z]+\(.*\) ret=1400[0-9a-f]{5}$' |
        sed -nE \
            -e 's/.*\.OpenProcessToken\(([0-9a-f]+),([0-9a-f]+),[0-9a-f]+\).*/OpenProcessToken \1 \2/p' \
            -e 's/.*\.(LookupPrivilegeValue[AW])\(([0-9a-f]+),[0-9a-f]+ (L?"[^"]*"),[0-9a-f]+\).*/\1 \2 \3/p' \
            -e 's/.*\.AdjustTokenPrivileges\(([0-9a-f]+),([0-9a-f]+),[0-9a-f]+,([0-9a-f]+),([0-9a-f]+),([0-9a-f]+)\).*/AdjustTokenPrivileges \1 \2 \3 \4 \5/p' \
            -e 's/.*\.CloseHandle\(([0-9a-f]+)\).*/CloseHandle \1/p' \
            -e 's/.*\.ExitWindowsEx\(([0-9a-f]+),([0-9a-f]+)\).*/ExitWindowsEx \1 \2/p' \
            -e 's/.*\.(ShellExecute[AW])\((.*)\) ret=.*/\1 \2/p' \
            -e 's/.*\.SetThreadExecutionState\(([0-9a-f]+)\).*/SetThreadExecutionState \1/p' \
            -e 's/.*\.SetWaitableTimer\([0-9a-f]+,[0-9a-f]+,([0-9a-f]+),([0-9a-f]+),([0-9a-f]+),[0-9a-f]*([0-9a-f]{8})\).*/SetWaitableTimer period \1 routine \2 \3 resume \4/p' \
            -e 's/.*\.CancelWaitableTimer\([0-9a-f]+\).*/CancelWaitableTimer/p'
}

fail() { echo "FAIL: $*"; exit 1; }

# The privilege steps on the process's own token (the pseudo-handle -1), with only
# TOKEN_ADJUST_PRIVILEGES; the same token adjusted and closed; then the request, if any.
privilege() {
    printf '%s\n' "OpenProcessToken ffffffffffffffff 00000020" \
        'LookupPrivilegeValueW 00000000 L"SeShutdownPrivilege"' \
        "AdjustTokenPrivileges $1 00000000 00000000 00000000 00000000" "CloseHandle $1"
}
for case in "0:" "-1:" "1:00000000" "2:00000002" "3:00000008" "4:"; do
    index=${case%%:*} flags=${case#*:}
    seen=$(calls "$index")
    if [ "$index" = 0 ]; then
        expected=""
    else
        token=$(awk '/^AdjustTokenPrivileges/ {print $2}' <<<"$seen")
        expected=$(privilege "${token:-?}"; [ -z "$flags" ] || echo "ExitWindowsEx $flags 00000000")
    fi
    [ "$seen" = "$expected" ] || fail "index $index made:
$seen
expected:
$expected"
    echo "ok - index $index: ${flags:+ExitWindowsEx($flags, 0) after }$( [ "$index" = 0 ] && echo nothing || echo the privilege steps)"
done

# Opening: the whole path, Unicode and all, goes to ShellExecuteW with "open" and SW_RESTORE.
path='C:\users\Будильник 😀\-x; $(y) "q".txt'
# Wine's trace writes a wide string as ASCII, escaping \, " and every other character as \xxxx.
escaped=""
for unit in $(printf '%s' "$path" | iconv -f UTF-8 -t UTF-16LE | od -An -v -tx2); do
    c=$((16#$unit))
    if ((c == 92)); then escaped+='\\'
    elif ((c == 34)); then escaped+='\"'
    elif ((c < 32 || c >= 127)); then escaped+=$(printf '\\%04x' "$c")
    else printf -v ch '%b' "\\x$(printf %02x "$c")"; escaped+=$ch
    fi
done
seen=$(calls "open:$path")
expected=$(printf 'ShellExecuteW 00000000,%s L"open",%s L"%s",00000000,00000000,00000009' X X "$escaped")
seen=$(sed -E 's/,[0-9a-f]+ L"/,X L"/g' <<<"$seen")
[ "$seen" = "$expected" ] || fail "opening made:
$seen
expected:
$expected"
echo "ok - opening passes the whole Unicode path to ShellExecuteW with \"open\" and SW_RESTORE"

# Kept awake: ES_CONTINUOUS | ES_SYSTEM_REQUIRED while a clock is armed, ES_DISPLAY_REQUIRED
# added for a box that came after a waking, ES_CONTINUOUS alone to let go.
for case in "10:80000001" "11:80000003" "01:80000003" "00:80000000"; do
    seen=$(calls "awake:${case%%:*}")
    [ "$seen" = "SetThreadExecutionState ${case#*:}" ] || fail "awake:${case%%:*} made: $seen"
    echo "ok - awake:${case%%:*}: SetThreadExecutionState(${case#*:})"
done

# Woken from sleep: a waitable timer set once, with resume, no period and no routine, and
# cancelled; the wait the system holds is the one asked for (90 minutes). A BOOL is 32 bits: the
# trace may show what the register held above them.
seen=$(calls "wake:5400000" cancel)
expected=$(printf '%s\n' "SetWaitableTimer period 00000000 routine 00000000 00000000 resume 00000001" \
    CancelWaitableTimer)
[ "$seen" = "$expected" ] || fail "the wake timer made:
$seen
expected:
$expected"
remaining=$(WINEDEBUG=-all wine "$out/actions.exe" wake:5400000 2>/dev/null | tr -d '\r' | sed -n 's/^remaining //p')
((remaining > 5390000 && remaining <= 5400000)) || fail "the wake timer holds $remaining ms, not 5400000"
echo "ok - the wake timer: SetWaitableTimer with resume, ${remaining} ms held for 5400000, then cancelled"

# The wall clock set an hour ahead while the timer is armed: the system keeps the timer at its
# wall-clock moment, an hour early for the clock; set again, it holds the boot-clock moment once
# more. Wine sees no setting of the host's clock (none is made here): libfaketime moves the
# clock for the program and its Wine server alike, and sends no WM_TIMECHANGE, which Windows
# does, so the program's answer to it is called here directly.
if [ -z "${FAKETIME_LIB:-}" ]; then
    echo "ok - # SKIP the wall clock set while the wake timer is armed: no libfaketime"
else
    faked=$out/faked-time
    echo "+0" >"$faked"
    wineserver -k 2>/dev/null || true # a server that reads the faked clock
    coproc timer {
        LD_PRELOAD=$FAKETIME_LIB FAKETIME_TIMESTAMP_FILE=$faked FAKETIME_NO_CACHE=1 \
            FAKETIME_DONT_FAKE_MONOTONIC=1 WINEDEBUG=-all wine "$out/actions.exe" wake:5400000 wait again 2>/dev/null
    }
    timer_pid=$timer_PID
    held=()
    read -r -t 60 line <&"${timer[0]}" && held+=("${line%$'\r'}")
    echo "+3600" >"$faked"
    echo go >&"${timer[1]}"
    while read -r -t 60 line <&"${timer[0]}"; do held+=("${line%$'\r'}"); done
    wait "$timer_pid" || true
    wineserver -k 2>/dev/null || true
    first=${held[0]#remaining } moved=${held[1]#remaining } again=${held[2]#remaining }
    ((first > 5390000 && moved < first - 3590000 && moved > first - 3610000)) ||
        fail "the timer after the clock moved an hour: ${held[*]}"
    ((again > 5380000 && again <= first)) || fail "the timer set again: ${held[*]}"
    echo "ok - the wall clock set an hour ahead: the timer held ${moved} ms for ${first}, set again ${again}"
fi

# The session's lock, followed while a box is open: one window registered for this session's
# changes (NOTIFY_FOR_THIS_SESSION), the lock and unlock it is sent heard, and the same window
# registered no more.
"$cxx" -std=c++20 -O1 -Wall -Werror -municode -static -I"$src/src" \
    "$src/tests/wine/wine_lock.cpp" "$src/src/os/windows/session_lock.cpp" \
    -lwtsapi32 -luser32 -Wl,--disable-dynamicbase,--image-base,0x140000000 -o "$out/lock.exe"
trace=$out/lock.trace
# A window, even a message-only one, takes a display driver under Wine: a private X server.
told=$(WINEDEBUG=+relay xvfb-run -a wine "$out/lock.exe" 2>"$trace" | tr -d '\r') ||
    fail "the session's lock did not run: $(grep -v ':Call\|:Ret' "$trace" | tail -5)"
sessions=$(grep -E ':Call wtsapi32\.WTS(Un)?RegisterSessionNotification\(.*\) ret=1400[0-9a-f]{5}$' "$trace" |
    sed -nE -e 's/.*\.WTSRegisterSessionNotification\(([0-9a-f]+),([0-9a-f]+)\).*/register \1 \2/p' \
            -e 's/.*\.WTSUnRegisterSessionNotification\(([0-9a-f]+)\).*/unregister \1/p')
window=$(awk '/^register/ {print $2}' <<<"$sessions")
expected=$(printf '%s\n' "register ${window:-?} 00000000" "unregister ${window:-?}")
[ -n "$window" ] && [ "$sessions" = "$expected" ] || fail "the session's lock made:
$sessions
expected:
$expected"
[ "$(sed 1d <<<"$told")" = "$(printf 'locked\nunlocked')" ] || fail "the session's lock heard: $told"
echo "ok - the session's lock: WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION), lock and unlock heard, WTSUnRegisterSessionNotification(window) ($(head -1 <<<"$told"))"
echo "1 passed, 0 failed"
