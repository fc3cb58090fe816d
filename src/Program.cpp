#include "Program.h"

#include "Alarm_timer.h"
#include "os/Desktop.h"
#include "ui/Application.h"
#include "Unit2.h"

int Program::run(Application& app) const
{
    // Closing the thanks window or a message box while the main window is in
    // the tray must not end the program; only the main window's close does.
    app.setQuitOnLastWindowClosed(false);
    app.setDialogs(&services.dialogs);

    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    const bool started = app.startGuarded([&] {
        Form1 = std::make_unique<TForm1>(services);
        Form2 = makeThanks ? makeThanks(services.os) : std::make_unique<TForm2>(services.os);
        Form1->setThanksWindow(Form2.get());
        TForm1* form = Form1.get();
        // Queued on the form: a quit still pending when the platform already ended the loop
        // goes with the form, and cannot end a later run.
        QObject::connect(
            form, &TForm1::closed, form, [&app] { app.quit(); }, Qt::QueuedConnection);
        // The session manager asks before a log-off, which another program may still cancel,
        // and at every checkpoint: the program agrees (it has nothing to save) and runs on. The
        // session's real end comes as the platform's quit.
        app.onPlatformQuit([form] { form->EndSession(); });
        services.desktop.onTerminationRequest(form, [form] { form->EndSession(); });
        form->show();
    });
    if (started)
        app.exec();
    app.onPlatformQuit({});
    return 0;
}
