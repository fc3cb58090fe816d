#include "os/Clock.h"

#include <time.h>

namespace {
qint64 readMs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
} // namespace

// CLOCK_MONOTONIC stops during suspend; a timer must count that time too.
qint64 SystemClock::bootMs() const { return readMs(CLOCK_BOOTTIME); }

qint64 SystemClock::sleptMs() const { return readMs(CLOCK_BOOTTIME) - readMs(CLOCK_MONOTONIC); }
