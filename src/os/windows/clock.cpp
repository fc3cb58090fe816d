#include "os/Clock.h"

#include <windows.h>

// GetTickCount64 keeps counting while the computer sleeps.
qint64 SystemClock::bootMs() const { return qint64(GetTickCount64()); }

qint64 SystemClock::sleptMs() const
{
    // The unbiased interrupt time (100 ns units) leaves the sleep out.
    ULONGLONG awake = 0;
    QueryUnbiasedInterruptTime(&awake);
    return qint64(GetTickCount64()) - qint64(awake / 10000);
}
