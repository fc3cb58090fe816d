#pragma once

#include <functional>

class QObject;
class QWidget;

// Desktop facilities that differ between platforms.
class Desktop
{
public:
    // Chooses the window system, and how it is used, before the application object is made. On a
    // Wayland desktop with XWayland the program runs as an X client: only there can a window keep
    // itself on top and learn that the user minimised it. QT_QPA_PLATFORM, when set, decides
    // instead. On X the window is sent as plain images rather than through shared memory: a tick
    // changes a few pixels, and each shared-memory transfer brings a completion event that wakes
    // the program twice more. (Static: nothing of the program exists yet.)
    static void choosePlatform();
    // Called once the application object is made: takes out of the environment what
    // choosePlatform put there, so programs the alarm starts get the user's own.
    static void platformChosen();

    virtual ~Desktop() = default;

    // Calls `handler` on the GUI thread when the system asks the program to end
    // (SIGTERM, SIGHUP or SIGINT on Linux). The watch lives as long as `context`.
    virtual void onTerminationRequest(QObject* context, std::function<void()> handler) = 0;

    // The person asked for this window somewhere else (a notification's action, in the desktop's
    // shell): activates it as the desktop's own task bar would, which a window manager's
    // prevention of focus stealing lets through, as the program's own last input is older than
    // the other program's. Call after the window is shown.
    virtual void activateAsAsked(QWidget* window) = 0;
};

// The desktop of the platform this program was built for.
class SystemDesktop : public Desktop
{
public:
    void onTerminationRequest(QObject* context, std::function<void()> handler) override;
    void activateAsAsked(QWidget* window) override;
};
