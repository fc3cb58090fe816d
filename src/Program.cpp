#include "Program.h"

#include "Alarm_timer.h"
#include "os/AlarmSound.h"
#include "os/Awake.h"
#include "os/Desktop.h"
#include "os/LockNotice.h"
#include "os/WakeSource.h"
#include "ui/Application.h"
#include "Unit2.h"


int Program::run(Application& app) const
{
    // Closing the thanks window or a message box while the main window is in
    // the tray must not end the program; only the main window's close does.
    app.setQuitOnLastWindowClosed(false);
    Application::setDialogs(&dialogs);

    WakeSource programWake(clock);
    SystemAwake ownAwake;
    Awake& keepAwake = awake ? *awake : ownAwake;
    SystemAlarmSound sound;
    SystemLockNotice lockNotice;
    std::unique_ptr<TForm1> Form1;
    std::unique_ptr<TForm2> Form2;
    const bool started = Application::startGuarded([&] {
        Form1 = std::make_unique<TForm1>(
            Services{clock, dialogs, os, programWake, keepAwake, sound, lockNotice});
        Form2 = makeThanks ? makeThanks(os) : std::make_unique<TForm2>(os);
        Form1->setThanksWindow(Form2.get());
        TForm1* form = Form1.get();
        // Queued on the form: a quit still pending when the platform already ended the loop
        // goes with the form, and cannot end a later run.
        QObject::connect(form, &TForm1::closed, form, [&app] { app.quit(); }, Qt::QueuedConnection);
        // The session manager asks before a log-off, which another program may still cancel,
        // and at every checkpoint: the program agrees (it has nothing to save) and runs on. The
        // session's real end comes as the platform's quit.
        Application::onPlatformQuit([form] { form->EndSession(); });
        Desktop::onTerminationRequest(form, [form] { form->EndSession(); });
        form->show();
    });
    if (started)
        app.exec();
    Application::onPlatformQuit({});
    return 0;
}
