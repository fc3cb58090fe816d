#pragma once

#include "Services.h"

#include <functional>
#include <memory>

class Application;
class OsActions;
class TForm2;

// The program's start-up and run, as main() does them with the system's services.
struct Program {
    Services services;
    // Makes the thanks window; a test may make it fail.
    std::function<std::unique_ptr<TForm2>(OsActions&)> makeThanks;

    // Makes both windows, shows the main one and runs the event loop until the program ends.
    // An exception during start-up is shown in the exception box and the program ends
    // without showing a window or running its loop. Returns the exit code.
    int run(Application& app) const;
};
