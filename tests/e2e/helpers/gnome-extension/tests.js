// The tests' extension, shared by its two formats (extension-legacy.js for GNOME Shell 43 and
// 44, extension-module.js from 45 on), which give it Gio, GLib, Main and MessageTray and call
// enableTests(). A desktop as a person finds it after logging in: windows take the focus,
// where GNOME Shell started headless stays in its overview, where no window has it.

// What the tests read of the shell's own notifications, on the session bus as org.gnome.Shell:
// the notifications in the message tray as the shell keeps them, and the one a person clicks.
// And the shell's notification server under its well-known name: Debian's GNOME runs it through
// a small gjs service (org.gnome.Shell.Notifications) that owns the name and passes each call
// on to the shell with the caller's process; where gjs is not installed, ServeNotifications
// does the same from here, on a connection of its own, as that service does.
const TestsIface = `<node><interface name="org.example.AlarmTimerTests">
  <method name="ServeNotifications"><arg type="b" direction="in" name="serve"/></method>
  <method name="Notifications"><arg type="s" direction="out" name="json"/></method>
  <method name="Activate">
    <arg type="s" direction="in" name="source"/><arg type="b" direction="out" name="done"/>
  </method>
</interface></node>`;
const NotificationsIface = `<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>`;
const NotificationsPath = '/org/freedesktop/Notifications';
// What GNOME Shell 48's server was given with each notification, by its id (keepGiven).
const given = new Map();

class NotificationsService {
    constructor() {
        const address = Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, null);
        this._bus = Gio.DBusConnection.new_for_address_sync(address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
            Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, null, null);
        this._senders = new Map();
        this._impl = Gio.DBusExportedObject.wrapJSObject(NotificationsIface, this);
        this._impl.export(this._bus, NotificationsPath);
        // The shell's signals go to the caller whose notification it is.
        this._bus.signal_subscribe('org.gnome.Shell', 'org.freedesktop.Notifications', null,
            NotificationsPath, null, Gio.DBusSignalFlags.NONE,
            (bus, from, path, iface, signal, params) => {
                const [id] = params.deepUnpack();
                const to = this._senders.get(id);
                if (to)
                    this._bus.emit_signal(to, NotificationsPath, iface, signal, params);
                if (signal === 'NotificationClosed')
                    this._senders.delete(id);
            });
        Gio.bus_own_name_on_connection(this._bus, 'org.freedesktop.Notifications',
            Gio.BusNameOwnerFlags.NONE, null, null);
    }

    close() {
        this._bus.close_sync(null);
    }

    _toShell(method, params, type, invocation, then) {
        this._bus.call('org.gnome.Shell', NotificationsPath, 'org.freedesktop.Notifications',
            method, params, new GLib.VariantType(type), Gio.DBusCallFlags.NONE, -1, null,
            (bus, res) => {
                try {
                    const reply = bus.call_finish(res);
                    if (then)
                        then(reply);
                    invocation.return_value(reply);
                } catch (e) {
                    invocation.return_gerror(e);
                }
            });
    }

    NotifyAsync(params, invocation) {
        const sender = invocation.get_sender();
        this._bus.call('org.freedesktop.DBus', '/', 'org.freedesktop.DBus',
            'GetConnectionUnixProcessID', new GLib.Variant('(s)', [sender]),
            new GLib.VariantType('(u)'), Gio.DBusCallFlags.NONE, -1, null, (bus, res) => {
                let pid;
                try {
                    [pid] = bus.call_finish(res).deepUnpack();
                } catch (e) {
                    invocation.return_gerror(e);
                    return;
                }
                // The caller's process under the hint's name in 43 and in 48, where its bus
                // name comes too.
                params[6] = {
                    ...params[6],
                    'sender-pid': new GLib.Variant('u', pid),
                    'x-shell-sender-pid': new GLib.Variant('u', pid),
                    'x-shell-sender': new GLib.Variant('s', sender),
                };
                this._toShell('Notify', new GLib.Variant('(susssasa{sv}i)', params), '(u)',
                    invocation, reply => this._senders.set(reply.deepUnpack()[0], sender));
            });
    }

    CloseNotificationAsync(params, invocation) {
        this._toShell('CloseNotification', new GLib.Variant('(u)', params), '()', invocation);
    }

    GetCapabilitiesAsync(params, invocation) {
        this._toShell('GetCapabilities', null, '(as)', invocation);
    }

    GetServerInformationAsync(params, invocation) {
        this._toShell('GetServerInformation', null, '(ssss)', invocation);
    }
}

function trayNotifications() {
    const list = [];
    for (const source of Main.messageTray.getSources())
        list.push(...source.notifications.map(n => ({source, n})));
    return list;
}

// GNOME Shell 48's server keeps a notification alone, by its id: the program's name, the
// actions and the caller's process it was given with it are kept here as it takes each.
function keepGiven() {
    const daemon = Main.notificationDaemon?._fdoNotificationDaemon;
    if (!daemon || !(daemon._notifications instanceof Map))
        return;
    const notify = daemon.NotifyAsync;
    daemon.NotifyAsync = function (params, invocation) {
        const [app, replacesId, , , , actions, hints] = params;
        const pid = hints['x-shell-sender-pid']?.deepUnpack() ?? 0;
        const next = this._nextNotificationId;
        notify.call(this, params, invocation);
        given.set(this._nextNotificationId !== next ? next : replacesId, {app, actions, pid});
    };
}

// What the server was given for a notification in the tray, as {app, actions, pid}: GNOME
// Shell 43's keeps it beside the notification, the process in its source.
function givenFor(source, n) {
    const daemon = Main.notificationDaemon?._fdoNotificationDaemon;
    if (!daemon)
        return null;
    if (daemon._notifications instanceof Map) {
        for (const [id, kept] of daemon._notifications) {
            if (kept === n)
                return given.get(id) ?? null;
        }
        return null;
    }
    const sent = Object.values(daemon._notifications).find(d => d.notification === n);
    return sent ? {app: sent.appName, actions: sent.actions, pid: source.pid} : null;
}

class Tests {
    constructor() {
        this._service = null;
    }

    // Started, or ended as a service ends (its name goes with its connection).
    ServeNotifications(serve) {
        if (serve && !this._service) {
            this._service = new NotificationsService();
        } else if (!serve && this._service) {
            this._service.close();
            this._service = null;
        }
    }

    // Each notification: its source's title and process, the program's name, the title and
    // body, the urgency, and the actions the server was given for it.
    Notifications() {
        return JSON.stringify(trayNotifications().map(({source, n}) => {
            const given = givenFor(source, n);
            return {
                source: source.title,
                pid: given?.pid ?? 0,
                app: given?.app ?? '',
                title: n.title,
                // The body as shown: bannerBodyText in 43, the body property from 46 on.
                body: 'bannerBodyText' in n ? n.bannerBodyText : n.body,
                critical: n.urgency === MessageTray.Urgency.CRITICAL,
                actions: given?.actions ?? [],
            };
        }));
    }

    // The newest notification of a source, as a click on its banner or its entry does.
    Activate(title) {
        const list = trayNotifications().filter(({source}) => source.title === title);
        if (!list.length)
            return false;
        list[list.length - 1].n.activate();
        return true;
    }
}
let tests = null;

// The tests' object comes on the bus once the shell has started and has left its overview, as
// a person finds the desktop after logging in: the tests start then.
function enableTests() {
    keepGiven();
    const ready = () => {
        tests = Gio.DBusExportedObject.wrapJSObject(TestsIface, new Tests());
        tests.export(Gio.DBus.session, '/org/example/AlarmTimerTests');
    };
    const leaveOverview = () => {
        if (!Main.overview.visible) {
            ready();
            return;
        }
        const id = Main.overview.connect('hidden', () => {
            Main.overview.disconnect(id);
            ready();
        });
        Main.overview.hide();
    };
    if (Main.layoutManager._startingUp)
        Main.layoutManager.connect('startup-complete', leaveOverview);
    else
        leaveOverview();
}
