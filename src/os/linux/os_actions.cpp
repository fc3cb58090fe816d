#include "os/OsActions.h"

#include "os/linux/dbus_interfaces.h"
#include "os/linux/desktop_entry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <limits>

namespace {

struct Call {
    const char* method;
    QVariantList args;
    // Tried when the session manager does not know `method` (MATE has no Reboot).
    const char* fallback = nullptr;
};

// A desktop's session manager asks every program whether the session may end before it
// ends it; logind alone would not. None of these calls forces anything.
struct SessionManager {
    dbus::Interface at;
    Call logOff, restart, powerOff;
};

const SessionManager kSessionManagers[] = {
    // GNOME and MATE; Logout mode 1 skips the confirmation but honours inhibitors (2 would not).
    {dbus::kGnomeSession,
     {"Logout", {QVariant::fromValue(uint(1))}},
     {"Reboot", {}, "RequestReboot"},
     {"Shutdown", {}}},
    {{"org.kde.Shutdown", "/Shutdown", "org.kde.Shutdown"},
     {"logout", {}},
     {"logoutAndReboot", {}},
     {"logoutAndShutdown", {}}},
    // Logout(show dialog, allow save); Restart and Shutdown(allow save).
    {{"org.xfce.SessionManager", "/org/xfce/SessionManager", "org.xfce.Session.Manager"},
     {"Logout", {false, true}},
     {"Restart", {true}},
     {"Shutdown", {true}}},
    {{"org.cinnamon.SessionManager", "/org/cinnamon/SessionManager", "org.cinnamon.SessionManager"},
     {"Logout", {QVariant::fromValue(uint(1))}},
     {"Reboot", {}},
     {"Shutdown", {}}},
    {{"org.lxqt.session", "/LXQtSession", "org.lxqt.session"},
     {"logout", {}},
     {"reboot", {}},
     {"powerOff", {}}},
};

// Sends a method call and forgets it; the reply (or error) is dropped when it comes, but for
// an unknown method, which is sent again as `call.fallback` where there is one.
void callAsync(const QDBusConnection& bus, dbus::Interface at, const Call& call)
{
    if (!bus.isConnected())
        return;
    // A policy agent may ask the user for a password, which takes as long as the user takes:
    // INT_MAX is libdbus's "no timeout" (-1 would be its default of 25 s).
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(
        at.call(QString::fromLatin1(call.method), call.args), std::numeric_limits<int>::max()));
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, watcher, [=](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (call.fallback && w->isError() && w->error().type() == QDBusError::UnknownMethod)
                callAsync(bus, at, {call.fallback, call.args});
        });
}

const SessionManager* runningSessionManager(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* busInterface = bus.isConnected() ? bus.interface() : nullptr;
    if (!busInterface)
        return nullptr;
    for (const SessionManager& m : kSessionManagers)
        if (busInterface->isServiceRegistered(m.at.service))
            return &m;
    return nullptr;
}

// What a file is, read from its first bytes: a program is an ELF image or a script.
bool isProgram(const QFileInfo& info)
{
    if (!info.isFile() || !info.isExecutable())
        return false;
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == "\x7f"
                   "ELF" ||
           head.startsWith("#!");
}

} // namespace

void SystemOsActions::openPath(const QString& path)
{
    const QFileInfo info(path);
    const QString absolute = info.absoluteFilePath();
    // Started directly with no shell and no arguments, so nothing in the name is interpreted;
    // it works in this program's own folder, as nothing else is asked for.
    if (isProgram(info) && QProcess::startDetached(absolute, {}))
        return;
    // A desktop entry starts its application, as a shortcut does on Windows.
    if (info.isFile() && absolute.endsWith(QLatin1String(".desktop")) &&
        launchDesktopEntry(QFile::encodeName(absolute).constData()))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolute));
}

void SystemOsActions::openUrl(const QUrl& url) { QDesktopServices::openUrl(url); }

void SystemOsActions::enableShutdownPrivilege()
{
    // There is no such privilege here: the session manager or logind and its policy decide.
}

void SystemOsActions::requestSessionEnd(SessionEnd what)
{
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (const SessionManager* m = runningSessionManager(session)) {
        const Call& call = what == SessionEnd::LogOff    ? m->logOff
                           : what == SessionEnd::Restart ? m->restart
                                                         : m->powerOff;
        callAsync(session, m->at, call);
        return;
    }
    // No session manager: logind restarts or powers off, asking for authorisation if its
    // policy wants it. Logging off without one would only kill the session, so it is not done.
    if (what == SessionEnd::LogOff)
        return;
    callAsync(QDBusConnection::systemBus(), dbus::kLogind,
              {what == SessionEnd::Restart ? "Reboot" : "PowerOff", {true}});
}

bool SystemOsActions::trayActivatesOnce() const
{
    // Qt uses a StatusNotifierItem whenever a watcher is on the session bus.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() &&
           bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher"));
}
