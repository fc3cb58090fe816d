// Runs the Windows operating-system layer for real, as the program's completions call it.
// Each argument is a power action index, or "open:" and a path for the shell's "open". A
// debug string before and after each one lets the test pick that one's Windows calls out of
// Wine's relay trace.
#include "os/windows/Win32Actions.h"

#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv)
{
    Win32Actions::Session session;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        OutputDebugStringW((L"BEGIN " + arg).c_str());
        if (arg.rfind(L"open:", 0) == 0)
            Win32Actions::shellOpen(arg.substr(5));
        else
            requestPowerAction(std::stoi(arg), session);
        OutputDebugStringW((L"END " + arg).c_str());
    }
    return 0;
}
