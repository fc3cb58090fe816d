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
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/desktop.sh"
source "$(dirname "$0")/full_desktops.sh"
source "$(dirname "$0")/power_services.sh"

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
arm_a_minute
expect_held "the timer armed"
wait_for "$T" grep -aq "idle suspend: held by" "$LOG" || fail "the program's log does not say what holds it"
press Button5
expect_let_go "«Остановить»"
type_into CSpinEdit2 0
echo "ok - $E2E_AWAKE: held by $SERVICE while the timer is armed («$HELD»), let go at «Остановить»"

# The service goes while the timer is armed, and is started again: it holds the request again.
case $SERVICE in
    xfce4-power-manager) restart_by=SEGV ;;
    powerdevil) restart_by=TERM ;;
    *) restart_by="" ;;  # gnome-session's end is the session's
esac
if [ -n "$restart_by" ]; then
    arm_a_minute
    expect_held "the timer armed, before $SERVICE goes"
    for n in 1 2; do
        kill -"$restart_by" "$service_pid"
        wait_for "$T" eval '! alive '"$service_pid" || fail "$SERVICE did not end"
        wait_for "$T" eval '[ "$(grep -ac "idle suspend: .* left the bus" "$LOG")" = '$n' ]' ||
            fail "the program did not say once that its holder left"
        start_service "$SERVICE"
        service_pid=${pids[${#pids[@]}-1]}
        expect_held "$SERVICE started again ($n)"
    done
    press Button5
    expect_let_go "«Остановить» after $SERVICE came back"
    type_into CSpinEdit2 0
    echo "ok - $E2E_AWAKE: $SERVICE ended by SIG$restart_by twice while the timer was armed, held again each time it came back"
fi

timer_message_on
arm_timer 2
expect_box_in_front "the completion"
expect_held "the completion's box waiting"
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
    case $way in
        Выход) tray_choose "Up Return" app_gone ;;
        session) sm_do shutdown; sm_says "save-done 1" ;;
        *) kill -"$way" "$APP" ;;
    esac
    wait_app_exit
    [ "$way" = session ] || [ "$way" = KILL ] || sm_says closed
    [ "$way" = KILL ] || [ "$RC" = 0 ] || fail "$way: exit code $RC"
    expect_let_go "$way"
    echo "ok - $E2E_AWAKE: the program ended by $way, $SERVICE holds nothing"
done
# The service is still there to hold the next program's request.
power_owned "$(case $SERVICE in xfce4-power-manager) echo org.freedesktop.PowerManagement ;;
                                powerdevil) echo org.kde.Solid.PowerManagement.PolicyAgent ;;
                                *) echo org.gnome.SessionManager ;; esac)" ||
    fail "$SERVICE is gone from the bus"
echo "1 passed, 0 failed"
