#include "ui/ProgramWindows.h"

#include <QWidget>
#include <QWindow>

namespace {
QString s_title;
bool s_onTop = false;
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
} // namespace ProgramWindows
