# The desktops' real power services on the test's own session bus, and what each of them holds
# as an inhibition, read back through its own D-Bus API. Sourced by a test that has set up
# DBUS_SESSION_BUS_ADDRESS, DISPLAY, HOME and XDG_* of its own, `pids`, `wait_for` and `fail`.

# Asking the bus, not the service: a call to a name nobody owns yet would start a second copy
# of the service through its .service file, with the bus's environment instead of ours.
power_owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.GetNameOwner "string:$1" >/dev/null 2>&1
}

# gnome-session aborts without a system bus; a private one is enough, nothing need be on it.
power_system_bus() {
    [ -n "${POWER_SYSTEM_BUS:-}" ] && return 0
    local out; out=$(mktemp)
    dbus-daemon --session --nofork --print-address=1 >"$out" 2>/dev/null & pids+=($!)
    wait_for "${T:-20}" grep -q . "$out" || fail "no private system bus"
    POWER_SYSTEM_BUS=$(head -n1 "$out"); rm -f "$out"
    export DBUS_SYSTEM_BUS_ADDRESS=$POWER_SYSTEM_BUS
}

# The portal reads its *.portal files from XDG_DESKTOP_PORTAL_DIR only (1.16 ignores
# XDG_DATA_DIRS): one backend's file alone, so that no other backend is ever started. The
# backend is started by us first, with our DISPLAY, rather than by the bus.
power_portal() {
    local backend=$1 file=$2 dir; dir=$(mktemp -d)
    cp "/usr/share/xdg-desktop-portal/portals/$file.portal" "$dir/"
    "$backend" >/dev/null 2>&1 & pids+=($!)
    wait_for "${T:-20}" power_owned "org.freedesktop.impl.portal.desktop.$file" || fail "no $file portal backend"
    XDG_DESKTOP_PORTAL_DIR=$dir /usr/libexec/xdg-desktop-portal --replace >/dev/null 2>&1 & pids+=($!)
    wait_for "${T:-20}" power_owned org.freedesktop.portal.Desktop || fail "no xdg-desktop-portal"
}

# Each service is ready once it owns the name its clients call.
start_power_service() {
    case $1 in
    xfce4-power-manager)
        xfce4-power-manager --no-daemon >/dev/null 2>&1 & pids+=($!)
        wait_for "${T:-20}" power_owned org.freedesktop.PowerManagement ;;
    powerdevil)
        # Needs no upower, logind nor kded: without them it still serves both interfaces.
        QT_QPA_PLATFORM=xcb /usr/lib/x86_64-linux-gnu/libexec/org_kde_powerdevil >/dev/null 2>&1 & pids+=($!)
        wait_for "${T:-20}" power_owned org.kde.Solid.PowerManagement.PolicyAgent ;;
    gnome-session)
        # A session with no components, and an empty autostart folder: else it starts every
        # gnome-settings-daemon plugin and pulseaudio it finds in /etc/xdg/autostart.
        power_system_bus
        local conf=${XDG_CONFIG_HOME:-$HOME/.config}/gnome-session/sessions none; none=$(mktemp -d)
        mkdir -p "$conf"
        printf '[GNOME Session]\nName=e2e\nRequiredComponents=\n' >"$conf/e2e-power.session"
        # Not under systemd: gnome-session 43 is told so (--builtin); 48 has no other way, and
        # no such option.
        local builtin=
        /usr/libexec/gnome-session-binary --help 2>/dev/null | grep -q -- --builtin && builtin=--builtin
        /usr/libexec/gnome-session-binary $builtin --session=e2e-power --autostart="$none" \
            >/dev/null 2>&1 & pids+=($!)
        wait_for "${T:-20}" power_owned org.gnome.SessionManager ;;
    portal-gtk)
        # On GNOME the gtk backend hands a non-idle inhibition to gnome-session only if
        # org.gnome.ScreenSaver (GNOME Shell's) is owned when the backend starts: the name
        # alone stands in for the shell. Elsewhere it refuses all but idle.
        # GNOME Shell needs GDM and logind, which cannot run here: the tests' fake services own
        # its name instead.
        if [[ ${XDG_CURRENT_DESKTOP:-} == *GNOME* ]]; then
            "$FAKE_SERVICES" /dev/null 0 gnome-screensaver >/dev/null 2>&1 & pids+=($!)
            wait_for "${T:-20}" power_owned org.gnome.ScreenSaver || fail "no org.gnome.ScreenSaver stand-in"
        fi
        power_portal /usr/libexec/xdg-desktop-portal-gtk gtk ;;
    portal-kde)
        QT_QPA_PLATFORM=xcb power_portal /usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde kde ;;
    *) fail "no such power service: $1" ;;
    esac || fail "$1 did not come on the bus"
}

# The strings of a dbus-send reply, one a line, unquoted.
power_strings() { sed -n 's/^ *string "\(.*\)"$/\1/p'; }

# "HOLDER|REASON" (gnome-session: "|FLAGS" too), one line per inhibition. A portal holds
# nothing itself: what it passed on is held by the desktop service its backend calls.
inhibitors() {
    local s=--session p o
    case $1 in
    xfce4-power-manager)
        # It tells holders only, no reasons. Beware: after this call xfce4-power-manager 4.18.1
        # dies of SIGSEGV (strcmp) when a holder leaves the bus without UnInhibit.
        dbus-send $s --print-reply --dest=org.freedesktop.PowerManagement /org/freedesktop/PowerManagement/Inhibit \
            org.freedesktop.PowerManagement.Inhibit.GetInhibitors 2>/dev/null | power_strings | sed 's/$/|/' ;;
    powerdevil | portal-kde)
        # An inhibition shows here (and in HasInhibit) only ~5 s after it was taken.
        dbus-send $s --print-reply --dest=org.kde.Solid.PowerManagement.PolicyAgent /org/kde/Solid/PowerManagement/PolicyAgent \
            org.kde.Solid.PowerManagement.PolicyAgent.ListInhibitions 2>/dev/null | power_strings | paste -d'|' - - ;;
    gnome-session | portal-gtk)
        p="$s --print-reply --dest=org.gnome.SessionManager"
        for o in $(dbus-send $p /org/gnome/SessionManager org.gnome.SessionManager.GetInhibitors 2>/dev/null |
                   grep -o '/org/gnome/SessionManager/Inhibitor[0-9]*'); do
            # An inhibitor that went between the calls is no longer held: no line for it.
            { dbus-send $p "$o" org.gnome.SessionManager.Inhibitor.GetAppId | power_strings &&
              dbus-send $p "$o" org.gnome.SessionManager.Inhibitor.GetReason | power_strings &&
              dbus-send $p "$o" org.gnome.SessionManager.Inhibitor.GetFlags | awk '$1 == "uint32" {print $2}'; } 2>/dev/null |
                paste -sd'|' | grep '|.*|' || true
        done ;;
    *) fail "no such power service: $1" ;;
    esac
}
