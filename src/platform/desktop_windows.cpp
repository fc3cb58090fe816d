#include "Desktop.h"

void Desktop::choosePlatform() {}

void Desktop::platformChosen() {}

bool Desktop::trayActivatesOnce()
{
    // The notification area sends a double click.
    return false;
}

void Desktop::onTerminationRequest(QObject*, std::function<void()>)
{
    // The end of the session arrives through Qt's session management instead.
}
