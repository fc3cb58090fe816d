#!/usr/bin/env bash
# The completion's box is heard, on a private sound server with a null sink recorded from its
# monitor, $E2E_SOUND: PulseAudio, or PipeWire with WirePlumber and its PulseAudio server (what
# desktops run now). The sound comes with the box, still comes seconds later while the box
# waits, and is gone a second after the answer, whichever way the person answers (Return, Space
# on «OK», Escape, the title bar's close); the program ended while it rings (SIGTERM) leaves
# silence. And whatever the sound server does while the box waits (killed and started again,
# started only after the box came), the box is heard within a few seconds of the server's
# coming, is silent after the answer, and the program says once an outage that it cannot be
# heard. The desktop's event sounds turned down as its slider does it (muted, at 5 %), which a
# new event stream is heard to obey: the alarm still rings at the loudness a stream of no role
# gets. The whole output muted: silent.
APP_BIN=$1
LOG=$(mktemp)
source "$(dirname "$0")/lib/desktop.sh"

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
            -L module-stream-restore \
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
# level FROM TO: the recording's peak between these byte offsets, in dB below full scale
# (-inf for digital silence); waits until that much is recorded.
level() {
    wait_for "$T" recorded_past "$2" || fail "the recording stalled"
    python3 - "$rec" "$1" "$2" <<'EOF'
import math, struct, sys
path, start, end = sys.argv[1], int(sys.argv[2]) & ~1, int(sys.argv[3]) & ~1
with open(path, 'rb') as f:
    f.seek(start)
    data = f.read(end - start)
peak = max((abs(s) for s, in struct.iter_unpack('<h', data)), default=0)
print('%.1f' % (20 * math.log10(peak / 32768)) if peak else '-inf')
EOF
}
# loud FROM TO: whether the recording between these byte offsets holds a sound (a peak above
# the faint noise floor, about -36 dB); waits until that much is recorded.
loud() {
    local db
    db=$(level "$1" "$2")
    [ "$db" != -inf ] && awk -v db="$db" 'BEGIN { exit !(db > -36.3) }'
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

# store_event PERCENT MUTE: the event role's volume and mute stored in the server as GNOME's
# "System Sounds" slider and Plasma's "Notification sounds" store them: the stream-restore
# entry `sink-input-by-media-role:event`, one channel, applied at once. PulseAudio keeps it in
# module-stream-restore; pipewire-pulse hands it to WirePlumber (the Notification role, in
# route-settings), whose stream restore gives it to each new event stream.
store_event() {
    python3 - "$1" "$2" <<'EOF'
import ctypes, sys
pa = ctypes.CDLL('libpulse.so.0')
class ChannelMap(ctypes.Structure):
    _fields_ = [('channels', ctypes.c_uint8), ('map', ctypes.c_int * 32)]
class CVolume(ctypes.Structure):
    _fields_ = [('channels', ctypes.c_uint8), ('values', ctypes.c_uint32 * 32)]
class Info(ctypes.Structure):
    _fields_ = [('name', ctypes.c_char_p), ('channel_map', ChannelMap), ('volume', CVolume),
                ('device', ctypes.c_char_p), ('mute', ctypes.c_int)]
vp = ctypes.c_void_p
for name, res, args in [
        ('pa_mainloop_new', vp, []), ('pa_mainloop_get_api', vp, [vp]),
        ('pa_mainloop_iterate', ctypes.c_int, [vp, ctypes.c_int, vp]),
        ('pa_context_new', vp, [vp, ctypes.c_char_p]),
        ('pa_context_connect', ctypes.c_int, [vp, ctypes.c_char_p, ctypes.c_int, vp]),
        ('pa_context_get_state', ctypes.c_int, [vp]), ('pa_context_errno', ctypes.c_int, [vp]),
        ('pa_strerror', ctypes.c_char_p, [ctypes.c_int]),
        ('pa_ext_stream_restore_write', vp,
         [vp, ctypes.c_int, ctypes.POINTER(Info), ctypes.c_uint, ctypes.c_int, vp, vp]),
        ('pa_operation_get_state', ctypes.c_int, [vp])]:
    getattr(pa, name).restype, getattr(pa, name).argtypes = res, args
loop = pa.pa_mainloop_new()
ctx = pa.pa_context_new(pa.pa_mainloop_get_api(loop), b'event sounds slider')
pa.pa_context_connect(ctx, None, 0, None)
READY, FAILED, TERMINATED = 4, 5, 6
while pa.pa_context_get_state(ctx) not in (READY, FAILED, TERMINATED):
    pa.pa_mainloop_iterate(loop, 1, None)
def fail(what):
    sys.exit(what + ': ' + pa.pa_strerror(pa.pa_context_errno(ctx)).decode())
if pa.pa_context_get_state(ctx) != READY:
    fail('no sound server')
entry = Info(name=b'sink-input-by-media-role:event', mute=int(sys.argv[2]))
entry.channel_map.channels = entry.volume.channels = 1  # mono
entry.volume.values[0] = round(float(sys.argv[1]) * 0x10000 / 100)  # the slider's position
UPDATE_REPLACE, RUNNING, DONE = 2, 0, 1
op = pa.pa_ext_stream_restore_write(ctx, UPDATE_REPLACE, ctypes.byref(entry), 1, 1, None, None)
if not op:
    fail('not stored')
while pa.pa_operation_get_state(op) == RUNNING:
    pa.pa_mainloop_iterate(loop, 1, None)
if pa.pa_operation_get_state(op) != DONE:
    fail('not stored')
EOF
}
# played_level [ROLE] FILE: the level of FILE played to its end on a new stream of that media
# role (of none without one).
played_level() {
    local props=() from to
    if [ $# = 2 ]; then props=(--property=media.role="$1"); shift; fi
    from=$(recorded)
    paplay "${props[@]}" "$1" || fail "paplay ${props[*]} $1 did not play"
    to=$(($(recorded) + 8000)) # and what was still on its way
    level "$from" "$to"
}
# below A B: whether level A is at most B (-inf is under all).
below() { python3 -c 'import sys; sys.exit(not float(sys.argv[1]) <= float(sys.argv[2]))' "$1" "$2"; }
# near A B: within 1 dB of each other.
near() { python3 -c 'import sys; a, b = map(float, sys.argv[1:]); sys.exit(not abs(a - b) <= 1)' "$1" "$2"; }
# alarm_level: the box's sound over its first six seconds (more than a play and its pause).
alarm_level() {
    arm_timer 2
    wait_for "$T" box_shown || fail "$row: no box"
    BOX=$(box)
    local opened; opened=$(recorded)
    level "$opened" $((opened + 6 * 16000))
    wait_for "$T" active_is "$BOX" || focus_window "$BOX"
    give "$BOX" "alarm.box: closed" xdotool key Return
    wait_for "$T" no_box || fail "$row: the box did not close"
}
# A tone at -6 dB, and the theme's alarm: the file libcanberra finds first for it.
tone=$work/tone.wav
python3 - "$tone" <<'EOF'
import math, struct, sys, wave
with wave.open(sys.argv[1], 'wb') as w:
    w.setnchannels(1); w.setsampwidth(2); w.setframerate(8000)
    w.writeframes(b''.join(struct.pack('<h', round(16384 * math.sin(2 * math.pi * 440 * i / 8000)))
                           for i in range(8000)))
EOF
theme_alarm=
for dir in "${XDG_DATA_HOME:-$HOME/.local/share}" $(tr : ' ' <<<"${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"); do
    for ext in oga ogg wav; do
        f=$dir/sounds/freedesktop/stereo/alarm-clock-elapsed.$ext
        [ -z "$theme_alarm" ] && [ -f "$f" ] && theme_alarm=$f
    done
done
[ -n "$theme_alarm" ] || fail "no alarm-clock-elapsed in the freedesktop sound theme"
tone_db=$(played_level "$tone")
alarm_db=$(played_level "$theme_alarm")
echo "# no role: the tone at $tone_db dB, $theme_alarm at $alarm_db dB"
near "$tone_db" -6 || fail "the tone played at $tone_db dB, not about -6"
# Each row: what it is, the event role's setting as the slider leaves it (percent, muted), the
# output's mute.
rows=(
    "event sounds muted:100:1:0"
    "event sounds at 5 %:5:0:0"
    "the output muted:100:0:1"
)
for r in "${rows[@]}"; do
    IFS=: read -r row percent event_muted output_muted <<<"$r"
    store_event "$percent" "$event_muted" || fail "$row: not stored"
    pactl set-sink-mute ring "$output_muted"
    event_db=$(played_level event "$tone")
    plain_db=$(played_level "$tone")
    heard_db=$(alarm_level)
    echo "# $row: a new event stream at $event_db dB, one of no role at $plain_db dB, the alarm at $heard_db dB"
    if [ "$output_muted" = 1 ]; then
        below "$plain_db" -60 || fail "$row: a stream of no role still heard at $plain_db dB"
        below "$heard_db" -60 || fail "$row: the alarm heard at $heard_db dB"
        echo "ok - $row: the alarm is silent"
    else
        # The setting holds on a new event stream (muted: silent; 5 %: about -78 dB).
        below "$event_db" "$(python3 -c "print($tone_db - 60)")" ||
            fail "$row: a new event stream heard at $event_db dB: the setting did not hold"
        near "$plain_db" "$tone_db" || fail "$row: a stream of no role at $plain_db dB, not $tone_db"
        near "$heard_db" "$alarm_db" ||
            fail "$row: the alarm at $heard_db dB, not at a stream of no role's $alarm_db dB"
        echo "ok - $row: the alarm rings at a stream of no role's loudness"
    fi
done
pactl set-sink-mute ring 0
echo "1 passed, 0 failed"
