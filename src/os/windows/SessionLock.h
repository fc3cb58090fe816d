#pragma once

// The session's lock as Windows tells it, without Qt: a message-only window registered for the
// session's changes (WTSRegisterSessionNotification) for as long as a SessionLock lives.

#include <windows.h>

#include <functional>

class SessionLock
{
public:
    explicit SessionLock(std::function<void(bool locked)> changed);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Whether the session is locked now; false where Windows cannot say.
    static bool lockedNow();
    // The window the session's changes come to; null where it could not be made.
    HWND window() const { return m_window; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::function<void(bool)> m_changed;
};
