#pragma once

#include "os/PowerAction.h"

#include <QString>
#include <QSystemTrayIcon>
#include <QUrl>

// What the program asks of the operating system. Every call returns at once;
// failures pass silently, as nothing here is reported to the user.
class OsActions
{
public:
    using SessionEnd = ::SessionEnd;

    virtual ~OsActions() = default;
    // Opens a file or folder with its default handler, or starts a program.
    virtual void openPath(const QString& path) = 0;
    // Opens a web address in the default browser.
    virtual void openUrl(const QUrl& url) = 0;
    // Lets this process ask for the end of the session where the system needs that.
    virtual void enableShutdownPrivilege() = 0;
    // Asks, never forces, the session to end.
    virtual void requestSessionEnd(SessionEnd what) = 0;
    // Whether the desktop has a notification area to hide the window in right now.
    virtual bool hasTray() const = 0;
    // Whether the tray host reports a single activation and never a double click. Asked at
    // each activation, not once: a notifier host may come (a panel restarts) while the program
    // runs.
    virtual bool trayActivatesOnce() const = 0;
};

// The backend for the platform this program was built for.
class SystemOsActions : public OsActions
{
public:
    void openPath(const QString& path) override;
    void openUrl(const QUrl& url) override;
    void enableShutdownPrivilege() override;
    void requestSessionEnd(SessionEnd what) override;
    // Qt knows on every system.
    bool hasTray() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool trayActivatesOnce() const override;
};
