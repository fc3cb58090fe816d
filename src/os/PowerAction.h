#pragma once

// What a clock's action list asks of the session; free of Qt so that the Windows
// layer can be run on its own.
#include <optional>

enum class SessionEnd { LogOff, Restart, PowerOff };

// The session's end an action index asks for: 1, 2 and 3 log off, restart and power off; 0 (no
// action) and an index that names no item (a text edited away from the list) ask for none.
inline std::optional<SessionEnd> sessionEndFor(int index)
{
    switch (index) {
    case 1:
        return SessionEnd::LogOff;
    case 2:
        return SessionEnd::Restart;
    case 3:
        return SessionEnd::PowerOff;
    default:
        return std::nullopt;
    }
}

// Index 0 does nothing; any other index enables the shutdown privilege first, then asks for the
// session's end it names, if any. `Os` has enableShutdownPrivilege() and
// requestSessionEnd(SessionEnd).
template <class Os>
void requestPowerAction(int index, Os& os)
{
    if (index == 0)
        return;
    os.enableShutdownPrivilege();
    if (const std::optional<SessionEnd> end = sessionEndFor(index))
        os.requestSessionEnd(*end);
}
