#include "os/Clock.h"

#include <time.h>

qint64 SystemClock::bootMs() const
{
    // CLOCK_MONOTONIC stops during suspend; a timer must count that time too.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
