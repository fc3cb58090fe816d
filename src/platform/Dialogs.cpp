#include "Dialogs.h"

#include "Application.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {
// While a modal box is open, Qt blocks every other window of the program, the X tray icon
// among them: it would answer neither its menu nor a double click. A window is never blocked
// by a modal window that it is transient for, so the icon's window is made so for as long as
// the box is open. Boxes nest strictly, so each restores what it found.
class TrayAnswers
{
public:
    explicit TrayAnswers(QWindow* box)
    {
        if (!box)
            return;
        for (QWindow* window : QGuiApplication::allWindows()) {
            // The window Qt makes for an icon in an X notification area.
            if (window->objectName() == QLatin1String("QSystemTrayIconSysWindow")) {
                m_icon = window;
                m_before = window->transientParent();
                window->setTransientParent(box);
                return;
            }
        }
    }
    ~TrayAnswers()
    {
        if (m_icon)
            m_icon->setTransientParent(m_before);
    }
    TrayAnswers(const TrayAnswers&) = delete;
    TrayAnswers& operator=(const TrayAnswers&) = delete;

private:
    QPointer<QWindow> m_icon;
    QPointer<QWindow> m_before;
};

// Runs a box as a window of its own, not one transient for the main window: a window manager
// minimises, hides, restores and places a transient with its parent, and a box must stay on
// screen and on the workspace the person is on whatever happens to the main window, and must
// not bring a minimised main window back. It stays application-modal; a window manager that
// refuses it the focus is asked to show that it wants attention.
int runBox(QDialog& box, QWidget* owner)
{
    box.setWindowModality(Qt::ApplicationModal); // a message box resets its flags here
    box.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    if (owner)
        box.setWindowIcon(owner->windowIcon());
    box.winId();
    TrayAnswers tray(box.windowHandle());
    QTimer::singleShot(0, &box, [&box] {
        if (box.isVisible() && !box.isActiveWindow())
            QApplication::alert(&box);
    });
    return box.exec();
}

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, Application::Title(), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    runBox(box, owner);
}
} // namespace

void QtDialogs::showMessage(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

void QtDialogs::showError(QWidget* parent, const QString& text)
{
    showBox(parent, QMessageBox::Critical, text);
}

QString QtDialogs::getOpenFileName(QWidget* parent)
{
    QFileDialog dialog;
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (runBox(dialog, parent) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}
