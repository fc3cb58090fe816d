#include "os/Clock.h"
#include "os/Desktop.h"
#include "os/OsActions.h"
#include "Program.h"
#include "ui/Application.h"
#include "ui/Dialogs.h"
#include "ui/Fonts.h"
#include "ui/ProgramWindows.h"

int main(int argc, char** argv)
{
    Desktop::choosePlatform();
    Application app(argc, argv);
    Desktop::platformChosen();
    ProgramWindows::setTitle(QStringLiteral("Будильник таймер"));
    app.installQtTranslation();
    installFonts();

    SystemClock clock;
    QtDialogs dialogs;
    SystemOsActions os;
    return Program{clock, dialogs, os, {}}.run(app);
}
