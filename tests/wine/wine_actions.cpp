// Runs the Windows operating-system layer for real, as the program's completions call it.
// Each argument is a power action index; "open:" and a path for the shell's "open";
// "awake:" and two digits for keepAwake(system, display); "wake:" and milliseconds to set the
// wake timer, printing the wait the system then holds for it; "wait" to wait for a line on
// standard input, then print that wait again; "again" to set the timer again for its moment
// (as after the wall clock was set), printing it; "cancel" to cancel it. A debug
// string before and after each one lets the test pick that one's Windows calls out of Wine's
// relay trace.
#include "os/windows/Win32Actions.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// The wait left on a waitable timer, read back from the system (ntdll's NtQueryTimer).
struct TimerBasicInformation {
    LARGE_INTEGER remaining;
    BOOLEAN signalled;
};
using NtQueryTimer = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

long long remainingMs(HANDLE timer)
{
    const auto query = reinterpret_cast<NtQueryTimer>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryTimer")));
    TimerBasicInformation info{};
    if (!query || query(timer, 0, &info, sizeof info, nullptr) != 0)
        return -1;
    return info.remaining.QuadPart / 10000;
}
// The two power calls as one object, for requestPowerAction().
struct Session {
    void enableShutdownPrivilege() { Win32Actions::enableShutdownPrivilege(); }
    void requestSessionEnd(SessionEnd what) { Win32Actions::requestSessionEnd(what); }
};
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Session session;
    Win32Actions::WakeTimer timer;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        OutputDebugStringW((L"BEGIN " + arg).c_str());
        if (arg.rfind(L"open:", 0) == 0) {
            Win32Actions::shellOpen(arg.substr(5));
        } else if (arg.rfind(L"awake:", 0) == 0) {
            Win32Actions::keepAwake(arg.at(6) == L'1', arg.at(7) == L'1');
        } else if (arg.rfind(L"wake:", 0) == 0) {
            timer.set(std::stoll(arg.substr(5)));
            std::printf("remaining %lld\n", remainingMs(timer.handle()));
        } else if (arg == L"wait") {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 1;
            std::printf("remaining %lld\n", remainingMs(timer.handle()));
        } else if (arg == L"again") {
            timer.setAgain();
            std::printf("remaining %lld\n", remainingMs(timer.handle()));
        } else if (arg == L"cancel") {
            timer.cancel();
        } else {
            requestPowerAction(std::stoi(arg), session);
        }
        std::fflush(stdout);
        OutputDebugStringW((L"END " + arg).c_str());
    }
    return 0;
}
