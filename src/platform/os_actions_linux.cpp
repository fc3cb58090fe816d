#include "OsActions.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSystemTrayIcon>

namespace {

// Sends a method call and forgets it; the reply (or error) is dropped when it comes.
void callAsync(const QDBusConnection& bus, const QString& service, const QString& path,
               const QString& interface, const QString& method, const QVariantList& args)
{
    if (!bus.isConnected())
        return;
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    // The policy agent may ask the user for a password: never time out on our side.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg, -1));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     &QObject::deleteLater);
}

void requestLogOff()
{
    // The desktop's own session manager logs off politely; logind would only kill the session.
    struct Manager {
        const char* service;
        const char* path;
        const char* interface;
        const char* method;
        QVariantList args;
    };
    const Manager managers[] = {
        {"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager",
         "Logout", {QVariant::fromValue(uint(1))}},
        {"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown", "logout", {}},
        {"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager",
         "Logout", {false, true}},
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* busInterface = bus.interface();
    if (!busInterface)
        return;
    for (const Manager& m : managers) {
        if (busInterface->isServiceRegistered(QString::fromLatin1(m.service))) {
            callAsync(bus, QString::fromLatin1(m.service), QString::fromLatin1(m.path),
                      QString::fromLatin1(m.interface), QString::fromLatin1(m.method), m.args);
            return;
        }
    }
}

} // namespace

void SystemOsActions::openPath(const QString& path)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    if (info.isFile() && info.isExecutable()) {
        // Started directly with no shell, so nothing in the name is interpreted.
        QProcess::startDetached(absolute, {}, info.absolutePath());
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void SystemOsActions::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void SystemOsActions::enableShutdownPrivilege()
{
    // There is no such privilege here: logind and its policy decide.
}

void SystemOsActions::requestSessionEnd(SessionEnd what)
{
    const QString login1 = QStringLiteral("org.freedesktop.login1");
    const QString path = QStringLiteral("/org/freedesktop/login1");
    const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
    switch (what) {
    case SessionEnd::LogOff:
        requestLogOff();
        break;
    case SessionEnd::Restart:
        callAsync(QDBusConnection::systemBus(), login1, path, manager, QStringLiteral("Reboot"),
                  {true});
        break;
    case SessionEnd::PowerOff:
        callAsync(QDBusConnection::systemBus(), login1, path, manager,
                  QStringLiteral("PowerOff"), {true});
        break;
    }
}

bool SystemOsActions::hasTray() const { return QSystemTrayIcon::isSystemTrayAvailable(); }
