// Follows the session's lock as the program does while a box is open: registered for the
// session's changes, told of a lock and an unlock (sent here by the test, as Windows sends them
// to the registered window), and registered no more. Prints what it was told, one a line.
#include "os/windows/SessionLock.h"

#include <cstdio>

int wmain()
{
    std::printf("locked now: %d\n", SessionLock::lockedNow() ? 1 : 0);
    {
        SessionLock lock([](bool locked) { std::printf("%s\n", locked ? "locked" : "unlocked"); });
        if (!lock.window())
            return 1;
        PostMessageW(lock.window(), WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
        PostMessageW(lock.window(), WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
        MSG message;
        for (int told = 0; told < 2 && GetMessageW(&message, nullptr, 0, 0) > 0;) {
            DispatchMessageW(&message);
            told += message.message == WM_WTSSESSION_CHANGE;
        }
    }
    std::fflush(stdout);
    return 0;
}
