#pragma once

#include <functional>

class QObject;

// Desktop facilities that differ between platforms.
namespace Desktop {

// True where the tray host reports a single activation and never a double click.
bool trayActivatesOnce();

// Calls `handler` on the GUI thread when the system asks the program to end
// (SIGTERM, SIGHUP or SIGINT on Linux). The watch lives as long as `context`.
void onTerminationRequest(QObject* context, std::function<void()> handler);

} // namespace Desktop
