#include "os/Awake.h"

#include "os/Clock.h"
#include "os/windows/Win32Actions.h"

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

void SystemAwake::wakeAt(qint64 dueBootMs)
{
    if (sameMoment(dueBootMs, d->wakeBootMs))
        return;
    d->wakeBootMs = dueBootMs;
    if (dueBootMs < 0)
        d->timer.cancel();
    else
        d->timer.set(dueBootMs - d->clock.bootMs());
}

void SystemAwake::keepScreenOn(bool on)
{
    if (on == d->screen)
        return;
    d->screen = on;
    Win32Actions::keepAwake(d->held, d->screen);
}
