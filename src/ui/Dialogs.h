#pragma once

// The program's boxes and dialogs, behind one interface so that tests answer them.

#include <QString>

class FileDialog;
class QMessageBox;
class QScreen;
class QWidget;

// Makes a message box fit the screen's available area: a text too long for it scrolls inside
// the box, with the button on screen; the box is wide enough for its caption. A text that fits
// leaves the box as it is.
void fitBoxToScreen(QMessageBox& box, const QScreen* screen);

// The modal boxes and dialogs the program shows. Each runs a nested event
// loop, so the one-second tick goes on while it is open. `parent` is the window a box is
// shown for (it lends the box its icon); a box is a window of its own, not one that the
// window manager hides or moves with it.
class Dialogs
{
public:
    virtual ~Dialogs() = default;
    // A plain box: no icon, one OK button, the application title as caption.
    virtual void showMessage(QWidget* parent, const QString& text) = 0;
    // The exception box: error icon, the application title as caption.
    virtual void showError(QWidget* parent, const QString& text) = 0;
    // A question with «Да» and «Нет», «Нет» the default: true only for «Да».
    virtual bool ask(QWidget* parent, const QString& text) = 0;
    // The open-file dialog: one existing file, any name; empty when cancelled. Where it is the
    // system's own (Windows), it belongs to `parent`'s window, as that system's dialogs do.
    virtual QString getOpenFileName(QWidget* parent) = 0;
    // Whether the boxes and dialogs opened from now on stay on top of other programs' windows,
    // as the main window does: one that opened under a window kept on top could not be seen.
    virtual void setStaysOnTop(bool onTop) = 0;
};

// Qt's boxes, and the system's own open-file dialog where it has one.
class QtDialogs : public Dialogs
{
public:
    // `title`: every box's caption.
    QtDialogs(const QString& title, FileDialog& systemDialog);

    void showMessage(QWidget* parent, const QString& text) override;
    void showError(QWidget* parent, const QString& text) override;
    bool ask(QWidget* parent, const QString& text) override;
    QString getOpenFileName(QWidget* parent) override;
    void setStaysOnTop(bool onTop) override { m_onTop = onTop; }

private:
    QString m_title;
    FileDialog& m_systemDialog;
    bool m_onTop = false;
};
