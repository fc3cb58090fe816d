#include "os/Desktop.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWidget>

#ifdef ALARM_HAVE_XCB
#include <xcb/xcb.h>
#endif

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

void SystemDesktop::onTerminationRequest(QObject* context, std::function<void()> handler)
{
    if (s_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe))
        return;
    auto* notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [handler = std::move(handler)] {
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

void SystemDesktop::activateAsAsked(QWidget* window)
{
#ifdef ALARM_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb") || !x11)
        return;
    xcb_connection_t* c = x11->connection();
    if (!c)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    static const char kName[] = "_NET_ACTIVE_WINDOW";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, false, sizeof kName - 1, kName), nullptr);
    if (!atom || !screen) {
        free(atom);
        return;
    }
    // Source 2: a pager or task bar, acting for the person; no time, as none of the person's
    // input reached the program.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atom->atom;
    event.data.data32[0] = 2;
    event.data.data32[1] = XCB_CURRENT_TIME;
    free(atom);
    xcb_send_event(c, false, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
#else
    Q_UNUSED(window);
#endif
}
