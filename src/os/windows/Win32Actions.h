#pragma once

#include "os/PowerAction.h"

#include <string>

// The Windows calls behind the operating-system actions. Free of Qt, so that they can be
// built into a small program of their own and run under Wine.
namespace Win32Actions {

// Enables the shutdown privilege in this process's token.
void enableShutdownPrivilege();
// Asks, never forces, the session to end: every program is asked first.
void requestSessionEnd(SessionEnd what);
// Opens a file, folder or address as the shell's "open" does, by its type.
void shellOpen(const std::wstring& file);

// Asks the system not to suspend while idle (`system`) and not to turn the screen off
// (`display`), for this thread until asked again; neither lets go.
void keepAwake(bool system, bool display);

// A timer that wakes the computer from sleep at its moment, where the power plan allows wake
// timers. Closing it, or the process's end, cancels it.
class WakeTimer
{
public:
    WakeTimer();
    ~WakeTimer();
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    // Wakes the computer this many milliseconds from now.
    void set(long long fromNowMs);
    // The system holds the timer at a wall-clock moment: once the wall clock is set, the
    // timer is set again for the same moment on the tick count (which counts sleep too).
    void setAgain();
    void cancel();
    // The system's timer object, to read what is armed.
    void* handle() const { return m_timer; }

private:
    void* m_timer;
    long long m_dueTickMs = -1; // GetTickCount64()'s reading at the moment; none when negative
};

} // namespace Win32Actions
