#!/usr/bin/env bash
# A completion's box where it cannot be seen, on a locked screen: the desktop's real notification
# server on the test's own bus (E2E_NOTIFY: dunst, read back with dunstctl; xfce4-notifyd, its
# bubble on screen and its log; gnome-shell, GNOME Shell's own server read back from its message
# tray by the tests' extension; plasma, plasmashell's server read back as it tells its watchers),
# and the lock a stand-in: fake_session_services' screen saver saying it is active (SetActive
# sends its ActiveChanged), as no lock screen runs here without a display manager. Under GNOME
# the stand-in is org.gnome.ScreenSaver, the name GNOME says it under (GNOME Shell owns it only
# with a lock screen, which it has only under GDM); elsewhere org.freedesktop.ScreenSaver.
# One run of the program, rows of one table:
#   unlocked       the box opens, the screen unlocked: no notification, none after the answer
#   locks-in-box   the box opens unlocked, then the screen locks: one notification, with the
#                  program's name, the clock and its time, the text, critical urgency and one
#                  action; the server restarted meanwhile shows it again; the answer withdraws it
#   locked-before  the screen locked before the box: one notification; its action brings the
#                  box forward from under another program
APP_BIN=$1
LOG=$(mktemp)
work=$(mktemp -d)
server=${E2E_NOTIFY:-dunst}
source "$(dirname "$0")/lib/desktop.sh"
case $server in
    gnome-shell | plasma)
        # The whole desktop, its server within it, in a session and home of the test's own.
        source "$(dirname "$0")/lib/full_desktops.sh"
        private_home ;;
    *)
        # The session's own home, settings and caches: the servers' settings and logs are the
        # test's, and the bus's services (xfconfd) are started with them.
        export HOME=$work XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache XDG_DATA_HOME=$work/data
        mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" ;;
esac
case $server in
    dunst)
        mkdir -p "$XDG_CONFIG_HOME/dunst"
        # The urgency as dunst read it, in the text it shows (and keeps in its history).
        printf '[global]\n    markup = full\n[critical]\n    msg_urgency = critical\n    format = "critical: %%s\\n%%b"\n' \
            >"$XDG_CONFIG_HOME/dunst/dunstrc" ;;
    xfce4-notifyd)
        # Do not disturb: only a critical notification comes on screen. Everything is logged.
        mkdir -p "$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
        cat >"$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml/xfce4-notifyd.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-notifyd" version="1.0">
  <property name="do-not-disturb" type="bool" value="true"/>
  <property name="notification-log" type="bool" value="true"/>
  <property name="log-level" type="uint" value="1"/>
  <property name="log-level-apps" type="uint" value="0"/>
</channel>
EOF
        ;;
    gnome-shell | plasma) ;;
    *) echo "no such notification server: $server"; exit 1 ;;
esac

case $server in
    gnome-shell)
        trap 'cleanup; gnome_leftovers; rm -rf "$work" "$cleanup_home" "$XDG_RUNTIME_DIR"' EXIT
        start_gnome ;;
    plasma)
        trap 'cleanup; rm -rf "$work" "$cleanup_home" "$XDG_RUNTIME_DIR"' EXIT
        start_kde
        PLASMASHELL=${pids[-1]} ;;
    *)
        start_desktop tray
        trap 'cleanup; rm -rf "$work"' EXIT ;;
esac

owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetNameOwner "string:$1" >/dev/null 2>&1
}
if [ "$server" = gnome-shell ]; then
    saver=gnome-screensaver lock_name=org.gnome.ScreenSaver lock_path=/org/gnome/ScreenSaver
else
    saver=screensaver lock_name=org.freedesktop.ScreenSaver lock_path=/org/freedesktop/ScreenSaver
fi
owned "$lock_name" && fail "$lock_name is the desktop's own here: the stand-in would not be heard"
"$FAKE_SERVICES" "$work/lock.log" 0 "$saver" >/dev/null 2>&1 & pids+=($!)
wait_for "$T" owned "$lock_name" || fail "no stand-in for the screen's lock"
lock() {
    step "screen locked: $1"
    dbus-send --session --print-reply --dest="$lock_name" "$lock_path" "$lock_name.SetActive" "boolean:$1" >/dev/null
}

server_log=$work/server.log
: >"$server_log"
keep_log notification-server "$server_log"
# GNOME Shell's own, through the tests' extension (tests/e2e/helpers/gnome-extension).
shell_tests() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/example/AlarmTimerTests \
        --method "org.example.AlarmTimerTests.$1" "${@:2}"
}
# plasmashell tells each watcher that registers with it what it accepted and what it closed:
# one line a notification, "notify ID|app|summary|body|urgency|actions|desktop entry" or
# "closed ID", after "registered" for each start of the server. The watcher registers as soon
# as the server's name comes, before the program, which first asks the server's capabilities,
# can send it anything.
watched=$work/watched
watch_plasma() {
    /usr/bin/python3 -u - "$watched" <<'PY' >>"$server_log" 2>&1 & pids+=($!)
import sys
from gi.repository import Gio, GLib
out = open(sys.argv[1], "a", encoding="utf-8", buffering=1)
node = Gio.DBusNodeInfo.new_for_xml("""<node><interface name="org.kde.NotificationWatcher">
<method name="Notify"><arg type="u"/><arg type="s"/><arg type="u"/><arg type="s"/><arg type="s"/>
<arg type="s"/><arg type="as"/><arg type="a{sv}"/><arg type="i"/></method>
<method name="CloseNotification"><arg type="u"/></method></interface></node>""")
def call(bus, sender, path, iface, method, params, invocation):
    a = params.unpack()
    if method == "Notify":
        fields = [a[1], a[4], a[5], str(a[7].get("urgency")), ",".join(a[6]), a[7].get("desktop-entry", "")]
        print("notify %d|%s" % (a[0], "|".join(fields).replace("\n", " ")), file=out)
    else:
        print("closed %d" % a[0], file=out)
    invocation.return_value(None)
def register(bus, owner):
    bus.call_sync("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                  "org.kde.NotificationManager", "RegisterWatcher", None, None, 0, -1, None)
    print("registered " + owner, file=out)
def owner_changed(bus, sender, path, iface, signal, params):
    name, before, after = params.unpack()
    if after:
        register(bus, after)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object("/NotificationWatcher", node.interfaces[0], call, None, None)
bus.signal_subscribe("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged",
                     "/org/freedesktop/DBus", "org.freedesktop.Notifications", 0, owner_changed)
register(bus, "first")
GLib.MainLoop().run()
PY
    wait_for "$T" grep -q registered "$watched" || fail "plasmashell took no watcher: $(tail -5 "$server_log")"
}
# The notifications plasmashell holds: told, and not closed since, by the server started last.
plasma_open() {
    awk '$1 == "registered" {delete open} $1 == "notify" {split($2, f, "|"); open[f[1]] = 1}
         $1 == "closed" {delete open[$2]}
         END {for (id in open) print id}' "$watched"
}
# GNOME's own service, org.gnome.Shell.Notifications (gjs), which owns the server's name and
# passes each call on to the shell (GNOME Shell 48 starts it itself), where it can run; else
# the tests' extension stands in for it, as it does.
gnome_service() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.StartServiceByName \
        string:org.gnome.Shell.Notifications uint32:0 >/dev/null 2>&1
}
start_server() {
    case $server in
        dunst) dunst >>"$server_log" 2>&1 & SERVER=$!; pids+=($SERVER) ;;
        xfce4-notifyd)
            /usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd >>"$server_log" 2>&1 & SERVER=$!; pids+=($SERVER) ;;
        gnome-shell)
            if [ -z "${gnome_server:-}" ]; then
                if gnome_service; then gnome_server=service; else gnome_server=extension; fi
            fi
            case $gnome_server in
                service) gnome_service || fail "org.gnome.Shell.Notifications did not start again" ;;
                extension) shell_tests ServeNotifications true >/dev/null ;;
            esac ;;
        plasma)
            if [ -z "${PLASMASHELL:-}" ]; then
                plasmashell --no-respawn >>"$server_log" 2>&1 & PLASMASHELL=$!; pids+=($PLASMASHELL)
            fi ;;
    esac
    wait_for $((T * 2)) owned org.freedesktop.Notifications || fail "$server did not come on the bus: $(tail -5 "$server_log")"
    if [ "$server" = plasma ]; then
        if [ ! -e "$watched" ]; then
            watch_plasma
        else
            # What the last one held counts no more once the watcher is the new one's.
            wait_for "$T" eval '[ "$(grep -c "^registered" "$watched")" -gt "$registrations" ]' ||
                fail "plasmashell started anew took no watcher: $(tail -5 "$server_log")"
        fi
    fi
}
# As a crash or an update ends it.
stop_server() {
    case $server in
        gnome-shell)
            case $gnome_server in
                service) kill "$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
                    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.gnome.Shell.Notifications |
                    awk '$1 == "uint32" {print $2}')" ;;
                extension) shell_tests ServeNotifications false >/dev/null ;;
            esac ;;
        plasma) registrations=$(grep -c "^registered" "$watched"); kill "$PLASMASHELL"; PLASMASHELL= ;;
        *) kill "$SERVER" ;;
    esac
}
case $server in
    dunst)
        notes() { dunstctl count displayed; }
        # The newest notification the server has let go: "app|summary|body|message|action".
        latest() {
            dunstctl history | python3 -c '
import json, sys
h = json.load(sys.stdin)["data"][0]
if not h: sys.exit(1)
n = max(h, key=lambda n: n["id"]["data"])
print("|".join(n[k]["data"] for k in ("appname", "summary", "body", "message", "default_action_name")).replace("\n", " "))'
        }
        invoke() { dunstctl action 0; }
        app='Будильник таймер'
        # Its text as shown holds the urgency it read (the rule above); the action is its default.
        read_as_sent() { [[ $1 == *"|critical: "*"|default" ]]; } ;;
    xfce4-notifyd)
        bubbles() { xdotool search --onlyvisible --class xfce4-notifyd 2>/dev/null || true; }
        notes() { bubbles | grep -c . || true; }
        # The newest entry of its log, "name|summary|body|id0,label0,id1" (its first action's id
        # and label, and the second's id, none here): 0.9 keeps the log in SQLite, the program
        # named by the desktop entry (app_id) and the actions one NUL-ended string each; before
        # 0.9 it was a key file, one group an entry, newest last.
        latest() {
            python3 - "$XDG_CACHE_HOME/xfce4/notifyd" <<'PY'
import configparser, os, sqlite3, sys
db = os.path.join(sys.argv[1], "log.sqlite")
if os.path.exists(db):
    c = sqlite3.connect("file:%s?mode=ro" % db, uri=True)
    n = c.execute("SELECT app_id, summary, body, actions FROM notifications"
                  " ORDER BY timestamp DESC LIMIT 1").fetchone()
    if not n: sys.exit(1)
    actions = bytes(n[3] or b"").decode("utf-8").split("\0") + ["", "", ""]
    print("|".join(v or "" for v in n[:3]) + "|" + ",".join(actions[:3]))
    sys.exit(0)
c = configparser.RawConfigParser(strict=False, interpolation=None)
c.read(os.path.join(sys.argv[1], "log"), encoding="utf-8")
if not c.sections(): sys.exit(1)
s = c[c.sections()[-1]]
print("|".join(s.get(k, "") for k in ("app_name", "summary", "body")) +
      "|" + s.get("action-id-0", "") + "," + s.get("action-label-0", "") + "," + s.get("action-id-1", ""))
PY
        }
        # It shows the one action as a button at the bubble's foot on the right (55 pixels in
        # from the edge, 31 up, in 0.7 and 0.9 alike on Debian's theme); a click elsewhere on
        # the bubble dismisses it.
        invoke() {
            local b w h; b=$(bubbles | head -1)
            w=$(xwininfo -id "$b" | awk '/Width:/ {print $2}'); h=$(xwininfo -id "$b" | awk '/Height:/ {print $2}')
            xdotool mousemove --window "$b" $((w - 55)) $((h - 31)) click 1
        }
        # It names the program by the desktop entry it was given.
        app='org.example.AlarmTimer'
        # Its log keeps the one action, not the urgency: under do not disturb only a critical
        # notification comes on screen at all (the bubble counted above).
        read_as_sent() { [[ $1 == *"|default,Показать," ]]; } ;;
    gnome-shell)
        app='Будильник таймер'
        # The program's notifications in the shell's message tray (its source is the program's
        # process), newest last: "name|title|body|critical or not|actions|the source's title".
        in_tray() {
            shell_tests Notifications | /usr/bin/python3 -c '
import ast, json, sys
for n in json.loads(ast.literal_eval(sys.stdin.read().strip())[0]):
    if n["pid"] == int(sys.argv[1]):
        print("|".join([n["app"], n["title"], n["body"], "critical" if n["critical"] else "not critical",
                        ",".join(n["actions"]), n["source"]]).replace("\n", " "))' "$APP"
        }
        notes() { in_tray | grep -c . || true; }
        # The tray keeps nothing of a withdrawn one: it is read while there (first_seen).
        latest() { [ -n "${first_seen:-}" ] && echo "$first_seen"; }
        invoke() { shell_tests Activate "$(latest | awk -F'|' '{print $NF}')" | grep -q true; }
        read_as_sent() { [[ $1 == *"|critical|default,Показать|"* ]]; } ;;
    plasma)
        notes() { plasma_open | grep -c . || true; }
        latest() { grep '^notify ' "$watched" | tail -1 | cut -d'|' -f2- | grep .; }
        # The server's own invocation of an action, as its popup's button does (and KDE Connect).
        invoke() {
            dbus-send --session --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
                org.kde.NotificationManager.InvokeAction "uint32:$(plasma_open | head -1)" string:default >/dev/null
        }
        app='Будильник таймер'
        # Urgency 2 is critical; the action and the program's desktop entry as it accepted them.
        read_as_sent() { [[ $1 == *"|2|default,Показать|org.example.AlarmTimer" ]]; } ;;
esac
start_server

start_app
focus_window "$WIN"
show_tab Таймер
click_on Edit1
xdotool key ctrl+a BackSpace
xdotool type --delay 30 'kettle <hot>'
# The text ticks the message option.
wait_for "$T" checked CheckBox1 || fail "the timer's message option was not ticked by its text"

# said_lock: how often the program has heard the lock's word.
heard() { said "alarm.notice: $lock_name says the screen is $1"; }
box_with_heard() {  # box_with_heard WORD: the box is open and the program has heard WORD since $2
    box_shown && [ "$(heard "$1")" -gt "$2" ]
}

row() {
    local name=$1 before n
    before=$(heard "not locked")
    local locked_before; locked_before=$(heard "locked")
    case $name in
        unlocked) lock false ;;
        locks-in-box) lock false ;;
        locked-before) lock true ;;
    esac
    arm_timer 2
    wait_for "$T" box_shown || fail "$name: no box"
    BOX=$(box)
    case $name in
        unlocked | locks-in-box)
            wait_for "$T" box_with_heard "not locked" "$before" || fail "$name: the lock was not asked"
            [ "$(notes)" = 0 ] || fail "$name: a notification on an unlocked screen" ;;
    esac
    if [ "$name" = unlocked ]; then
        close_box "$name"
        [ "$(notes)" = 0 ] || fail "$name: a notification after the answer"
        echo "ok - $name: none sent"
        return
    fi
    [ "$name" = locks-in-box ] && lock true
    wait_for "$T" eval '[ "$(notes)" = 1 ]' || fail "$name: no notification ($(notes) shown$(
        [ "$server" != gnome-shell ] || echo "; in the tray: $(shell_tests Notifications)"))"
    step "notified"
    if [ "$server" = gnome-shell ]; then first_seen=$(in_tray); fi
    if [ "$name" = locked-before ]; then
        # Another program came over the box meanwhile; the notification's action brings the box
        # forward, above it, with the keyboard.
        xmessage -name other "another program" >/dev/null 2>&1 & other=$!; pids+=("$other")
        other_window() { xdo_search --onlyvisible --classname '^other$' 2>/dev/null | head -1; }
        wait_for "$T" eval '[ -n "$(other_window)" ]' || fail "$name: no other program"
        OTHER=$(other_window)
        focus_window "$OTHER"
        over() { [ "$(stack_index "$1")" -gt "$(stack_index "$2")" ]; }
        wait_for "$T" eval 'active_is "$OTHER" && over "$OTHER" "$BOX"' ||
            fail "$name: the other program did not come over the box"
        invoke
        wait_for "$T" eval 'active_is "$BOX" && over "$BOX" "$OTHER"' ||
            fail "$name: the action did not bring the box forward (active $(xdotool getactivewindow); the box: $(xprop -id "$BOX" _NET_WM_STATE))"
        grep -q 'alarm.notice: notification [0-9]*: action default' "$LOG" || fail "$name: the action was not heard"
        echo "ok - $name: the action brought the box forward"
        wait_for "$T" active_is "$BOX" || focus_window "$BOX"
        close_box "$name"
    else
        # The server ends and is started again (a crash, an update): the box's notification comes
        # to the new one.
        stop_server
        wait_for "$T" eval '! owned org.freedesktop.Notifications' || fail "$name: $server did not end"
        start_server
        wait_for "$T" eval '[ "$(notes)" = 1 ]' || fail "$name: no notification after $server restarted ($(notes) shown)"
        alive "$APP" || fail "$name: the program ended with the server"
        echo "ok - $name: shown again by $server started anew"
        close_box "$name"
        wait_for "$T" eval '[ "$(notes)" = 0 ]' || fail "$name: the notification stayed after the answer"
        echo "ok - $name: withdrawn with the answer"
    fi
    wait_for "$T" latest || fail "$name: the server kept nothing of the notification"
    n=$(latest)
    IFS='|' read -r sent_as summary text rest <<<"$n"
    [ "$sent_as" = "$app" ] || fail "$name: sent as «$sent_as»"
    [[ $summary == "Сработал таймер в "[0-2][0-9]:[0-5][0-9]:[0-5][0-9] ]] || fail "$name: summary «$summary»"
    # Escaped, as the server reads markup.
    [ "$text" = 'kettle &lt;hot&gt;' ] || fail "$name: text «$text»"
    read_as_sent "$n" || fail "$name: not critical, or without its action: $n"
    echo "ok - $name: one notification with the text, critical, with its action ($n)"
}
for r in unlocked locks-in-box locked-before; do row "$r"; done
lock false
grep -q 'no notification on a locked screen' "$LOG" && fail "the program found no server: $(grep alarm.notice "$LOG")"
echo "1 passed, 0 failed"
