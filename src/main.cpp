#include "Program.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/Fonts.h"
#include "platform/OsActions.h"

int main(int argc, char** argv)
{
    Desktop::choosePlatform();
    Application app(argc, argv);
    Desktop::platformChosen();
    Application::setTitle(QStringLiteral("Будильник таймер"));
    app.installQtTranslation();
    installFonts();

    SystemClock clock;
    QtDialogs dialogs;
    SystemOsActions os;
    return Program{clock, dialogs, os, {}}.run(app);
}
