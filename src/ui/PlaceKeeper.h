#pragma once

#include "ui/WindowPlace.h"

#include <QObject>
#include <QTimer>

#include <functional>

class Clock;
class QAction;
class QEvent;
class QShowEvent;
class QWidget;
class Tray;

// Keeps the main window in its place between the screen, the task bar and the tray: what it
// asks of the window manager, what it hears back (the window's state events and its native
// window's reports), where that puts it (WindowPlace's rules), and the tray menu's window
// entries, which follow. The window's own handlers hand it their events.
class PlaceKeeper : public QObject
{
public:
    struct Parts {
        QWidget& window;
        Tray& tray;
        // The person's option to close and minimise into the tray.
        QAction& toTrayOption;
        // The tray menu's «Показать» and «Свернуть».
        QAction& showEntry;
        QAction& minimiseEntry;
        const Clock& clock;
        // Whether anything of the window can be seen, after each settling.
        std::function<void(bool onScreen)> onScreen;
    };
    explicit PlaceKeeper(const Parts& parts);

    // How long a minimise the window manager reports waits before the window goes into the
    // tray. Some window managers (mutter 48) make a window they map iconic and then normal
    // again within milliseconds, as the window is framed, none of the person's doing; a
    // minimise undone by then leaves the window where it is.
    static constexpr int kTrayWaitMs = 300;

    WindowPlace::Place place() const { return m_place.place(); }
    // Whether a minimise goes into the tray: the person's option, and a notification area
    // (without one a hidden window could never be brought back).
    bool minimisesToTray() const;

    // Asks for a state: minimised (into the tray, where it goes there) or back.
    void ask(Qt::WindowStates state);
    // Puts the window where its state and WindowPlace say, and the tray menu's entries with it.
    void settle(bool toTray);

    // The window's show event, before the window handles it: the first show centres the window
    // and starts listening to its native window.
    void showing(const QShowEvent* event);
    // The window's change event, after the window handled it. True when the window follows the
    // new state (its resize handler runs): the program's own request, or the person's minimise or
    // restore.
    bool stateChanged(QEvent* event);
    // The window's state moved (its resize handler): back to normal from maximised or full
    // screen, and settled.
    void resized();
    // Brings the window back on screen, in front, with an open box above it.
    void bringBack();
    // Brings a modal box that is open (a completion's message, the open-file dialog) to the
    // front, normal: the person may have minimised it or left it behind other windows.
    void raiseOpenBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A minimise the window manager reported, until it goes into the tray.
    void intoTrayUnlessUndone();

    Parts m_parts;
    WindowPlace m_place;
    QTimer m_trayWait;
    bool m_centred = false;
};
