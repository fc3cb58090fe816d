// Keeping the computer awake: the desktop's services asked over D-Bus not to suspend it nor
// blank the screen (inhibition.cpp), and its wake alarm set by the wake helper (wake_alarm.cpp).
#include "os/Awake.h"

#include "os/linux/awake_log.h"
#include "os/linux/inhibition.h"
#include "os/linux/wake_alarm.h"

Q_LOGGING_CATEGORY(lcAwake, "alarm.awake", QtInfoMsg)

struct SystemAwake::Platform {
    explicit Platform(const QString& wakeHelper) : alarm(wakeHelper) {}

    Inhibition suspend{Inhibition::Of::IdleSuspend};
    Inhibition screen{Inhibition::Of::IdleScreen};
    // Last, so that it goes first: the helper is stopped before anything is let go.
    WakeAlarm alarm;
};

SystemAwake::SystemAwake(const QString& wakeHelper, QObject* parent)
    : QObject(parent), d(new Platform(wakeHelper))
{
}

SystemAwake::~SystemAwake() = default;

void SystemAwake::hold(bool held) { d->suspend.set(held); }

void SystemAwake::wakeComputerAt(qint64 dueBootMs)
{
    if (!sameMoment(dueBootMs, d->alarm.moment()))
        d->alarm.setMoment(dueBootMs);
}

void SystemAwake::keepScreenOn(bool on) { d->screen.set(on); }
