// The main window's place between the screen, the task bar and the tray, as the program keeps
// it against what the window manager reports.
#include "ui/PlaceKeeper.h"

#include "os/Clock.h"
#include "ui/ProgramWindows.h"
#include "ui/Tray.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QShowEvent>
#include <QWidget>
#include <QWindow>

// The window's place as the program decides it, for following a window manager's reports
// (QT_LOGGING_RULES="alarm.window.place.debug=true").
Q_LOGGING_CATEGORY(lcPlace, "alarm.window.place", QtInfoMsg)

PlaceKeeper::PlaceKeeper(const Parts& parts) : QObject(&parts.window), m_parts(parts)
{
    ProgramWindows::keepOnScreens(&parts.window);
    m_trayWait.setSingleShot(true);
    m_trayWait.setInterval(kTrayWaitMs);
    connect(&m_trayWait, &QTimer::timeout, this, &PlaceKeeper::intoTrayUnlessUndone);
}

bool PlaceKeeper::minimisesToTray() const
{
    return m_parts.toTrayOption.isChecked() && m_parts.tray.available();
}

void PlaceKeeper::ask(Qt::WindowStates state)
{
    QWidget& w = m_parts.window;
    if (w.windowState() == state)
        return;
    m_trayWait.stop(); // the program's own request comes first
    m_place.ask(state & Qt::WindowMinimized, m_parts.clock.bootMs());
    qCDebug(lcPlace) << "ask" << state;
    // Into the tray the window is only hidden, its state recorded. Minimised by the window
    // manager on its way there, it would keep the minimised hint; Qt maps a window back before
    // it clears that hint, and a busy window manager then takes it in minimised again.
    if ((state & Qt::WindowMinimized) && !w.isHidden() && minimisesToTray()) {
        w.overrideWindowState(state);
        settle(true);
        return;
    }
    w.setWindowState(state);
}

void PlaceKeeper::settle(bool toTray)
{
    QWidget& w = m_parts.window;
    const WindowPlace::Place place =
        m_place.settle(w.windowState() & Qt::WindowMinimized, w.isHidden(), toTray);
    if (place == WindowPlace::Place::InTray && !w.isHidden())
        w.hide();
    qCDebug(lcPlace) << "settle" << int(place) << "minimised"
                     << bool(w.windowState() & Qt::WindowMinimized) << "hidden" << w.isHidden()
                     << "to tray" << toTray;
    m_parts.showEntry.setEnabled(place != WindowPlace::Place::Shown);
    m_parts.minimiseEntry.setEnabled(place != WindowPlace::Place::InTray);
    m_parts.onScreen(place == WindowPlace::Place::Shown);
}

void PlaceKeeper::showing(const QShowEvent* event)
{
    if (m_centred || event->spontaneous())
        return;
    m_centred = true;
    QWidget& w = m_parts.window;
    ProgramWindows::centreOnScreen(&w);
    // Every state report of the native window passes here first, also one that leaves the
    // window's own state as it was: that is how a state asked for is seen confirmed.
    if (QWindow* window = w.windowHandle())
        window->installEventFilter(this);
}

bool PlaceKeeper::eventFilter(QObject* watched, QEvent* event)
{
    // A state asked for is confirmed by the window manager's report of it or, for a window
    // brought back, by its being on screen: a window manager that never reported it minimised
    // has no change to report.
    if (watched == m_parts.window.windowHandle() && event->spontaneous()) {
        const auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::WindowStateChange) {
            qCDebug(lcPlace) << "native report" << window->windowStates();
            m_place.nativeReport(window->windowStates() & Qt::WindowMinimized);
        }
        if (event->type() == QEvent::Expose && window->isExposed()) {
            qCDebug(lcPlace) << "exposed";
            m_place.exposed();
        }
    }
    return QObject::eventFilter(watched, event);
}

bool PlaceKeeper::stateChanged(QEvent* event)
{
    // A state only recorded, as in ask(), moves nothing.
    if (event->type() != QEvent::WindowStateChange ||
        static_cast<QWindowStateChangeEvent*>(event)->isOverride())
        return false;
    if (!event->spontaneous()) // the program's own request, or a test's
        return true;
    // A report from the window manager.
    QWidget& w = m_parts.window;
    const bool minimised = w.windowState() & Qt::WindowMinimized;
    const WindowPlace::Answer answer = m_place.report(minimised, m_parts.clock.bootMs());
    qCDebug(lcPlace) << "report minimised" << minimised << "answer" << int(answer);
    switch (answer) {
    case WindowPlace::Answer::Follow: // a minimise or restore the person made
        // Into the tray only once the window manager has not undone it at once: hidden there,
        // the window would stay hidden whatever it reports next.
        if (minimised && !w.isHidden() && minimisesToTray()) {
            if (!m_trayWait.isActive())
                m_trayWait.start();
            return false;
        }
        if (m_trayWait.isActive()) {
            m_trayWait.stop();
            qCDebug(lcPlace) << "minimise undone by the window manager";
        }
        return true;
    case WindowPlace::Answer::AskAgain: // so that the window manager ends where the program is
        w.setWindowState(m_place.askedMinimised() ? w.windowState() | Qt::WindowMinimized
                                                  : w.windowState() & ~Qt::WindowMinimized);
        break;
    case WindowPlace::Answer::Ignore:
        // Hidden in the tray, the window stays there, minimised, whatever is reported for it.
        if (m_place.place() == WindowPlace::Place::InTray && !minimised)
            w.overrideWindowState(w.windowState() | Qt::WindowMinimized);
        break;
    }
    return false;
}

void PlaceKeeper::intoTrayUnlessUndone()
{
    if (m_parts.window.windowState() & Qt::WindowMinimized)
        resized();
}

void PlaceKeeper::resized()
{
    QWidget& w = m_parts.window;
    // A window manager may maximise it or make it full screen; it comes back to normal.
    const bool minimised = w.windowState() & Qt::WindowMinimized;
    if (!minimised)
        ask(w.windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    // The tray is looked for only when it may be needed: with a notifier host Qt asks over the
    // bus, and waits for an answer that never comes while the bus's own call (an activation of
    // the icon) is being handled here.
    settle(minimised && minimisesToTray());
}

void PlaceKeeper::bringBack()
{
    QWidget& w = m_parts.window;
    // Normal before it is shown: a window mapped while still minimised would come up iconic
    // and then be restored, and window managers answer those two out of order.
    ask(w.windowState() & ~Qt::WindowMinimized);
    // Where it can be seen, also when the screen it was on has gone meanwhile.
    ProgramWindows::putWhereSeen(&w);
    if (w.isHidden())
        w.show();
    w.raise();
    w.activateWindow();
    raiseOpenBox(); // above the window it blocks
}

void PlaceKeeper::raiseOpenBox()
{
    if (QWidget* box = QApplication::activeModalWidget())
        ProgramWindows::bringToFront(box);
}
