#include "os/windows/Win32Actions.h"

#include <windows.h>

#include <shellapi.h>

void Win32Actions::enableShutdownPrivilege()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token))
        return; // No handle to adjust or close; the request is still made by the caller.
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid);
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
}

void Win32Actions::requestSessionEnd(SessionEnd what)
{
    UINT flags = EWX_LOGOFF;
    switch (what) {
    case SessionEnd::LogOff:
        flags = EWX_LOGOFF;
        break;
    case SessionEnd::Restart:
        flags = EWX_REBOOT;
        break;
    case SessionEnd::PowerOff:
        flags = EWX_POWEROFF;
        break;
    }
    // Never EWX_FORCE: every program is asked first.
    ExitWindowsEx(flags, 0);
}

void Win32Actions::shellOpen(const std::wstring& file)
{
    ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_RESTORE);
}

void Win32Actions::keepAwake(bool system, bool display)
{
    // ES_CONTINUOUS makes the request last until this thread's next call, so passing false twice
    // withdraws it. Asking for the display asks for the system too.
    EXECUTION_STATE state = ES_CONTINUOUS;
    if (system || display)
        state |= ES_SYSTEM_REQUIRED;
    if (display)
        state |= ES_DISPLAY_REQUIRED;
    SetThreadExecutionState(state);
}

Win32Actions::WakeTimer::WakeTimer() : m_timer(CreateWaitableTimerW(nullptr, TRUE, nullptr)) {}

Win32Actions::WakeTimer::~WakeTimer()
{
    if (m_timer)
        CloseHandle(m_timer);
}

void Win32Actions::WakeTimer::set(long long fromNowMs)
{
    if (!m_timer)
        return;
    if (fromNowMs < 0)
        fromNowMs = 0;
    m_dueTickMs = (long long)GetTickCount64() + fromNowMs;
    // An absolute moment (UTC, 100 ns units): the wait then counts the computer's sleep, which
    // a relative one does not since Windows 8. The system keeps it at that wall-clock moment
    // when the clock is set, hence setAgain().
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER at;
    at.LowPart = now.dwLowDateTime;
    at.HighPart = now.dwHighDateTime;
    LARGE_INTEGER due;
    due.QuadPart = LONGLONG(at.QuadPart) + fromNowMs * 10000;
    SetWaitableTimer(m_timer, &due, 0, nullptr, nullptr, TRUE);
}

void Win32Actions::WakeTimer::setAgain()
{
    const long long now = (long long)GetTickCount64();
    if (m_dueTickMs > now) // one that has come is left as it is
        set(m_dueTickMs - now);
}

void Win32Actions::WakeTimer::cancel()
{
    m_dueTickMs = -1;
    if (m_timer)
        CancelWaitableTimer(m_timer);
}
