#include "ui/ProgramWindows.h"

#include "ui/WindowPlace.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Each window moved back where it can be seen, and from where
// (QT_LOGGING_RULES="alarm.window.screen.debug=true").
Q_LOGGING_CATEGORY(lcScreen, "alarm.window.screen", QtInfoMsg)

namespace {
class PressOnEnter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || mods != Qt::NoModifier)
            return false;
        auto* button = static_cast<QPushButton*>(watched);
        if (button->isEnabled())
            button->animateClick();
        return true;
    }
};

const char* const kFrameProperty = "alarmFrameMargins";

// Follows the screens for one window: each change is looked at once the event loop is back,
// when Qt has moved the windows of a screen that went onto another and forgotten the screen.
class ScreenWatch : public QObject
{
public:
    explicit ScreenWatch(QWidget* window) : QObject(window), m_window(window)
    {
        m_look.setSingleShot(true);
        m_look.setInterval(0);
        m_look.callOnTimeout(this, [this] {
            if (!m_window->isVisible() || m_window->isMinimized())
                return; // looked at when it comes back
            qCDebug(lcScreen) << "screens changed:" << m_window->metaObject()->className();
            ProgramWindows::putWhereSeen(m_window);
        });
        for (QScreen* screen : QGuiApplication::screens())
            follow(screen);
        connect(qApp, &QGuiApplication::screenAdded, this, &ScreenWatch::follow);
        connect(qApp, &QGuiApplication::screenRemoved, this, &ScreenWatch::look);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
            m_window->isVisible())
            rememberFrame();
        // Before it is mapped: a window shown again where a screen was comes up on one.
        if (event->type() == QEvent::Show)
            ProgramWindows::putWhereSeen(m_window);
        // Back from a minimise, by the program or the person.
        if (event->type() == QEvent::WindowStateChange &&
            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
            !m_window->isMinimized())
            ProgramWindows::putWhereSeen(m_window);
        return false;
    }

private:
    void follow(QScreen* screen)
    {
        connect(screen, &QScreen::geometryChanged, this, &ScreenWatch::look);
        connect(screen, &QScreen::availableGeometryChanged, this, &ScreenWatch::look);
    }
    void look() { m_look.start(); }
    // The window manager's frame as seen round the window on screen: a window it has let go
    // of (hidden in the tray) has none until it is shown again, and is placed with this one.
    void rememberFrame()
    {
        const QRect frame = m_window->frameGeometry();
        const QRect inside = m_window->geometry();
        // Side by side the largest seen: a report right after a show may come before the frame.
        const QMargins known = m_window->property(kFrameProperty).value<QMargins>();
        const QMargins margins(qMax(known.left(), inside.left() - frame.left()),
                               qMax(known.top(), inside.top() - frame.top()),
                               qMax(known.right(), frame.right() - inside.right()),
                               qMax(known.bottom(), frame.bottom() - inside.bottom()));
        if (margins != known)
            m_window->setProperty(kFrameProperty, QVariant::fromValue(margins));
    }

    QWidget* m_window;
    QTimer m_look;
};
} // namespace

namespace ProgramWindows {
void keepOnTop(QWidget* window, bool onTop)
{
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (QWindow* native = window->windowHandle()) {
        window->overrideWindowFlags(flags);
        native->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

void keepOnScreens(QWidget* window) { new ScreenWatch(window); }

void putWhereSeen(QWidget* window)
{
    QList<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    QRect frame = window->frameGeometry();
    const QMargins known = window->property(kFrameProperty).value<QMargins>();
    frame = frame.united(window->geometry().marginsAdded(known));
    const QRect seen = placeToBeSeen(frame, screens);
    if (seen == frame)
        return;
    qCDebug(lcScreen) << window->metaObject()->className() << "moved from" << frame << "to" << seen;
    window->move(window->pos() + seen.topLeft() - frame.topLeft());
}

void pressFocusedButtonOnEnter(QWidget* window)
{
    auto* filter = new PressOnEnter(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}

void centreOnScreen(QWidget* window)
{
    if (const QScreen* screen = window->screen())
        window->move(screen->availableGeometry().center() -
                     QPoint(window->width() / 2, window->height() / 2));
}

void bringToFront(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    putWhereSeen(window);
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace ProgramWindows
