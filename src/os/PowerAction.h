#pragma once

// What a clock's action list asks of the session; free of Qt so that the Windows
// layer can be run on its own.
enum class SessionEnd { LogOff, Restart, PowerOff };

// Index 0 does nothing; any other index enables the shutdown privilege first, and 1, 2 and 3
// then ask to log off, restart and power off. `Os` has enableShutdownPrivilege() and
// requestSessionEnd(SessionEnd).
template <class Os>
void requestPowerAction(int index, Os& os)
{
    if (index == 0)
        return;
    os.enableShutdownPrivilege();
    switch (index) {
    case 1:
        os.requestSessionEnd(SessionEnd::LogOff);
        break;
    case 2:
        os.requestSessionEnd(SessionEnd::Restart);
        break;
    case 3:
        os.requestSessionEnd(SessionEnd::PowerOff);
        break;
    default:
        break;
    }
}
