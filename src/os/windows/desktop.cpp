#include "os/Desktop.h"

void Desktop::choosePlatform() {}

void Desktop::platformChosen() {}

void SystemDesktop::onTerminationRequest(QObject*, std::function<void()>)
{
    // The end of the session arrives through Qt's session management instead.
}

// A notification's click gives the program the right to come forward: nothing more is needed.
void SystemDesktop::activateAsAsked(QWidget*) {}
