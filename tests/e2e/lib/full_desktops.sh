# The desktops people use, each in a session of the test's own: a home, a session bus and a
# display of its own, the desktop's window manager and its panel hosting the tray, all ended
# with the test. Sourced after desktop.sh.

# A home of its own: the desktops write their settings and caches there, and read the few
# settings a test gives them.
private_home() {
    HOME=$(mktemp -d)
    XDG_RUNTIME_DIR=$(mktemp -d)
    chmod 700 "$XDG_RUNTIME_DIR"
    export HOME XDG_RUNTIME_DIR XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share \
           XDG_CACHE_HOME=$HOME/.cache
    unset XDG_CONFIG_DIRS XDG_DATA_DIRS
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
    cleanup_home=$HOME
}

# Services the bus starts on demand (kded's helpers, xfconfd) get the session's display and
# desktop, as a desktop's session start-up gives them.
session_environment() {
    dbus-update-activation-environment DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
        ${KDE_FULL_SESSION:+KDE_FULL_SESSION KDE_SESSION_VERSION}
}

# Whether a StatusNotifierItem host's watcher is on the session bus.
watcher_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
        grep -q 'boolean true'
}

# XFCE: its session manager starting xfwm4 and xfce4-panel with one plugin, its notification
# area (which hosts both kinds of tray icon), on an X server of its own. The program started
# next joins the session (APP_SESSION_MANAGER).
start_xfce() {
    local conf=$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml
    mkdir -p "$conf"
    # A panel of its own: without this file the panel asks which layout to use.
    cat >"$conf/xfce4-panel.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=640;y=1010"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="systray"/>
  </property>
</channel>
EOF
    # The session's programs: the window manager, then the panel; no agents, nothing saved.
    cat >"$conf/xfce4-session.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="false"/>
  </property>
  <property name="startup" type="empty">
    <property name="ssh-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
    <property name="gpg-agent" type="empty"><property name="enabled" type="bool" value="false"/></property>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="2"/>
      <property name="Client0_Command" type="array"><value type="string" value="xfwm4"/></property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client1_Command" type="array"><value type="string" value="xfce4-panel"/></property>
      <property name="Client1_Priority" type="int" value="25"/>
    </property>
  </property>
</channel>
EOF
    export XDG_CURRENT_DESKTOP=XFCE
    E2E_WM=xfce4-session start_desktop
    session_environment
    wait_for "$T" host_up || fail "xfce4-panel hosts no notifier items"
    # The session manager tells its address to the programs it starts.
    local wm
    wm=$(pgrep -n -P "$XFCE_SESSION" xfwm4) || fail "xfce4-session started no xfwm4"
    APP_SESSION_MANAGER=$(tr '\0' '\n' <"/proc/$wm/environ" | sed -n 's/^SESSION_MANAGER=//p')
    [ -n "$APP_SESSION_MANAGER" ] || fail "xfce4-session gave its programs no SESSION_MANAGER"
}

# KDE Plasma: kwin, kded (whose module is the notifier watcher) and plasmashell, whose tray
# hosts the items, on an X server of its own.
start_kde() {
    # kwin's focus-stealing prevention at its default level, as most people have it, unless
    # KWIN_FOCUS_LEVEL says otherwise (0 none ... 4 extreme).
    printf '[Windows]\nFocusStealingPreventionLevel=%s\n' "${KWIN_FOCUS_LEVEL:-1}" >"$XDG_CONFIG_HOME/kwinrc"
    # Plasma 6's kded is kded6, Plasma 5's kded5 (the two are not had together).
    local kded version
    kded=$(command -v kded6 || command -v kded5) || fail "no kded"
    version=${kded##*kded}
    # As Plasma's session start-up tells its programs; kded loads the watcher only in Plasma.
    export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=$version
    # Qt gives a program on Plasma its platform theme (Plasma 6's is a Qt 6 plugin: Breeze, its
    # fonts, a taller menu bar). Named, it is also that of the controls measured off screen
    # (person.sh), which no desktop gives a theme: a click lands where the person sees.
    export QT_QPA_PLATFORMTHEME=kde
    E2E_WM=kwin start_desktop
    session_environment
    local log shell_log; log=$(mktemp) shell_log=$(mktemp)
    keep_log kded "$log"; keep_log plasmashell "$shell_log"
    "$kded" >"$log" 2>&1 & pids+=($!)
    wait_for "$T" watcher_up || fail "kded$version started no notifier watcher: $(tail -5 "$log")"
    plasmashell --no-respawn >"$shell_log" 2>&1 & pids+=($!)
    wait_for 60 host_up || fail "plasmashell hosts no notifier items: $(tail -5 "$shell_log")"
}
# Whether a host (the panel's tray) has registered with the watcher.
host_up() {
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
        string:IsStatusNotifierHostRegistered 2>/dev/null | grep -q 'boolean true'
}

# GNOME Shell: headless on Wayland with a virtual monitor, Xwayland for X programs (the program
# chooses X there, as it does wherever X is at hand), the AppIndicator extension hosting the
# items, and an extension of the tests' own that leaves the overview
# (tests/e2e/helpers/gnome-extension).
start_gnome() {
    local here ext=$XDG_DATA_HOME/gnome-shell/extensions log
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=keyfile
    unset QT_QPA_PLATFORM
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings" "$ext/alarm-timer-tests@localhost"
    gnome_extension "$here/../helpers/gnome-extension" "$ext/alarm-timer-tests@localhost"
    cat >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'EOF2'
[org/gnome/shell]
enabled-extensions=['ubuntu-appindicators@ubuntu.com', 'alarm-timer-tests@localhost']
disable-user-extensions=false
EOF2
    start_bus
    # A system bus of its own: where the machine has seats but no system bus, the shell ends at
    # start; on this one the system's services are simply absent.
    local out; out=$(mktemp)
    dbus-daemon --session --nofork --print-address=1 >"$out" 2>/dev/null & pids+=($!)
    wait_for "$T" grep -q . "$out" || fail "no system bus for GNOME Shell"
    DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$out")
    export DBUS_SYSTEM_BUS_ADDRESS
    log=$XDG_RUNTIME_DIR/gnome-shell.log
    keep_log gnome-shell "$log"
    gnome-shell --headless --wayland --virtual-monitor 1280x1024 --wayland-display="e2e-$$" \
        >"$log" 2>&1 & pids+=($!)
    GNOME_SHELL=$!
    wait_for 60 grep -q "Using public X11 display" "$log" || fail "GNOME Shell started no Xwayland: $(tail -5 "$log")"
    DISPLAY=$(grep -o "Using public X11 display :[0-9]*" "$log" | awk '{print $5}')
    GNOME_DISPLAYS="${DISPLAY#:} $(grep -o "using :[0-9]* for managed" "$log" | awk '{print substr($2, 2)}')"
    XAUTHORITY=$(ls "$XDG_RUNTIME_DIR"/.mutter-Xwaylandauth.* | head -1)
    export DISPLAY XAUTHORITY WAYLAND_DISPLAY="e2e-$$"
    session_environment
    wait_for 60 host_up || fail "GNOME Shell's AppIndicator extension hosts no notifier items: $(tail -5 "$log")"
    wait_for "$T" gnome_tests_up ||
        fail "$(gnome-shell --version) did not enable the tests' extension: $(grep -i -m3 -A2 alarm-timer-tests "$log")"
    wait_for "$T" bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
        fail "GNOME Shell manages no X windows: $(tail -5 "$log")"
}
# Whether the tests' extension has put its object on the bus (the shell then has started and
# left its overview).
gnome_tests_up() {
    dbus-send --session --print-reply --dest=org.gnome.Shell /org/example/AlarmTimerTests \
        org.freedesktop.DBus.Introspectable.Introspect 2>/dev/null | grep -q org.example.AlarmTimerTests
}
# gnome_extension FROM TO: the tests' extension in the format the shell loads, its shared part
# (tests.js) within: an ES module from GNOME Shell 45 on, a script of the shell's imports before.
gnome_extension() {
    local major format
    major=$(gnome-shell --version | grep -o '[0-9][0-9]*' | head -1)
    if [ "$major" -ge 45 ]; then format=module; else format=legacy; fi
    cp "$1/metadata.json" "$2/"
    awk -v shared="$1/tests.js" '$0 == "// @include tests.js" {while ((getline line < shared) > 0) print line; next}
        {print}' "$1/extension-$format.js" >"$2/extension.js"
}
# A GNOME Shell that was killed leaves its X displays' lock files and sockets behind.
gnome_leftovers() {
    local n
    for n in ${GNOME_DISPLAYS:-}; do rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"; done
}
