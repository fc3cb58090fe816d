// Keeping the computer awake: the desktop's services asked over D-Bus not to suspend it nor
// blank the screen (inhibition.cpp), and its wake alarm set by the desktop's own wake-up where
// it offers one (desktop_wakeup.cpp), else by the wake helper (wake_alarm.cpp).
#include "os/Awake.h"

#include "os/linux/awake_log.h"
#include "os/linux/desktop_wakeup.h"
#include "os/linux/inhibition.h"
#include "os/linux/wake_alarm.h"

Q_LOGGING_CATEGORY(lcAwake, "alarm.awake", QtInfoMsg)

struct SystemAwake::Platform {
    explicit Platform(const QString& wakeHelper) : alarm(wakeHelper) {}

    // One route at a time wakes the computer: the desktop's wake-up while it is offered, the
    // helper otherwise. Until the desktop's is known, neither.
    void route()
    {
        if (wanted >= 0 && !desktop.known()) {
            desktop.lookFor(); // routed again once known
            return;
        }
        const By by = wanted < 0 ? By::None : desktop.offered() ? By::Desktop : By::Helper;
        desktop.setMoment(by == By::Desktop ? wanted : -1);
        const qint64 helped = by == By::Helper ? wanted : -1;
        if (!sameMoment(helped, alarm.moment()))
            alarm.setMoment(helped);
        const By before = std::exchange(settingBy, by);
        if (by != By::None && by != before)
            qCInfo(lcAwake, "wake-up from sleep: set by %s",
                   by == By::Desktop ? "the desktop's power manager" : "the wake helper");
    }

    Inhibition suspend{Inhibition::Of::IdleSuspend};
    Inhibition screen{Inhibition::Of::IdleScreen};
    qint64 wanted = -1;
    enum class By { None, Desktop, Helper } settingBy = By::None;
    // Last, so that they go first: the wake-up is cleared and the helper stopped before
    // anything is let go.
    WakeAlarm alarm;
    DesktopWakeup desktop{[this] { route(); }};
};

SystemAwake::SystemAwake(const QString& wakeHelper, QObject* parent)
    : QObject(parent), d(new Platform(wakeHelper))
{
}

SystemAwake::~SystemAwake() = default;

void SystemAwake::hold(bool held) { d->suspend.set(held); }

void SystemAwake::wakeComputerAt(qint64 dueBootMs)
{
    d->wanted = dueBootMs;
    d->route();
}

void SystemAwake::keepScreenOn(bool on) { d->screen.set(on); }
