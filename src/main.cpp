#include "Alarm_timer.h"
#include "Unit2.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/OsActions.h"

#include <QSessionManager>

#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    // Closing the thanks window or a message box while the main window is in
    // the tray must not end the program; only the main window's close does.
    app.setQuitOnLastWindowClosed(false);
    Application::setTitle(QStringLiteral("Будильник таймер"));

    SystemClock clock;
    QtDialogs dialogs;
    SystemOsActions os;
    Application::setDialogs(&dialogs);
    installFonts();

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    try {
        Form1 = std::make_unique<TForm1>(Services{clock, dialogs, os});
        Form2 = std::make_unique<TForm2>(os);
        Form1->setThanksWindow(Form2.get());
        QObject::connect(Form1.get(), &TForm1::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        TForm1* form = Form1.get();
        QObject::connect(&app, &QGuiApplication::commitDataRequest, form,
                         [form](QSessionManager&) { form->EndSession(); });
        Desktop::onTerminationRequest(form, [form] { form->EndSession(); });
        Form1->show();
    } catch (const std::exception& e) {
        Application::ShowException(QString::fromUtf8(e.what()));
        return 0;
    } catch (...) {
        Application::ShowException(QString());
        return 0;
    }
    app.exec();
    return 0;
}
