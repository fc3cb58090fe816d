#include "os/Desktop.h"

#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int s_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // Only async-signal-safe work here: wake the event loop and return.
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(s_signalPipe[0], &byte, 1);
}

// What choosePlatform put into the environment, to be taken out again.
QList<const char*> s_chosen;

void choose(const char* name, const char* value)
{
    if (qEnvironmentVariableIsSet(name))
        return;
    qputenv(name, value);
    s_chosen << name;
}
} // namespace

void Desktop::choosePlatform()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && qEnvironmentVariableIsSet("DISPLAY") &&
        qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        choose("QT_QPA_PLATFORM", "xcb");
    choose("QT_XCB_NO_MITSHM", "1");
}

void Desktop::platformChosen()
{
    for (const char* name : std::as_const(s_chosen))
        qunsetenv(name);
    s_chosen.clear();
}

void Desktop::onTerminationRequest(QObject* context, std::function<void()> handler)
{
    if (s_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe))
        return;
    auto* notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read(s_signalPipe[1], &byte, 1);
        handler();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &action, nullptr);
}
