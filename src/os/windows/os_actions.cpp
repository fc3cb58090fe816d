/*
 * Passes each system action on to Win32Actions, turning Qt strings into wide ones on the way: a
 * path gets backslashes (C:/a becomes C:\a), a URL is fully percent-encoded.
 */
#include "os/OsActions.h"

#include "os/windows/Win32Actions.h"

#include <QDir>

void SystemOsActions::openPath(const QString& path)
{
    Win32Actions::shellOpen(QDir::toNativeSeparators(path).toStdWString());
}

void SystemOsActions::openUrl(const QUrl& url)
{
    Win32Actions::shellOpen(url.toString(QUrl::FullyEncoded).toStdWString());
}

void SystemOsActions::enableShutdownPrivilege() { Win32Actions::enableShutdownPrivilege(); }

void SystemOsActions::requestSessionEnd(SessionEnd what) { Win32Actions::requestSessionEnd(what); }

// The notification area sends a double click.
bool SystemOsActions::trayActivatesOnce() const { return false; }
