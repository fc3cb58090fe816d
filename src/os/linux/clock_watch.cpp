#include "os/ClockWatch.h"

#include "os/Clock.h"

#include <QFileSystemWatcher>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {
constexpr auto kLocalTime = "/etc/localtime";

timespec fromMs(qint64 ms) { return {time_t(ms / 1000), long(ms % 1000) * 1000000}; }
} // namespace

struct SystemClockWatch::Platform {
    explicit Platform(const Clock& clock) : clock(clock) {}
    const Clock& clock;
    // The due moment on the boot clock, which a suspend does not stop; and a wall-clock timer set
    // far away that the kernel cancels whenever the wall clock is set.
    int due = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    int wall = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    QSocketNotifier* dueNotifier = nullptr;
    QSocketNotifier* wallNotifier = nullptr;
    // The time zone: the file the C library reads it from.
    QFileSystemWatcher* zone = nullptr;

    ~Platform()
    {
        for (int fd : {due, wall})
            if (fd >= 0)
                ::close(fd);
    }
    void armWall()
    {
        if (wall < 0)
            return;
        itimerspec far{};
        far.it_value.tv_sec = time_t(1) << 40; // never reached
        timerfd_settime(wall, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
    }
    static void drain(int fd)
    {
        uint64_t expirations;
        while (::read(fd, &expirations, sizeof expirations) > 0) {
        }
    }
};

SystemClockWatch::SystemClockWatch(const Clock& clock, QObject* parent)
    : ClockWatch(parent), d(new Platform(clock))
{
    if (d->due >= 0) {
        d->dueNotifier = new QSocketNotifier(d->due, QSocketNotifier::Read, this);
        d->dueNotifier->setEnabled(false);
        connect(d->dueNotifier, &QSocketNotifier::activated, this, [this] {
            Platform::drain(d->due);
            emit fired(Why::Due);
        });
    }
    if (d->wall >= 0) {
        d->wallNotifier = new QSocketNotifier(d->wall, QSocketNotifier::Read, this);
        d->wallNotifier->setEnabled(false);
        connect(d->wallNotifier, &QSocketNotifier::activated, this, [this] {
            // ECANCELED: the wall clock was set. Watched again before anyone hears of it.
            Platform::drain(d->wall);
            d->armWall();
            emit fired(Why::ClockChanged);
        });
    }
}

SystemClockWatch::~SystemClockWatch() = default;

void SystemClockWatch::arm(qint64 dueBootMs)
{
    if (d->due >= 0) {
        // The wait from now on the boot clock, which the clock handed in reads; a moment already
        // past still wakes, at once (a zero wait would disarm).
        const qint64 wait = dueBootMs - d->clock.bootMs();
        itimerspec when{};
        when.it_value = dueBootMs < 0 ? timespec{} : wait > 0 ? fromMs(wait) : timespec{0, 1};
        timerfd_settime(d->due, 0, &when, nullptr);
        d->dueNotifier->setEnabled(dueBootMs >= 0);
    }
    if (d->wall >= 0 && !d->wallNotifier->isEnabled()) {
        d->armWall();
        d->wallNotifier->setEnabled(true);
    }
    if (!d->zone) {
        d->zone = new QFileSystemWatcher(this);
        d->zone->addPath(QString::fromLatin1(kLocalTime));
        connect(d->zone, &QFileSystemWatcher::fileChanged, this, [this] {
            // Replaced rather than written to, the file is no longer watched: watch it anew.
            d->zone->addPath(QString::fromLatin1(kLocalTime));
            emit fired(Why::ClockChanged);
        });
    }
}

void SystemClockWatch::disarm()
{
    if (d->dueNotifier)
        d->dueNotifier->setEnabled(false);
    if (d->wallNotifier)
        d->wallNotifier->setEnabled(false);
    delete d->zone;
    d->zone = nullptr;
}
