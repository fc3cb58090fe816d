#pragma once

#include "Fakes.h"

#include <QString>

// Checks that hold after every step of a run, whatever came before. Returns an
// empty text when all hold, else what broke.
QString checkInvariants(TForm1& w);

// Seconds of an "HH:MM:SS" text, or -1 for anything else.
int secondsOf(const QString& hms);
