// Stands in for logind and the desktops' session managers on a private bus.
// Usage: fake_session_services LOG DELAY_MS NAME...
//   NAME: login1 gnome mate kde xfce cinnamon lxqt notifier; mate owns GNOME's name, as MATE
//   does, but knows no Reboot method.
// Every method call is appended to LOG as "<service> <member> <args...>" and
// answered after DELAY_MS. Prints "ready" once all names are owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {
struct Service {
    const char* key;
    const char* name;
    const char* path;
    const char* unknownMethod = nullptr; // answered as unknown
};
const Service kServices[] = {
    {"login1", "org.freedesktop.login1", "/org/freedesktop/login1"},
    {"gnome", "org.gnome.SessionManager", "/org/gnome/SessionManager"},
    {"mate", "org.gnome.SessionManager", "/org/gnome/SessionManager", "Reboot"},
    {"kde", "org.kde.Shutdown", "/Shutdown"},
    {"xfce", "org.xfce.SessionManager", "/org/xfce/SessionManager"},
    {"cinnamon", "org.cinnamon.SessionManager", "/org/cinnamon/SessionManager"},
    {"lxqt", "org.lxqt.session", "/LXQtSession"},
    {"notifier", "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher"},
};

class Recorder : public QDBusVirtualObject
{
public:
    Recorder(const Service& service, QString log, int delayMs)
        : m_service(service), m_log(std::move(log)), m_delayMs(delayMs)
    {
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") ||
            message.interface() == QLatin1String("org.freedesktop.DBus.Properties"))
            return false;
        QStringList line{QString::fromLatin1(m_service.key), message.interface(), message.member()};
        for (const QVariant& arg : message.arguments())
            line << (arg.typeId() == QMetaType::Bool ? (arg.toBool() ? "true" : "false")
                                                     : arg.toString());
        QFile file(m_log);
        if (file.open(QIODevice::Append)) {
            file.write(line.join(u' ').toUtf8() + '\n');
            file.close();
        }
        message.setDelayedReply(true);
        const QDBusMessage reply =
            message.member() == QLatin1String(m_service.unknownMethod)
                ? message.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no such method"))
                : message.createReply();
        QDBusConnection conn = connection;
        QTimer::singleShot(m_delayMs, [conn, reply]() mutable { conn.send(reply); });
        return true;
    }

private:
    const Service& m_service;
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
            QDBusConnection bus = key == "login1" ? QDBusConnection::systemBus()
                                                  : QDBusConnection::sessionBus();
            auto* recorder = new Recorder(s, log, delayMs);
            if (!bus.registerVirtualObject(QString::fromLatin1(s.path), recorder) ||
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
