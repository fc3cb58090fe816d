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

// Moves the window whole onto a screen when it is not; `frame`: the window manager's frame round
// it as last seen, for a window that has none now (hidden, or not yet mapped).
void putWithFrame(QWidget* window, QMargins frame)
{
    QList<ScreenArea> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append({screen->geometry(), screen->availableGeometry()});
    const QRect outside = window->frameGeometry().united(window->geometry().marginsAdded(frame));
    const QRect seen = placeToBeSeen(outside, screens);
    if (seen == outside)
        return;
    qCDebug(lcScreen) << window->metaObject()->className() << "moved from" << outside << "to"
                      << seen;
    window->move(window->pos() + seen.topLeft() - outside.topLeft());
}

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
            putWithFrame(m_window, m_frame);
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
            putWithFrame(m_window, m_frame);
        // Back from a minimise, by the program or the person.
        if (event->type() == QEvent::WindowStateChange &&
            (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowMinimized) &&
            !m_window->isMinimized())
            putWithFrame(m_window, m_frame);
        return false;
    }

public:
    // The window manager's frame round the window, the largest seen on each side.
    QMargins frame() const { return m_frame; }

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
        m_frame = QMargins(qMax(m_frame.left(), inside.left() - frame.left()),
                           qMax(m_frame.top(), inside.top() - frame.top()),
                           qMax(m_frame.right(), frame.right() - inside.right()),
                           qMax(m_frame.bottom(), frame.bottom() - inside.bottom()));
    }

    QWidget* m_window;
    QMargins m_frame;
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
    // The frame its watch has seen, for a window kept on the screens.
    for (const QObject* child : window->children()) {
        if (const auto* watch = dynamic_cast<const ScreenWatch*>(child)) {
            putWithFrame(window, watch->frame());
            return;
        }
    }
    putWithFrame(window, QMargins());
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
