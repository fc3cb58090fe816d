// A box's notification on a locked screen: the session's lock and unlock from Windows
// (WTSRegisterSessionNotification, while a box is open), the notification through the tray icon,
// which Windows 10 and 11 show as a toast in the notification centre and, where the person
// allows it, on the lock screen.
#include "os/LockNotice.h"

#include "os/windows/SessionLock.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSystemTrayIcon>

#include <algorithm>
#include <functional>
#include <vector>

Q_LOGGING_CATEGORY(lcNotice, "alarm.notice", QtInfoMsg)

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
    const auto it = std::find_if(boxes.begin(), boxes.end(),
                                 [box](const Platform::Open& b) { return b.box == box; });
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
