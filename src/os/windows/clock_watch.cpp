#include "os/ClockWatch.h"

#include "os/Clock.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QTimer>

#include <windows.h>

// Windows tells every top-level window of a change of the wall clock or the time zone
// (WM_TIMECHANGE) and of the computer's waking (WM_POWERBROADCAST); a timer's wait does not
// count the computer's sleep, so the due moment is looked at again on waking.
struct SystemClockWatch::Platform : QAbstractNativeEventFilter {
    SystemClockWatch* owner = nullptr;
    explicit Platform(const Clock& clock) : clock(clock) {}
    const Clock& clock;
    QTimer timer;
    qint64 dueBootMs = -1;
    bool armed = false;

    void schedule()
    {
        timer.stop();
        if (armed && dueBootMs >= 0)
            timer.start(
                int(qBound<qint64>(0, dueBootMs - clock.bootMs(), qint64(24) * 3600 * 1000)));
    }
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!armed || type != "windows_generic_MSG")
            return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_TIMECHANGE ||
            (msg->message == WM_POWERBROADCAST && msg->wParam == PBT_APMRESUMEAUTOMATIC))
            emit owner->fired(Why::ClockChanged);
        return false;
    }
};

SystemClockWatch::SystemClockWatch(const Clock& clock, QObject* parent)
    : ClockWatch(parent), d(new Platform(clock))
{
    d->owner = this;
    d->timer.setSingleShot(true);
    d->timer.setTimerType(Qt::PreciseTimer);
    connect(&d->timer, &QTimer::timeout, this, [this] {
        // A wait cut short at a day's length goes on waiting.
        if (d->clock.bootMs() < d->dueBootMs)
            d->schedule();
        else
            emit fired(Why::Due);
    });
    QCoreApplication::instance()->installNativeEventFilter(d.get());
}

SystemClockWatch::~SystemClockWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(d.get());
}

void SystemClockWatch::arm(qint64 dueBootMs)
{
    d->armed = true;
    d->dueBootMs = dueBootMs;
    d->schedule();
}

void SystemClockWatch::disarm()
{
    d->armed = false;
    d->timer.stop();
}
