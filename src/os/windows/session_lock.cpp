/*
 * Turns Windows' session notices into calls of a callback. The constructor makes a hidden window
 * and registers it; the thread that made it must pump messages, as the notices reach proc() there.
 * Only changes are reported, so the state at the start has to be asked of lockedNow(), which needs
 * no window.
 */
#include "os/windows/SessionLock.h"

#include <wtsapi32.h>

namespace {
// What WTSQuerySessionInformationW hands out for WTSSessionInfoEx, as far as it is read here:
// the level, then (8-aligned) the session's id, state and flags.
struct SessionInfoEx {
    DWORD level;
    DWORD alignment;
    ULONG sessionId;
    LONG state;
    LONG flags;
};
constexpr int kSessionInfoEx = 25;    // WTS_INFO_CLASS's WTSSessionInfoEx
constexpr LONG kSessionStateLock = 0; // the flags of a locked session (Windows 8 and later)
} // namespace

SessionLock::SessionLock(std::function<void(bool locked)> changed) : m_changed(std::move(changed))
{
    // Registered once per process, at the first construction: a second registration under the same
    // name would fail and give 0.
    static const ATOM windowClass = [] {
        WNDCLASSEXW c{};
        c.cbSize = sizeof c;
        c.lpfnWndProc = &SessionLock::proc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"AlarmTimerSessionLock";
        return RegisterClassExW(&c);
    }();
    m_window =
        CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(windowClass)), L"", 0,
                        0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!m_window)
        return;
    // Before the registration below, so that proc() finds the object at the first notice.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    WTSRegisterSessionNotification(m_window, NOTIFY_FOR_THIS_SESSION);
}

SessionLock::~SessionLock()
{
    if (!m_window)
        return;
    // While the window still exists, as the call takes its handle.
    WTSUnRegisterSessionNotification(m_window);
    DestroyWindow(m_window);
}

bool SessionLock::lockedNow()
{
    LPWSTR buffer = nullptr;
    DWORD bytes = 0;
    if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION,
                                     static_cast<WTS_INFO_CLASS>(kSessionInfoEx), &buffer, &bytes))
        return false;
    bool locked = false;
    // A shorter answer is not read and counts as unlocked.
    if (bytes >= sizeof(SessionInfoEx)) {
        const auto* info = reinterpret_cast<const SessionInfoEx*>(buffer);
        locked = info->level == 1 && info->flags == kSessionStateLock;
    }
    WTSFreeMemory(buffer);
    return locked;
}

LRESULT CALLBACK SessionLock::proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_WTSSESSION_CHANGE) {
        auto* self = reinterpret_cast<SessionLock*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Other session changes, such as a logon, are dropped; a lock passes true, an unlock
        // false.
        if (self && (wParam == WTS_SESSION_LOCK || wParam == WTS_SESSION_UNLOCK))
            self->m_changed(wParam == WTS_SESSION_LOCK);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
