#include "os/Desktop.h"
#include "Program.h"
#include "SystemServices.h"
#include "ui/Application.h"
#include "ui/Fonts.h"

int main(int argc, char** argv)
{
    Desktop::choosePlatform();
    Application app(argc, argv);
    Desktop::platformChosen();
    app.installQtTranslation();
    installFonts();

    SystemServices system;
    return Program{system.services(), {}}.run(app);
}
