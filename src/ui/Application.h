#pragma once

#include <QApplication>
#include <QTranslator>

#include <functional>

class Dialogs;

// The application object: shows exceptions that escape an event handler, after which the
// program goes on.
class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Qt's own texts (standard buttons, the open-file dialog) in Russian, as the program's
    // own are, whatever the user's locale; false when no Russian translation of Qt is at hand.
    bool installQtTranslation();

    // The box that shows an escaped exception; set before the first event.
    void setDialogs(Dialogs* dialogs) { m_dialogs = dialogs; }
    void ShowException(const QString& message);
    // The exception box's text: a full stop is added when the last character sorts after ".".
    static QString exceptionText(const QString& message);

    // Runs the start-up steps; an exception escaping them is shown in the exception box and
    // the result is false: the program then ends without running its loop.
    bool startGuarded(const std::function<void()>& steps);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs when the platform ends the program: the session manager's last word when the
    // session really ends, or the system's at log-off. The loop ends after it.
    void onPlatformQuit(std::function<void()> handler) { m_onQuit = std::move(handler); }

protected:
    bool event(QEvent* event) override;

private:
    // Runs `steps`; an exception escaping them is shown. False when one did.
    template <class Steps>
    bool guarded(Steps&& steps);

    QTranslator m_qtTexts;
    std::function<void()> m_onQuit;
    Dialogs* m_dialogs = nullptr;
};
