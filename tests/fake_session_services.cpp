// Stands in for logind, the desktops' session managers and the desktop portal on a private bus.
// Usage: fake_session_services LOG DELAY_MS NAME...
//   NAME: login1 gnome mate kde xfce cinnamon lxqt notifier portal powermanagement
//   screensaver gnome-screensaver xfce-screensaver; mate owns GNOME's name, as MATE does, but
//   knows no Reboot method;
//   gnome-holds-nothing and portal-refuses answer Inhibit but hold nothing, as a session manager
//   or a portal's backend that refused (the session manager's IsInhibited says false, the
//   portal's Response is 2); powermanagement-late says it holds a request only 1.5 s after
//   taking it, as powerdevil does some seconds later.
//   notifications: a notification server (Notify, CloseNotification with its NotificationClosed,
//   GetCapabilities), with one knob of its own, InvokeAction(id, key), which sends ActionInvoked
//   as a server does when the person chooses an action.
//   The screen savers answer GetActive (false; true for screensaver-locked,
//   gnome-screensaver-locked and xfce-screensaver-locked) and take SetActive, which sends
//   ActiveChanged; login1's session (/org/freedesktop/login1/session/c1, "auto" too, and every
//   process's, as GetSession and GetSessionByPID say) holds LockedHint (true for
//   login1-locked), set by SetLockedHint, which sends PropertiesChanged.
//   None of them locks anything: they stand in for a lock screen, which cannot run here.
// Every method call is appended to LOG as "<service> <interface> <member> <args...>" and
// answered after DELAY_MS. Prints "ready" once all names are owned.
// Inhibit is answered as the real services answer it: the portal with a request's path,
// logind with a descriptor (the write end of a pipe), the others with a cookie; the portal then
// sends its backend's Response on the request's path (the one named by handle_token), and
// IsInhibited and HasInhibit say whether anything is held. A request
// let go by its holder's end is logged as "<service> released: <how>": the descriptor closed,
// or the holder's bus connection gone.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

namespace {
struct Service {
    const char* key;
    const char* name;
    const char* path;
    const char* unknownMethod = nullptr; // answered as unknown
    bool holdsNothing = false;           // answers Inhibit, holds nothing
    int appliesAfterMs = 0;              // says it holds a request only this long after it
    bool locked = false;                 // a screen saver or session that says it is locked
};
const Service kServices[] = {
    {"login1", "org.freedesktop.login1", "/org/freedesktop/login1"},
    {"gnome", "org.gnome.SessionManager", "/org/gnome/SessionManager"},
    {"gnome-holds-nothing", "org.gnome.SessionManager", "/org/gnome/SessionManager", nullptr, true},
    {"mate", "org.gnome.SessionManager", "/org/gnome/SessionManager", "Reboot"},
    {"kde", "org.kde.Shutdown", "/Shutdown"},
    {"xfce", "org.xfce.SessionManager", "/org/xfce/SessionManager"},
    {"cinnamon", "org.cinnamon.SessionManager", "/org/cinnamon/SessionManager"},
    {"lxqt", "org.lxqt.session", "/LXQtSession"},
    {"notifier", "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher"},
    {"portal", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"},
    {"portal-refuses", "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", nullptr,
     true},
    {"powermanagement", "org.freedesktop.PowerManagement",
     "/org/freedesktop/PowerManagement/Inhibit"},
    {"powermanagement-late", "org.freedesktop.PowerManagement",
     "/org/freedesktop/PowerManagement/Inhibit", nullptr, false, 1500},
    {"screensaver", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"screensaver-locked", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", nullptr,
     false, 0, true},
    {"gnome-screensaver-locked", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", nullptr, false,
     0, true},
    {"login1-locked", "org.freedesktop.login1", "/org/freedesktop/login1", nullptr, false, 0, true},
    {"notifications", "org.freedesktop.Notifications", "/org/freedesktop/Notifications"},
    // GNOME Shell's own name, which the gtk portal backend looks for on GNOME.
    {"gnome-screensaver", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
    // XFCE's own locker's name (xfce4-screensaver).
    {"xfce-screensaver", "org.xfce.ScreenSaver", "/org/xfce/ScreenSaver"},
    {"xfce-screensaver-locked", "org.xfce.ScreenSaver", "/org/xfce/ScreenSaver", nullptr, false, 0,
     true},
};

void logLine(const QString& log, const QString& line)
{
    QFile file(log);
    if (file.open(QIODevice::Append))
        file.write(line.toUtf8() + '\n');
}

class Recorder : public QDBusVirtualObject
{
public:
    Recorder(const Service& service, QString log, int delayMs)
        : m_service(service), m_log(std::move(log)), m_delayMs(delayMs), m_locked(service.locked)
    {
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const bool session =
            family() == QLatin1String("login1") &&
            message.path().startsWith(QLatin1String("/org/freedesktop/login1/session/"));
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") ||
            (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && !session))
            return false;
        QStringList line{QString::fromLatin1(m_service.key), message.interface(), message.member()};
        for (const QVariant& arg : message.arguments()) {
            if (arg.canConvert<QDBusArgument>()) { // the portal's options, a notification's hints
                const QVariantMap options = qdbus_cast<QVariantMap>(arg);
                QStringList pairs;
                for (auto it = options.begin(); it != options.end(); ++it)
                    pairs << it.key() + u'=' +
                                 (it.value().typeId() == QMetaType::UChar
                                      ? QString::number(it.value().value<uchar>())
                                      : it.value().toString());
                line << u'{' + pairs.join(u',') + u'}';
                continue;
            }
            if (arg.typeId() == QMetaType::QStringList) {
                line << u'[' + arg.toStringList().join(u',') + u']';
                continue;
            }
            line << (arg.typeId() == QMetaType::Bool ? (arg.toBool() ? "true" : "false")
                                                     : arg.toString());
        }
        if (message.path() != QLatin1String(m_service.path))
            line << message.path();
        logLine(m_log, line.join(u' '));
        message.setDelayedReply(true);
        const QString member = message.member();
        QDBusMessage reply = message.createReply();
        QDBusMessage response; // the portal's, after its reply; a signal
        const QVariantList args = message.arguments();
        if (member == QLatin1String(m_service.unknownMethod)) {
            reply = message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method"));
        } else if (member == QLatin1String("GetActive")) {
            reply = message.createReply(m_locked);
        } else if (member == QLatin1String("SetActive") ||
                   member == QLatin1String("SetLockedHint")) {
            m_locked = args.value(0).toBool();
            if (session) {
                response = QDBusMessage::createSignal(
                    message.path(), QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"));
                response << QStringLiteral("org.freedesktop.login1.Session")
                         << QVariantMap{{QStringLiteral("LockedHint"), m_locked}} << QStringList();
            } else {
                reply = message.createReply(true);
                response = QDBusMessage::createSignal(message.path(), message.interface(),
                                                      QStringLiteral("ActiveChanged"));
                response << m_locked;
            }
        } else if (session && member == QLatin1String("Get")) {
            const QString property = args.value(1).toString();
            reply = message.createReply(QVariant::fromValue(QDBusVariant(
                property == QLatin1String("LockedHint") ? QVariant(m_locked)
                                                        : QVariant(QStringLiteral("c1")))));
        } else if (member == QLatin1String("GetSession") ||
                   member == QLatin1String("GetSessionByPID")) {
            reply = message.createReply(QVariant::fromValue(
                QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/c1"))));
        } else if (member == QLatin1String("GetCapabilities")) {
            reply = message.createReply(QStringList{
                QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")});
        } else if (member == QLatin1String("Notify")) {
            reply = message.createReply(++m_notified);
        } else if (member == QLatin1String("CloseNotification") ||
                   member == QLatin1String("InvokeAction")) {
            const bool close = member == QLatin1String("CloseNotification");
            response = QDBusMessage::createSignal(
                m_service.path, QString::fromLatin1(m_service.name),
                close ? QStringLiteral("NotificationClosed") : QStringLiteral("ActionInvoked"));
            response << args.value(0).toUInt();
            if (close)
                response << uint(3); // closed by CloseNotification
            else
                response << args.value(1).toString();
        } else if (member == QLatin1String("Inhibit")) {
            reply = inhibited(message, connection);
            if (family() == QLatin1String("portal")) {
                response = QDBusMessage::createSignal(
                    qvariant_cast<QDBusObjectPath>(reply.arguments().value(0)).path(),
                    QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
                response << uint(m_service.holdsNothing ? 2 : 0) << QVariantMap();
            }
        } else if (member == QLatin1String("Uninhibit") || member == QLatin1String("UnInhibit") ||
                   member == QLatin1String("Close")) {
            --m_held;
        } else if (member == QLatin1String("IsInhibited") ||
                   member == QLatin1String("HasInhibit")) {
            reply = message.createReply(!m_service.holdsNothing && m_held > 0 &&
                                        m_sinceInhibit.elapsed() >= m_service.appliesAfterMs);
        }
        QDBusConnection conn = connection;
        QTimer::singleShot(m_delayMs, [conn, reply, response]() mutable {
            conn.send(reply);
            if (!response.path().isEmpty())
                conn.send(response);
        });
        return true;
    }

private:
    // The service's family: a variant that holds nothing is otherwise its namesake.
    QString family() const { return QString::fromLatin1(m_service.key).section(u'-', 0, 0); }

    QDBusMessage inhibited(const QDBusMessage& message, const QDBusConnection& connection)
    {
        const QString key = QString::fromLatin1(m_service.key);
        ++m_held;
        m_sinceInhibit.start();
        if (family() == QLatin1String("login1")) {
            int pipe[2];
            if (::pipe(pipe) != 0)
                return message.createErrorReply(QDBusError::Failed, QStringLiteral("pipe"));
            auto* notifier = new QSocketNotifier(pipe[0], QSocketNotifier::Read);
            QObject::connect(notifier, &QSocketNotifier::activated, notifier, [=, log = m_log] {
                char byte;
                if (::read(pipe[0], &byte, 1) > 0)
                    return;
                logLine(log, key + QStringLiteral(" released: descriptor closed"));
                ::close(pipe[0]);
                notifier->deleteLater();
            });
            const QDBusMessage reply = message.createReply(
                QVariant::fromValue(QDBusUnixFileDescriptor(pipe[1])));
            ::close(pipe[1]); // the descriptor sent holds its own copy
            return reply;
        }
        // Held until its holder's connection goes, as the real services do.
        auto* watcher = new QDBusServiceWatcher(message.service(), connection,
                                                QDBusServiceWatcher::WatchForUnregistration);
        QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, watcher,
                         [=, this, log = m_log] {
                             --m_held;
                             logLine(log, key + QStringLiteral(" released: holder gone"));
                             watcher->deleteLater();
                         });
        if (family() == QLatin1String("portal")) {
            // Where the caller's handle_token says, as the portal names its requests.
            const QVariantMap options =
                qdbus_cast<QVariantMap>(message.arguments().value(2).value<QDBusArgument>());
            QString sender = message.service().mid(1);
            sender.replace(u'.', u'_');
            return message.createReply(QVariant::fromValue(QDBusObjectPath(
                QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                    .arg(sender, options.value(QStringLiteral("handle_token")).toString()))));
        }
        return message.createReply(uint(7));
    }

    const Service& m_service;
    bool m_locked;
    uint m_notified = 0;
    int m_held = 0;
    QElapsedTimer m_sinceInhibit;
    QString m_log;
    int m_delayMs;
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString log = args[1];
    const int delayMs = args[2].toInt();
    QList<QDBusConnection> buses = {QDBusConnection::sessionBus(), QDBusConnection::systemBus()};
    for (const QString& key : args.mid(3)) {
        for (const Service& s : kServices) {
            if (key != QLatin1String(s.key))
                continue;
            // Both buses may be the same private daemon; owning the name once is enough.
            QDBusConnection bus = key.startsWith(QLatin1String("login1"))
                                      ? QDBusConnection::systemBus()
                                      : QDBusConnection::sessionBus();
            auto* recorder = new Recorder(s, log, delayMs);
            // The portal answers on its requests' paths too.
            if (!bus.registerVirtualObject(QString::fromLatin1(s.path), recorder,
                                           QDBusConnection::VirtualObjectRegisterOption::SubPath) ||
                !bus.registerService(QString::fromLatin1(s.name))) {
                std::fprintf(stderr, "cannot own %s\n", s.name);
                return 1;
            }
        }
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
