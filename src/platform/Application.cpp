/*
 * Keeps exceptions from escaping into Qt's event loop: notify guards the delivery of each event
 * and startGuarded the start-up steps, and both hand the text to ShowException. Until a Dialogs
 * object is set, the exception is still caught but nothing is shown.
 */
#include "Application.h"

#include "Dialogs.h"

#include <exception>

QString Application::s_title;
Dialogs* Application::s_dialogs = nullptr;
std::function<void()> Application::s_onQuit;

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

QString Application::exceptionText(const QString& message)
{
    // "Failed" becomes "Failed."; text already ending in a full stop is left alone, and so is
    // empty text.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void Application::ShowException(const QString& message)
{
    if (s_dialogs)
        s_dialogs->showError(nullptr, exceptionText(message));
}

bool Application::startGuarded(const std::function<void()>& steps)
{
    try {
        steps();
        return true;
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowException(QString());
    }
    return false;
}

bool Application::event(QEvent* event)
{
    // The handler runs before QApplication acts on the event, so the loop is still going.
    if (event->type() == QEvent::Quit && s_onQuit)
        s_onQuit();
    return QApplication::event(event);
}
