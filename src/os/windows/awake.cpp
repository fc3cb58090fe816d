#include "os/Awake.h"

#include "os/Clock.h"
#include "os/windows/Win32Actions.h"

#include <QLoggingCategory>

// What the program asked of the system to stay awake (QT_LOGGING_RULES="alarm.awake.debug=true").
Q_LOGGING_CATEGORY(lcAwake, "alarm.awake", QtInfoMsg)

// The thread's execution state (the GUI thread's, which every call here comes from) and a wake
// timer; Windows lets go of both when the process ends.
struct SystemAwake::Platform {
    SystemClock clock;
    Win32Actions::WakeTimer timer;
    bool held = false;
    bool screen = false;
    qint64 wakeBootMs = -1;
};

SystemAwake::SystemAwake(const QString&, QObject* parent) : QObject(parent), d(new Platform) {}

SystemAwake::~SystemAwake()
{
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
        d->timer.cancel();
        return;
    }
    const qint64 inMs = dueBootMs - d->clock.bootMs();
    qCDebug(lcAwake) << "wake timer set for" << inMs << "ms";
    d->timer.set(inMs);
}

void SystemAwake::keepScreenOn(bool on)
{
    if (on == d->screen)
        return;
    d->screen = on;
    Win32Actions::keepAwake(d->held, d->screen);
}
