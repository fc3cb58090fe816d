// A notification area of the StatusNotifierItem kind, as Wayland desktops have, for the
// end-to-end tests: it owns org.kde.StatusNotifierWatcher on the session bus, says a host is
// there, and drives the one item that registers. Prints "item SERVICE PATH" when the item
// registers, then one line per command read from its standard input.
// With --desktop PID it owns nothing: a desktop's own panel hosts the items, and it drives the
// item of process PID from the desktop's watcher, sending what the panel sends.
// Commands:
//   activate       the icon's activation (a click)        -> "activated" or "error ..."
//   menu           the item's menu (com.canonical.dbusmenu) -> "menu DIGITS": one digit per
//                  entry that is not a separator, 1 enabled, 0 disabled; "labels ..." follows
//   click LABEL    the entry with that label is clicked    -> "clicked" or "error ..."
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// Used as the bus name that main claims or findItemOf calls, and again as the interface argument
// when findItemOf reads the watcher's property.
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
// Bus name of the item being driven. Empty means no item is known yet, which command() answers
// with an error; a later registration replaces the earlier one.
QString g_service;
// Object path of the item, set together with g_service so that the two describe the same item.
QString g_path;

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    // Standard output to a pipe is buffered in blocks, so without the flush a test waiting for the
    // line would not see it yet.
    std::fflush(stdout);
}

// Qt hands a virtual object the raw messages for its path, so calls and property reads are told
// apart by hand in handleMessage. Returning true there means a reply was sent; false leaves Qt to
// answer with an error.
class Watcher : public QDBusVirtualObject
{
public:
    // Items read the host's presence through an interface made from this description.
    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        QDBusConnection conn = connection;
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            // Get carries the interface and then the property name, hence index 1. GetAll carries
            // the interface alone, and value(1) then gives an empty name instead of failing.
            const QString name = message.arguments().value(1).toString();
            QVariant value;
            if (member == QLatin1String("Get")) {
                if (name == QLatin1String("IsStatusNotifierHostRegistered"))
                    value = true;
                else if (name == QLatin1String("ProtocolVersion"))
                    value = 0;
                else if (name == QLatin1String("RegisteredStatusNotifierItems"))
                    value = QStringList(g_service.isEmpty() ? QStringList{} : QStringList{g_service});
                // Get is declared to return a variant, so the value needs the QDBusVariant
                // wrapper; sent bare, its type on the bus would be wrong for the caller.
                conn.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
                return true;
            }
            if (member == QLatin1String("GetAll")) {
                // A QVariantMap already goes out as a map of names to variants, so the values need
                // no wrapper here.
                QVariantMap all{{"IsStatusNotifierHostRegistered", true}, {"ProtocolVersion", 0}};
                conn.send(message.createReply(all));
                return true;
            }
            return false;
        }
        if (member == QLatin1String("RegisterStatusNotifierItem")) {
            // The argument is the item's bus name, or its object path on the caller's name.
            const QString arg = message.arguments().value(0).toString();
            // For example, "/org/demo/Item" sent by ":1.42" gives service ":1.42" and that path,
            // while "org.demo.Tray" gives that service and the default path "/StatusNotifierItem".
            g_service = arg.startsWith(u'/') ? message.service() : arg;
            g_path = arg.startsWith(u'/') ? arg : QStringLiteral("/StatusNotifierItem");
            conn.send(message.createReply());
            say(QStringLiteral("item %1 %2").arg(g_service, g_path));
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            conn.send(message.createReply());
            return true;
        }
        return false;
    }
};

// One menu node, flattened out of the tree. The id is what a click sends back to the item.
struct Entry {
    int id = 0;
    QString label;
    bool enabled = true;
    bool separator = false;
};

// A dbusmenu layout node: (ia{sv}av), each child a variant holding the same structure.
void readNode(const QDBusArgument& arg, QList<Entry>& entries, bool top)
{
    Entry e;
    QVariantMap props;
    // The argument is read as a stream, so the calls must follow the signature exactly: id,
    // property map, then children. Each atEnd() speaks of the container opened last.
    arg.beginStructure();
    arg >> e.id;
    arg.beginMap();
    while (!arg.atEnd()) {
        QString key;
        QDBusVariant value;
        arg.beginMapEntry();
        arg >> key >> value;
        arg.endMapEntry();
        // The properties are gathered first because a map's entries may come in any order and may
        // be absent.
        props.insert(key, value.variant());
    }
    arg.endMap();
    // An underscore marks the access key in a dbusmenu label, so "_Quit" becomes "Quit". Every
    // underscore goes, and the click command must name the label without them.
    e.label = props.value(QStringLiteral("label")).toString().remove(u'_');
    // An absent property stands for its default, so an entry that says nothing of "enabled" or
    // "visible" counts as both.
    e.enabled = props.value(QStringLiteral("enabled"), true).toBool();
    e.separator = props.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    const bool visible = props.value(QStringLiteral("visible"), true).toBool();
    // The root is only the container and is not listed. An entry is added before its children are
    // read, so a submenu's entries follow their parent in the flat list.
    if (!top && visible)
        entries << e;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        // The child's variant holds a structure Qt has not unpacked, which comes out as another
        // QDBusArgument to read the same way.
        readNode(child.variant().value<QDBusArgument>(), entries, false);
    }
    arg.endArray();
    arg.endStructure();
}

QString menuPath(QDBusConnection& bus)
{
    QDBusMessage get = QDBusMessage::createMethodCall(g_service, g_path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("Menu");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 10000);
    // On an error reply or a timeout these conversions yield empty values rather than failing, so
    // the path comes back empty and readMenu reports "no menu".
    const QVariant v = reply.arguments().value(0).value<QDBusVariant>().variant();
    return v.value<QDBusObjectPath>().path();
}

bool readMenu(QDBusConnection& bus, QList<Entry>& entries, QString& error)
{
    const QString path = menuPath(bus);
    if (path.isEmpty()) {
        error = QStringLiteral("no menu");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(g_service, path, QStringLiteral("com.canonical.dbusmenu"),
                                                       QStringLiteral("GetLayout"));
    // Asks for the layout from the root (0), to any depth (-1), with all properties (an empty name
    // list).
    call << 0 << -1 << QStringList{};
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    // The answer is a revision number followed by the layout, so two arguments are needed before
    // at(1) may be read.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        error = reply.errorMessage();
        return false;
    }
    readNode(reply.arguments().at(1).value<QDBusArgument>(), entries, true);
    return true;
}

void command(const QString& line)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (g_service.isEmpty()) {
        say(QStringLiteral("error no item"));
        return;
    }
    // Handled before the menu is read, so an item without a menu can still be activated.
    if (line == QLatin1String("activate")) {
        QDBusMessage call = QDBusMessage::createMethodCall(g_service, g_path, QStringLiteral("org.kde.StatusNotifierItem"),
                                                           QStringLiteral("Activate"));
        call << 0 << 0;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
        say(reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("activated")
                                                       : "error " + reply.errorMessage());
        return;
    }
    QList<Entry> entries;
    QString error;
    // The layout is fetched anew for each command, so the states are current. An unknown command
    // also gets here, and reports the menu's error if the read fails.
    if (!readMenu(bus, entries, error)) {
        say("error " + error);
        return;
    }
    if (line == QLatin1String("menu")) {
        QString digits;
        QStringList labels;
        for (const Entry& e : entries) {
            // With Show enabled, a separator and Quit disabled, the output is "menu 10" and then
            // "labels Show|Quit".
            if (e.separator)
                continue;
            digits += e.enabled ? u'1' : u'0';
            labels << e.label;
        }
        say("menu " + digits);
        say("labels " + labels.join(u'|'));
        return;
    }
    if (line.startsWith(QLatin1String("click "))) {
        // Skips the six characters of "click ", so the label may itself contain spaces. The first
        // entry with exactly this label is taken.
        const QString label = line.mid(6);
        for (const Entry& e : entries) {
            if (e.label != label)
                continue;
            QDBusMessage call = QDBusMessage::createMethodCall(g_service, menuPath(bus),
                                                               QStringLiteral("com.canonical.dbusmenu"),
                                                               QStringLiteral("Event"));
            // Event takes the id, the event's name, a variant of data and an unsigned timestamp;
            // the 0u keeps the last one's type right on the bus.
            call << e.id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
            const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
            say(reply.type() == QDBusMessage::ReplyMessage ? QStringLiteral("clicked")
                                                           : "error " + reply.errorMessage());
            return;
        }
        say("error no entry " + label);
        return;
    }
    say("error unknown command " + line);
}

} // namespace

// An entry of the watcher's RegisteredStatusNotifierItems: a bus name, or a bus name and an
// object path joined by "/" (KDE, XFCE) or by "@/" (GNOME's AppIndicator host).
void splitItem(const QString& entry, QString& service, QString& path)
{
    // "@/" is looked for first, since a plain search for "/" would leave the "@" on the service.
    // In ":1.42@/a/b" at is 5 and slash 6, giving ":1.42" and "/a/b"; ":1.42/a/b" gives the same
    // pair.
    const qsizetype at = entry.indexOf(QLatin1String("@/"));
    const qsizetype slash = at >= 0 ? at + 1 : entry.indexOf(u'/');
    service = slash < 0 ? entry : entry.left(at >= 0 ? at : slash);
    path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : entry.mid(slash);
}

// Looks once for the item of process pid among the desktop watcher's items.
bool findItemOf(uint pid)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage get = QDBusMessage::createMethodCall(kWatcher, QStringLiteral("/StatusNotifierWatcher"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = bus.call(get, QDBus::Block, 5000);
    // If the watcher does not answer, the list is empty and the function returns false, so the
    // timer in main tries again.
    const QStringList items = reply.arguments().value(0).value<QDBusVariant>().variant().toStringList();
    for (const QString& entry : items) {
        QString service, path;
        splitItem(entry, service, path);
        // The bus itself is asked which process owns the name, so the match does not depend on how
        // the item is named.
        if (bus.interface()->servicePid(service).value() == pid) {
            g_service = service;
            g_path = path;
            return true;
        }
    }
    return false;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    Watcher watcher;
    QTimer lookForItem;
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--desktop")) {
        const uint pid = args.at(2).toUInt();
        QObject::connect(&lookForItem, &QTimer::timeout, [pid, &lookForItem] {
            if (!findItemOf(pid))
                return;
            lookForItem.stop();
            say(QStringLiteral("item %1 %2").arg(g_service, g_path));
        });
        // Looks every 100 ms until the item appears, so the program under test may start later
        // than this helper.
        lookForItem.start(100);
    } else if (!bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) ||
               !bus.registerService(kWatcher)) {
        // The object is registered before the name is claimed, so a program that sees the name
        // appear finds the object already there.
        say("error cannot own " + kWatcher);
        return 1;
    }
    // Printed before the event loop starts, so it comes ahead of any "item" line or command
    // answer.
    say(QStringLiteral("ready"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        // End of input or a read error ends the helper, so it does not outlive the test that holds
        // the pipe.
        if (n <= 0) {
            app.quit();
            return;
        }
        pending.append(buf, n);
        // One read may bring part of a line or several lines. After "menu\ncli", menu runs and
        // "cli" waits for the rest. Decoding whole lines only also keeps a UTF-8 character from
        // being split between reads.
        for (qsizetype eol; (eol = pending.indexOf('\n')) >= 0;) {
            command(QString::fromUtf8(pending.left(eol)));
            pending.remove(0, eol + 1);
        }
    });
    return app.exec();
}
