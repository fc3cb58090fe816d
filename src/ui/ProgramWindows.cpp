#include "ui/ProgramWindows.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

namespace {
QString s_title;
bool s_onTop = false;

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
} // namespace

namespace ProgramWindows {
QString title() { return s_title; }
void setTitle(const QString& title) { s_title = title; }

bool staysOnTop() { return s_onTop; }
void setStaysOnTop(bool onTop) { s_onTop = onTop; }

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

void pressFocusedButtonOnEnter(QWidget* window)
{
    auto* filter = new PressOnEnter(window);
    for (QPushButton* button : window->findChildren<QPushButton*>())
        button->installEventFilter(filter);
}
} // namespace ProgramWindows
