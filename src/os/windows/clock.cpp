#include "os/Clock.h"

#include <windows.h>

qint64 SystemClock::bootMs() const
{
    // GetTickCount64 keeps counting while the computer sleeps.
    return qint64(GetTickCount64());
}
