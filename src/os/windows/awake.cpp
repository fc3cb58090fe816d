#include "os/Awake.h"

#include "os/Clock.h"
#include "os/windows/Win32Actions.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <windows.h>

// What the program asked of the system to stay awake (QT_LOGGING_RULES="alarm.awake.debug=true").
Q_LOGGING_CATEGORY(lcAwake, "alarm.awake", QtInfoMsg)

// The thread's execution state (the GUI thread's, which every call here comes from) and a wake
// timer; Windows lets go of both when the process ends. The timer is held at a wall-clock
// moment, so while one is armed, each setting of the wall clock (WM_TIMECHANGE, sent to every
// top-level window) sets it again for the same moment on the boot clock.
struct SystemAwake::Platform : QAbstractNativeEventFilter {
    SystemClock clock;
    Win32Actions::WakeTimer timer;
    bool held = false;
    bool screen = false;
    qint64 wakeBootMs = -1;
    bool watching = false;

    void watchClock(bool on)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (on == watching || !app)
            return;
        watching = on;
        if (on)
            app->installNativeEventFilter(this);
        else
            app->removeNativeEventFilter(this);
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "windows_generic_MSG" &&
            static_cast<const MSG*>(message)->message == WM_TIMECHANGE) {
            qCDebug(lcAwake) << "wall clock set: wake timer set again";
            timer.setAgain();
        }
        return false;
    }
};

SystemAwake::SystemAwake(const QString&, QObject* parent) : QObject(parent), d(new Platform) {}

SystemAwake::~SystemAwake()
{
    d->watchClock(false);
    d->timer.cancel();
    if (d->held || d->screen)
        Win32Actions::keepAwake(false, false);
}

void SystemAwake::hold(bool held)
{
    if (held == d->held)
        return;
    d->held = held;
    Win32Actions::keepAwake(d->held, d->screen);
}

void SystemAwake::wakeComputerAt(qint64 dueBootMs)
{
    if (sameMoment(dueBootMs, d->wakeBootMs))
        return;
    d->wakeBootMs = dueBootMs;
    if (dueBootMs < 0) {
        qCDebug(lcAwake) << "wake timer cancelled";
        d->watchClock(false);
        d->timer.cancel();
        return;
    }
    const qint64 inMs = dueBootMs - d->clock.bootMs();
    qCDebug(lcAwake) << "wake timer set for" << inMs << "ms";
    d->timer.set(inMs);
    d->watchClock(true);
}

void SystemAwake::keepScreenOn(bool on)
{
    if (on == d->screen)
        return;
    d->screen = on;
    Win32Actions::keepAwake(d->held, d->screen);
}
