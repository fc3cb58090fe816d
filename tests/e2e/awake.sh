#!/usr/bin/env bash
# Kept awake as each desktop's own power service sees it: the real service ($E2E_AWAKE: xfce,
# kde, gnome; and the two set-ups where the desktop portal answers without holding anything,
# gnome-portal and xfce-portal-gtk) on the test's own bus, read back through its own API while
# the program runs under openbox:
#  - nothing held before a clock is armed;
#  - held while the timer is armed, by the program's name (its desktop id where the service asks
#    for one) with its reason; let go at «Остановить»;
#  - held while the completion's box waits, let go once it is answered;
#  - let go when the program ends in order (SIGTERM, SIGHUP, SIGINT, «Выход», the session's end);
#  - dropped when the program is killed (not on XFCE, whose power manager 4.18 crashes then);
#  - held again when the service that held it crashes (xfce4-power-manager, SIGSEGV as in its
#    own crash) or restarts (powerdevil) while the timer is armed, and is started again.
# On KDE the computer is woken by powerdevil's own wake-up, read back from the timer it holds,
# with the program's wake helper given no privilege: set while the timer is armed, cleared at
# «Остановить», at the box and at each orderly end, set again after powerdevil's restart.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"
source "$(dirname "$0")/lib/full_desktops.sh"
source "$(dirname "$0")/lib/power_services.sh"

private_home
trap 'cleanup; rm -rf "$cleanup_home" "$XDG_RUNTIME_DIR"' EXIT
start_desktop tray
start_session_manager
REASON="Запущен будильник или таймер"
case ${E2E_AWAKE:?} in
    xfce) desktop=XFCE; services=(xfce4-power-manager)
          HELD="Будильник таймер|" ;;  # it shows no reasons
    xfce-portal-gtk) desktop=XFCE; services=(xfce4-power-manager portal-gtk)
          HELD="Будильник таймер|" ;;
    kde) desktop=KDE; services=(powerdevil)
         HELD="Будильник таймер|$REASON" ;;
    gnome) desktop=GNOME; services=(gnome-session)
           HELD="org.example.AlarmTimer|$REASON|4" ;;
    gnome-portal) desktop=GNOME; services=(gnome-session portal-gtk)
                  HELD="org.example.AlarmTimer|$REASON|4" ;;
    *) fail "unknown set-up $E2E_AWAKE" ;;
esac
SERVICE=${services[0]}
# The services are told their desktop, as they behave by it; the program is not: it finds
# whichever answers. (Told KDE, Qt 6 takes Plasma 6's platform theme where installed, whose
# tray has no icon without Plasma's notifier watcher, none here.)
start_service() { XDG_CURRENT_DESKTOP=$desktop start_power_service "$1"; }
start_service "$SERVICE"
service_pid=${pids[${#pids[@]}-1]}
for s in "${services[@]:1}"; do start_service "$s"; done
held() { [ "$(inhibitors "$SERVICE")" = "$HELD" ]; }

# powerdevil keeps its wake-ups in one timer on the wall clock's alarm twin (clock 8), set for
# the earliest: the whole seconds left on it, nothing when it is not set. (powerdevil 5.27 leaves
# it set when its last wake-up is cleared, so another program's is held throughout.)
wakeup_left() {
    local fd
    for fd in /proc/"$service_pid"/fd/*; do
        [[ $(readlink "$fd" 2>/dev/null) == *timerfd* ]] || continue
        awk '/^clockid:/ { c = $2 } /^it_value:/ { gsub(/[(,]/, " "); v = $2 }
             END { if (c == 8 && v > 0) print v }' "/proc/$service_pid/fdinfo/${fd##*/}" 2>/dev/null
    done
}
WAKEUP=no
if [ "$SERVICE" = powerdevil ]; then
    WAKEUP=yes
    # The program runs without the wake alarm's privilege, so its helper (root's otherwise)
    # could set nothing: what wakes the computer is powerdevil's.
    unprivileged=$(mktemp)
    # APP_CLOCK: a file of libfaketime's that sets the program's wall clock alone.
    printf '#!/bin/sh\n[ -z "$APP_CLOCK" ] || export LD_PRELOAD=%q FAKETIME_TIMESTAMP_FILE="$APP_CLOCK" FAKETIME_NO_CACHE=1 DONT_FAKE_MONOTONIC=1\nexec setpriv --bounding-set=-wake_alarm --inh-caps=-wake_alarm %q "$@"\n' \
        "${FAKETIME_LIB:?}" "$APP_BIN" >"$unprivileged"
    chmod +x "$unprivileged"
    APP_BIN=$unprivileged
fi
# Another program's wake-up three hours ahead, as Plasma's clock may hold: once the program's
# is cleared the timer is set for this one, which outlasts every clearing of the program's.
OTHER_WAKEUP_S=10800
other_wakeup() {
    [ "$WAKEUP" = yes ] || return 0
    dbus-send --session --print-reply --dest=org.kde.Solid.PowerManagement /org/kde/Solid/PowerManagement \
        org.kde.Solid.PowerManagement.scheduleWakeup string:org.example.Other objpath:/other \
        "uint64:$(( $(date +%s) + OTHER_WAKEUP_S ))" >/dev/null || fail "powerdevil took no wake-up"
}
# said_set_by WHAT [N]: the program's log says N times (or last) what wakes the computer.
said_set_by() {
    if [ -n "${2:-}" ]; then
        [ "$(grep -ac "wake-up from sleep: set by $1" "$LOG")" = "$2" ]
    else
        grep -a "wake-up from sleep: set by" "$LOG" | tail -n1 | grep -q "set by $1"
    fi
}
# Whether powerdevil's timer is set for the moment the program last said it holds (its debug
# words), within the minute's timer.
wakeup_is_the_programs() {
    local at left
    at=$(grep -ao "the desktop's power manager holds [0-9]* for [0-9T:-]*" "$LOG" | tail -n1 | awk '{print $NF}')
    left=$(wakeup_left)
    [ -n "$at" ] && [ -n "$left" ] && [ "$left" -le 60 ] || return 1
    at=$(( $(date -d "$at" +%s) - $(date +%s) ))
    [ $((left - at)) -ge -2 ] && [ $((left - at)) -le 2 ]
}
# expect_wakeup STEP [N]: powerdevil wakes the computer when the minute's timer ends, the
# program's log saying so (N times, or last), and no helper of the program's is there.
expect_wakeup() {
    [ "$WAKEUP" = yes ] || return 0
    wait_for "$T" said_set_by "the desktop's power manager" "${2:-}" ||
        fail "$1: the program's log does not say ${2:+$2 times }that powerdevil wakes the computer"
    wait_for "$T" wakeup_is_the_programs ||
        fail "$1: powerdevil's wake-up is «$(wakeup_left)» s away, not the timer's moment"
    ! pgrep -P "$APP" >/dev/null || fail "$1: the program runs a helper: $(pgrep -a -P "$APP")"
}
expect_no_wakeup() {
    [ "$WAKEUP" = yes ] || return 0
    wait_for "$T" eval '[ "$(wakeup_left)" -gt $((OTHER_WAKEUP_S - 3600)) ] 2>/dev/null' ||
        fail "$1: powerdevil wakes the computer in «$(wakeup_left)» s, not for the other program's alone"
}
none_held() { [ -z "$(inhibitors "$SERVICE")" ]; }
# expect_held STEP / expect_let_go STEP: what the service holds comes to that.
# A service that ended by itself meanwhile is said to have, rather than seen to hold nothing
# (once here, xfce4-power-manager 4.18 was gone from the bus a second after a request was let go).
service_state() { alive "$service_pid" || echo " ($SERVICE, pid $service_pid, has ended by itself)"; }
expect_held() {
    wait_for "$T" held || fail "$1: $SERVICE holds «$(inhibitors "$SERVICE")», not «$HELD»$(service_state)"
}
expect_let_go() {
    wait_for "$T" none_held || fail "$1: $SERVICE still holds «$(inhibitors "$SERVICE")»"
}
arm_a_minute() { arm_clock Таймер CSpinEdit2 1; }

start_app_in_front
sm_says registered
wait_for "$T" tray_icon || fail "no tray icon in the tray host"
none_held || fail "before a clock is armed $SERVICE holds «$(inhibitors "$SERVICE")»"
other_wakeup
expect_no_wakeup "before a clock is armed"
arm_a_minute
expect_held "the timer armed"
wait_for "$T" grep -aq "idle suspend: held by" "$LOG" || fail "the program's log does not say what holds it"
expect_wakeup "the timer armed" 1
press Button5
expect_let_go "«Остановить»"
expect_no_wakeup "«Остановить»"
type_into CSpinEdit2 0
echo "ok - $E2E_AWAKE: held by $SERVICE while the timer is armed («$HELD»), let go at «Остановить»"
[ "$WAKEUP" = no ] || echo "ok - $E2E_AWAKE: powerdevil wakes the computer for the armed timer, the helper unprivileged and not started; cleared at «Остановить»"

# The service goes while the timer is armed, and is started again: it holds the request again.
case $SERVICE in
    xfce4-power-manager) restart_by=SEGV ;;
    powerdevil) restart_by=TERM ;;
    *) restart_by="" ;;  # gnome-session's end is the session's
esac
if [ -n "$restart_by" ]; then
    arm_a_minute
    expect_held "the timer armed, before $SERVICE goes"
    expect_wakeup "the timer armed, before $SERVICE goes" 2
    for n in 1 2; do
        kill -"$restart_by" "$service_pid"
        wait_for "$T" eval '! alive '"$service_pid" || fail "$SERVICE did not end"
        wait_for "$T" eval '[ "$(grep -ac "idle suspend: .* left the bus" "$LOG")" = '$n' ]' ||
            fail "the program did not say once that its holder left"
        if [ "$WAKEUP" = yes ]; then
            # Meanwhile the helper is asked, and cannot: said once, as without powerdevil.
            wait_for "$T" said_set_by "the wake helper" "$n" ||
                fail "the program's log does not say that its helper is asked once powerdevil left"
            wait_for "$T" eval '[ "$(grep -ac "cannot wake the computer from sleep: .*CAP_WAKE_ALARM" "$LOG")" = 1 ]' ||
                fail "the program did not say once that its helper cannot wake the computer"
        fi
        start_service "$SERVICE"
        service_pid=${pids[${#pids[@]}-1]}
        other_wakeup # the last instance's went with it
        expect_held "$SERVICE started again ($n)"
        expect_wakeup "$SERVICE started again ($n)" $((n + 2))
    done
    press Button5
    expect_let_go "«Остановить» after $SERVICE came back"
    expect_no_wakeup "«Остановить» after $SERVICE came back"
    type_into CSpinEdit2 0
    echo "ok - $E2E_AWAKE: $SERVICE ended by SIG$restart_by twice while the timer was armed, held again each time it came back$([ "$WAKEUP" = no ] || echo ", its wake-up taken again")"
fi

timer_message_on
arm_timer 2
expect_box_in_front "the completion"
expect_held "the completion's box waiting"
expect_no_wakeup "the completion's box waiting"
close_box "the completion"
expect_let_go "the box answered"
echo "ok - $E2E_AWAKE: held while the completion's box waits, let go once it is answered"

# Each orderly end lets go; killed, the program's bus connection goes and the service lets go
# by itself. xfce4-power-manager 4.18 is left out of the kill: it crashes when a holder leaves
# the bus without letting go.
ends=(TERM HUP INT Выход session)
# Killed last, outside the ended session.
[ "$SERVICE" = xfce4-power-manager ] || ends+=(KILL)
for way in "${ends[@]}"; do
    if [ "$way" = KILL ]; then
        APP_SESSION_MANAGER="" start_app_in_front
    elif [ "$way" != TERM ]; then
        start_app_in_front; sm_says registered
    fi
    wait_for "$T" tray_icon || fail "no tray icon"
    arm_a_minute
    expect_held "before $way"
    expect_wakeup "before $way"
    case $way in
        Выход) tray_choose "Up Return" app_gone ;;
        session) sm_do shutdown; sm_says "save-done 1" ;;
        *) kill -"$way" "$APP" ;;
    esac
    wait_app_exit
    [ "$way" = session ] || [ "$way" = KILL ] || sm_says closed
    [ "$way" = KILL ] || [ "$RC" = 0 ] || fail "$way: exit code $RC"
    expect_let_go "$way"
    # Killed, the program cannot clear its wake-up, and powerdevil forgets none of itself: the
    # computer would still be woken once, for nothing.
    [ "$way" = KILL ] || expect_no_wakeup "$way"
    echo "ok - $E2E_AWAKE: the program ended by $way, $SERVICE holds nothing$([ "$WAKEUP" = no ] || [ "$way" = KILL ] || echo ", nor its wake-up")"
done
# The wall clock set under an armed timer: the wake-up is asked anew on the new clock. This
# machine's clock is not the test's to set, so the program alone is given the new time (its boot
# clock left alone): powerdevil's timer, on the real clock, moves by the hour and back.
if [ "$WAKEUP" = yes ]; then
    # The killed program's wake-up is still held, as said above: cleared here by its cookie, so
    # that the next program's is the earliest. (powerdevil 6.3 started a fourth time in this
    # test's home died during its start, each time, so the same one is kept.)
    killed=$(grep -ao "the desktop's power manager holds [0-9]*" "$LOG" | tail -n1 | awk '{print $NF}')
    [ -n "$killed" ] || fail "the killed program's log does not say which wake-up powerdevil holds"
    wait_for "$T" wakeup_is_the_programs || fail "powerdevil does not hold the killed program's wake-up, as it did"
    dbus-send --session --print-reply --dest=org.kde.Solid.PowerManagement /org/kde/Solid/PowerManagement \
        org.kde.Solid.PowerManagement.clearWakeup "int32:$killed" >/dev/null || fail "powerdevil kept the killed program's wake-up"
    expect_no_wakeup "the killed program's wake-up cleared"
    clock=$(mktemp); echo "+0" >"$clock"
    APP_CLOCK=$clock APP_SESSION_MANAGER="" start_app_in_front
    wait_for "$T" tray_icon || fail "no tray icon"
    arm_a_minute
    expect_wakeup "the timer armed, the clock not yet set" 1
    hour_ahead() { [ "$(wakeup_left)" -gt 3600 ] 2>/dev/null && [ "$(wakeup_left)" -le 3660 ]; }
    echo "+1h" >"$clock"
    wait_for "$T" hour_ahead ||
        fail "the wall clock set an hour on: powerdevil's wake-up is «$(wakeup_left)» s away"
    echo "+0" >"$clock"
    wait_for "$T" eval '[ "$(wakeup_left)" -le 60 ] 2>/dev/null' ||
        fail "the wall clock set back: powerdevil's wake-up is «$(wakeup_left)» s away"
    press Button5
    expect_no_wakeup "«Остановить», the clock set and back"
    kill -TERM "$APP"; wait_app_exit
    echo "ok - $E2E_AWAKE: the wall clock set on and back under the armed timer, powerdevil's wake-up asked anew each time"
fi

# The service is still there to hold the next program's request.
power_owned "$(case $SERVICE in xfce4-power-manager) echo org.freedesktop.PowerManagement ;;
                                powerdevil) echo org.kde.Solid.PowerManagement.PolicyAgent ;;
                                *) echo org.gnome.SessionManager ;; esac)" ||
    fail "$SERVICE is gone from the bus"
echo "1 passed, 0 failed"
