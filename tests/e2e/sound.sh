#!/usr/bin/env bash
# The completion's box is heard, on a private sound server with a null sink recorded from its
# monitor, $E2E_SOUND: PulseAudio, or PipeWire with WirePlumber and its PulseAudio server (what
# desktops run now). The sound comes with the box, still comes seconds later while the box
# waits, and is gone a second after the answer, whichever way the person answers (Return, Space
# on «OK», Escape, the title bar's close); the program ended while it rings (SIGTERM) leaves
# silence. And whatever the sound server does while the box waits (killed and started again,
# started only after the box came), the box is heard within a few seconds of the server's
# coming, is silent after the answer, and the program says once an outage that it cannot be
# heard.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/desktop.sh"

start_desktop tray
work=$(mktemp -d)
trap 'cleanup; rm -rf "$work"' EXIT

# The sound server, the program's only one: its own runtime folder, no other client's config.
# The program, pactl and parec reach either server by PulseAudio's protocol on its socket
# there (pipewire-pulse too makes it in PULSE_RUNTIME_PATH).
export PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse PULSE_CONFIG_PATH=$work/pulse
export PULSE_SERVER=unix:$work/pulse/native
mkdir -p "$work/pulse"
sound=${E2E_SOUND:-pulseaudio}
case $sound in
    pulseaudio) ;;
    pipewire)
        # PipeWire's own runtime, config and state folders, so that a PipeWire of the machine's
        # is neither reached nor changed.
        # WirePlumber is told to leave every device alone (no sound card, Bluetooth or camera
        # of the machine's is opened): only the null sink plays. How that is said depends on
        # WirePlumber's version: Lua fragments in 0.4, SPA-JSON profiles in 0.5.
        pw_env=(XDG_RUNTIME_DIR="$work/pw-run" XDG_CONFIG_HOME="$work/pw-config"
                XDG_STATE_HOME="$work/pw-state" XDG_DATA_HOME="$work/pw-data")
        mkdir -m 700 "$work/pw-run"
        mkdir -p "$work/pw-state" "$work/pw-data"
        wp=$work/pw-config/wireplumber
        case $(wireplumber --version | sed -n 's/^Linked with libwireplumber \([0-9]*\.[0-9]*\).*/\1/p') in
            0.4)
                mkdir -p "$wp/main.lua.d" "$wp/bluetooth.lua.d"
                printf '%s.enabled = false\n' alsa_monitor v4l2_monitor libcamera_monitor \
                    >"$wp/main.lua.d/51-no-devices.lua"
                echo 'bluez_monitor.enabled = false' >"$wp/bluetooth.lua.d/51-no-devices.lua"
                ;;
            0.5)
                mkdir -p "$wp/wireplumber.conf.d"
                cat >"$wp/wireplumber.conf.d/51-no-devices.conf" <<'EOF'
wireplumber.profiles = {
  main = {
    monitor.alsa = disabled
    monitor.alsa-midi = disabled
    monitor.bluez = disabled
    monitor.bluez-midi = disabled
    monitor.v4l2 = disabled
    monitor.libcamera = disabled
  }
}
EOF
                ;;
            *) fail "no device-free config known for $(wireplumber --version | tr '\n' ' ')" ;;
        esac
        ;;
    *) fail "unknown sound server $sound" ;;
esac
# start_pulse: the server with its null sink "ring" as the default, and a new recording of
# everything the sink plays, as 8 kHz 16-bit samples (a second is 16000 bytes).
servers=0
server_pids=()
takes_connections() {
    python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' "$1"
}
start_pulse() {
    servers=$((servers + 1))
    if [ "$sound" = pulseaudio ]; then
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
            --log-target=file:"$work/pulse-$servers.log" \
            -L "module-null-sink sink_name=ring rate=8000 channels=1" \
            -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
            >/dev/null 2>&1 & server_pids=($!); pids+=($!)
        keep_log "pulseaudio-$servers" "$work/pulse-$servers.log"
        wait_for "$T" pactl info || fail "PulseAudio did not start"
    else
        local part log
        for part in pipewire wireplumber pipewire-pulse; do
            log=$work/$part-$servers.log
            env "${pw_env[@]}" "$part" >"$log" 2>&1 & server_pids+=($!); pids+=($!)
            keep_log "$part-$servers" "$log"
            # WirePlumber and pipewire-pulse are PipeWire's clients, and give up when it is not
            # there: they start once its socket takes connections (a killed PipeWire leaves
            # its socket's file behind, which a client is refused on).
            if [ "$part" = pipewire ]; then
                wait_for "$T" takes_connections "$work/pw-run/pipewire-0" || fail "PipeWire did not start: $(cat "$log")"
            fi
        done
        wait_for "$T" pactl info || fail "pipewire-pulse did not start: $(cat "$log")"
        pactl load-module module-null-sink sink_name=ring rate=8000 channels=1 >/dev/null
        wait_for "$T" eval 'pactl list short sinks | grep -qw ring' || fail "PipeWire made no null sink"
    fi
    # The default sink is WirePlumber's to apply: the program's stream goes where it says.
    wait_for "$T" eval 'pactl set-default-sink ring && [ "$(pactl get-default-sink)" = ring ]' ||
        fail "the null sink did not become the default: $(pactl get-default-sink 2>&1)"
    rec=$work/ring-$servers.raw
    parec -d ring.monitor --raw --format=s16le --rate=8000 --channels=1 --latency-msec=20 >"$rec" &
    pids+=($!)
    wait_for "$T" test -s "$rec" || fail "nothing recorded from the sink's monitor"
}
# stop_pulse: the server killed, as a crash ends it (PipeWire with its session manager and its
# PulseAudio server); its recording ends with it.
stop_pulse() {
    kill -KILL "${server_pids[@]}"
    server_pids=()
    wait_for "$T" eval '! pactl info' || fail "the sound server did not end"
}
start_pulse
server_name=$(pactl info | sed -n "s/^Server Name: //p; s/^Server Version: /version /p" | paste -sd " "); step "sound server: $server_name"; echo "# sound server: $server_name"

recorded() { stat -c %s "$rec"; }
recorded_past() { [ "$(recorded)" -ge "$1" ]; }
# loud FROM TO: whether the recording between these byte offsets holds a sound (a peak above
# the faint noise floor); waits until that much is recorded.
loud() {
    wait_for "$T" recorded_past "$2" || fail "the recording stalled"
    python3 - "$rec" "$1" "$2" <<'EOF'
import struct, sys
path, start, end = sys.argv[1], int(sys.argv[2]) & ~1, int(sys.argv[3]) & ~1
with open(path, 'rb') as f:
    f.seek(start)
    data = f.read(end - start)
peak = max((abs(s) for s, in struct.iter_unpack('<h', data)), default=0)
sys.exit(0 if peak > 500 else 1)
EOF
}
# sound_after OFFSET: a sound comes within the recording's next seconds from OFFSET on.
sound_after() {
    local at=$1 end=$(( $1 + T * 16000 ))
    while [ "$at" -lt "$end" ]; do
        loud "$at" $((at + 8000)) && return 0
        at=$((at + 8000))
    done
    return 1
}

start_app
timer_message_on

# ring WAY: arms the timer, hears its box, answers it that way, and hears silence after.
ring() {
    arm_timer 2
    wait_for "$T" box_shown || fail "$1: no box"
    BOX=$(box)
    local opened; opened=$(recorded)
    sound_after "$opened" || fail "$1: the box came in silence"
    step "heard the box"
    # Some seconds later, with the box still waiting: still heard.
    local later=$((opened + 5 * 16000))
    sound_after "$later" || fail "$1: silent five seconds after the box came"
    step "heard it five seconds on"
    wait_for "$T" active_is "$BOX" || focus_window "$BOX"
    case $1 in
        Return | Escape | space) give "$BOX" "alarm.box: closed" xdotool key "$1" ;;
        close) give "$BOX" "alarm.box: closed" close_window "$BOX" ;; # through the window manager
    esac
    wait_for "$T" no_box || fail "$1: the box did not close"
    local answered; answered=$(recorded)
    # A second after the answer, and for a second more: nothing.
    if loud $((answered + 16000)) $((answered + 32000)); then
        fail "$1: still heard a second after the answer"
    fi
    echo "ok - answered with $1: heard while open, silent after"
}
for way in Return space Escape close; do ring "$way"; done

# The program ends while it rings: the sound ends with it.
arm_timer 2
wait_for "$T" box_shown || fail "no box before SIGTERM"
opened=$(recorded)
sound_after "$opened" || fail "the box came in silence before SIGTERM"
kill -TERM "$APP"
expect_clean_exit SIGTERM
ended=$(recorded)
if loud $((ended + 16000)) $((ended + 32000)); then fail "still heard after the program ended"; fi
echo "ok - the program ended while it rang: silent after"
grep -q 'the alarm cannot be heard' "$LOG" && fail "the program said it cannot ring: $(grep 'alarm.sound' "$LOG")"

# The sound server comes and goes while the box waits:
#   killed: killed once the box is heard, started again;
#   late: not there when the box opens, started once the program has said it cannot be heard.
# Either way the box is heard within a few seconds of the server's coming, and silent after.
said_cannot() { [ "$(grep -c 'the alarm cannot be heard' "$LOG")" -ge "$1" ]; }
outages=0
start_app
timer_message_on
for case in killed late; do
    [ "$case" = late ] && stop_pulse
    arm_timer 2
    wait_for "$T" box_shown || fail "$case: no box"
    BOX=$(box)
    if [ "$case" = killed ]; then
        sound_after "$(recorded)" || fail "$case: the box came in silence"
        stop_pulse
    fi
    outages=$((outages + 1))
    wait_for "$T" said_cannot "$outages" || fail "$case: the program did not say it cannot be heard"
    start_pulse
    # Tried again every 2 s: heard within 6 s of the server's coming.
    loud 0 $((6 * 16000)) || fail "$case: not heard within 6 s of the server's coming"
    step "heard again"
    # The program says so once a whole play has ended; answered before that, the play is cut
    # short and it has not said it yet (a quick machine answered within the first play).
    wait_for "$T" eval '[ "$(grep -c "the alarm is heard again" "$LOG")" = "$outages" ]' ||
        fail "$case: did not say it is heard again"
    wait_for "$T" active_is "$BOX" || focus_window "$BOX"
    give "$BOX" "alarm.box: closed" xdotool key Return
    wait_for "$T" no_box || fail "$case: the box did not close"
    answered=$(recorded)
    if loud $((answered + 16000)) $((answered + 32000)); then
        fail "$case: still heard a second after the answer"
    fi
    said_cannot $((outages + 1)) && fail "$case: said more than once that it cannot be heard: $(grep 'alarm.sound' "$LOG")"
    grep -c 'the alarm is heard again' "$LOG" | grep -qx "$outages" || fail "$case: did not say it is heard again"
    echo "ok - the sound server $case while the box waits: heard within 6 s of its coming, silent after the answer, said once"
done
echo "1 passed, 0 failed"
