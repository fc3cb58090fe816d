/*
 * Events pass through notify(), which runs their handling inside guarded(); an exception that
 * escapes is turned into text and shown through the dialogs. Start-up steps take the same path
 * through startGuarded(), whose result tells the caller of the failure. Until setDialogs() has
 * supplied the dialogs, a caught exception is shown nowhere.
 */
#include "ui/Application.h"

#include "ui/Dialogs.h"

#include <QLibraryInfo>
#include <QLocale>

#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::installQtTranslation()
{
    // Built into the program; else Qt's own, where it was installed with them.
    const bool loaded =
        m_qtTexts.load(QStringLiteral(":/i18n/qtbase_ru.qm")) ||
        m_qtTexts.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return loaded && installTranslator(&m_qtTexts);
}

QString Application::exceptionText(const QString& message)
{
    // By code unit: "failed" gains a stop, "!" (0x21) stays bare, "?" (0x3F) gains one.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

void Application::ShowException(const QString& message)
{
    if (m_dialogs)
        m_dialogs->showError(nullptr, exceptionText(message));
}

// A template, not a std::function: notify() runs it for every event.
template <class Steps>
bool Application::guarded(Steps&& steps)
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

bool Application::startGuarded(const std::function<void()>& steps) { return guarded(steps); }

bool Application::notify(QObject* receiver, QEvent* event)
{
    // Stays false when a handler throws, so the event counts as not handled.
    bool handled = false;
    guarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::Quit && m_onQuit)
        m_onQuit();
    return QApplication::event(event);
}
