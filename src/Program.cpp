#include "Program.h"

#include "Alarm_timer.h"
#include "Unit2.h"
#include "platform/Application.h"
#include "platform/Desktop.h"

#include <QSessionManager>

int Program::run(Application& app) const
{
    // Closing the thanks window or a message box while the main window is in
    // the tray must not end the program; only the main window's close does.
    app.setQuitOnLastWindowClosed(false);
    Application::setDialogs(&dialogs);

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    const bool started = Application::startGuarded([&] {
        Form1 = std::make_unique<TForm1>(Services{clock, dialogs, os});
        Form2 = makeThanks ? makeThanks(os) : std::make_unique<TForm2>(os);
        Form1->setThanksWindow(Form2.get());
        TForm1* form = Form1.get();
        QObject::connect(form, &TForm1::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        QObject::connect(&app, &QGuiApplication::commitDataRequest, form,
                         [form](QSessionManager&) { form->EndSession(); });
        Desktop::onTerminationRequest(form, [form] { form->EndSession(); });
        form->show();
    });
    if (started)
        app.exec();
    return 0;
}
