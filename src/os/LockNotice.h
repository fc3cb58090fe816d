#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

// A completion's box cannot be seen above a locked screen: there the desktop's own notification
// points at it, one per open box, sent while the screen is locked (also when it locks with the
// box open) and withdrawn when the box is answered. The box stays the program's answer; the
// notification's one action only brings it forward. Whether the screen is locked is asked of
// the system only while a box is open: nothing at start-up, nothing while nothing is due.
class LockNotice
{
public:
    // What a box came for: the notification's summary (which clock, and when) and the
    // person's own text.
    struct Box {
        QString summary;
        QString text;
    };

    virtual ~LockNotice() = default;
    // A box has opened: returns its number for answered().
    virtual int opened(const Box& box) = 0;
    virtual void answered(int box) = 0;
    // The program's tray icon, where the system shows a program's notifications through it
    // (Windows); null once it has gone.
    virtual void useTrayIcon(QSystemTrayIcon* icon) { Q_UNUSED(icon); }

    // What the notification's action does: bring the open box forward.
    void onShowAsked(std::function<void()> show) { m_show = std::move(show); }

protected:
    void showAsked() const
    {
        if (m_show)
            m_show();
    }

private:
    std::function<void()> m_show;
};

// The backend for the platform this program was built for.
class SystemLockNotice : public QObject, public LockNotice
{
    Q_OBJECT

public:
    explicit SystemLockNotice(QObject* parent = nullptr);
    ~SystemLockNotice() override;

    int opened(const Box& box) override;
    void answered(int box) override;
    void useTrayIcon(QSystemTrayIcon* icon) override;

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
