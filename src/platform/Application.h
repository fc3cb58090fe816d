#pragma once

#include <QApplication>

#include <functional>

class Dialogs;

// The application object: owns the title used by every message box and shows
// exceptions that escape an event handler, after which the program goes on.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    static QString Title() { return s_title; }
    static void setTitle(const QString& title) { s_title = title; }

    // The box that shows an escaped exception; set before the first event.
    static void setDialogs(Dialogs* dialogs) { s_dialogs = dialogs; }
    static void ShowException(const QString& message);
    // The exception box's text: a full stop is added when the last character sorts after ".".
    static QString exceptionText(const QString& message);

    // Runs the start-up steps; an exception escaping them is shown in the exception box and
    // the result is false: the program then ends without running its loop.
    static bool startGuarded(const std::function<void()>& steps);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs when the platform ends the program: the session manager's last word when the
    // session really ends, or the system's at log-off. The loop ends after it.
    static void onPlatformQuit(std::function<void()> handler) { s_onQuit = std::move(handler); }

protected:
    bool event(QEvent* event) override;

private:
    static std::function<void()> s_onQuit;
    static QString s_title;
    static Dialogs* s_dialogs;
};
