// A box's notification on a locked screen: the session's lock and unlock from Windows
// (WTSRegisterSessionNotification, while a box is open), the notification through the tray icon,
// which Windows 10 and 11 show as a toast in the notification centre and, where the person
// allows it, on the lock screen.
#include "os/LockNotice.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSystemTrayIcon>

#include <windows.h>
#include <wtsapi32.h>

#include <algorithm>
#include <functional>
#include <vector>

Q_LOGGING_CATEGORY(lcNotice, "alarm.notice", QtInfoMsg)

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
constexpr int kSessionInfoEx = 25;     // WTS_INFO_CLASS's WTSSessionInfoEx
constexpr LONG kSessionStateLock = 0; // the flags of a locked session (Windows 8 and later)

// The session's lock as Windows says it: a message-only window registered for the session's
// changes for as long as this lives.
class SessionLock
{
public:
    explicit SessionLock(std::function<void(bool locked)> changed) : m_changed(std::move(changed))
    {
        static const ATOM windowClass = [] {
            WNDCLASSEXW c{};
            c.cbSize = sizeof c;
            c.lpfnWndProc = &SessionLock::proc;
            c.hInstance = GetModuleHandleW(nullptr);
            c.lpszClassName = L"AlarmTimerSessionLock";
            return RegisterClassExW(&c);
        }();
        m_window = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(windowClass)), L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                   nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!m_window)
            return;
        SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        if (!WTSRegisterSessionNotification(m_window, NOTIFY_FOR_THIS_SESSION))
            qCWarning(lcNotice, "the session's lock cannot be followed: error %lu", GetLastError());
    }
    ~SessionLock()
    {
        if (!m_window)
            return;
        WTSUnRegisterSessionNotification(m_window);
        DestroyWindow(m_window);
    }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Whether the session is locked now; false where Windows cannot say.
    static bool lockedNow()
    {
        LPWSTR buffer = nullptr;
        DWORD bytes = 0;
        if (!WTSQuerySessionInformationW(WTS_CURRENT_SERVER_HANDLE, WTS_CURRENT_SESSION,
                                         static_cast<WTS_INFO_CLASS>(kSessionInfoEx), &buffer, &bytes))
            return false;
        bool locked = false;
        if (bytes >= sizeof(SessionInfoEx)) {
            const auto* info = reinterpret_cast<const SessionInfoEx*>(buffer);
            locked = info->level == 1 && info->flags == kSessionStateLock;
        }
        WTSFreeMemory(buffer);
        return locked;
    }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_WTSSESSION_CHANGE) {
            auto* self = reinterpret_cast<SessionLock*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (self && (wParam == WTS_SESSION_LOCK || wParam == WTS_SESSION_UNLOCK))
                self->m_changed(wParam == WTS_SESSION_LOCK);
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    std::function<void(bool)> m_changed;
};
} // namespace

// A tray icon shows one notification at a time: the newest open box's. Withdrawn, it is taken
// off the screen (an empty notification, which Windows reads as "remove the balloon").
struct SystemLockNotice::Platform {
    struct Open {
        int box;
        Box what;
    };
    QPointer<QSystemTrayIcon> tray;
    std::vector<Open> boxes;
    int lastBox = 0;
    std::unique_ptr<SessionLock> lock;
    bool locked = false;
    bool shown = false;
    bool toldNoTray = false;

    void show()
    {
        if (boxes.empty() || !locked)
            return;
        if (!tray || !tray->isVisible()) {
            if (!std::exchange(toldNoTray, true))
                qCWarning(lcNotice, "no notification on a locked screen: no tray icon");
            return;
        }
        const Open& newest = boxes.back();
        tray->showMessage(newest.what.summary, newest.what.text, tray->icon(), 0);
        shown = true;
    }
    void withdraw()
    {
        if (!std::exchange(shown, false) || !tray)
            return;
        tray->showMessage(QString(), QString(), QIcon(), 0);
    }
};

SystemLockNotice::SystemLockNotice(QObject* parent) : QObject(parent), d(new Platform) {}

SystemLockNotice::~SystemLockNotice() { d->withdraw(); }

int SystemLockNotice::opened(const Box& box)
{
    d->boxes.push_back({++d->lastBox, box});
    if (!d->lock) {
        // Asked of Windows only from the first box on.
        d->lock = std::make_unique<SessionLock>([this](bool locked) {
            qCDebug(lcNotice, "session %s", locked ? "locked" : "unlocked");
            const bool locks = locked && !d->locked;
            d->locked = locked;
            if (locks)
                d->show();
        });
        d->locked = SessionLock::lockedNow();
    }
    d->show();
    return d->lastBox;
}

void SystemLockNotice::answered(int box)
{
    auto& boxes = d->boxes;
    const auto it = std::find_if(boxes.begin(), boxes.end(), [box](const Platform::Open& b) { return b.box == box; });
    if (it == boxes.end())
        return;
    const bool newest = it + 1 == boxes.end();
    boxes.erase(it);
    if (newest && d->shown) {
        d->withdraw();
        d->show(); // the box now newest, if any, while the session is still locked
    }
    if (boxes.empty()) {
        d->lock.reset();
        d->locked = false;
    }
}

void SystemLockNotice::useTrayIcon(QSystemTrayIcon* icon)
{
    if (d->tray)
        disconnect(d->tray, nullptr, this, nullptr);
    d->tray = icon;
    if (icon)
        connect(icon, &QSystemTrayIcon::messageClicked, this, [this] {
            if (!d->boxes.empty())
                showAsked();
        });
}
