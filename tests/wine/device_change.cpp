// Tells every top-level window that a device came or went (an audio device plugged in or out),
// as Windows does itself.
#include <windows.h>

#include <dbt.h>

int wmain()
{
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0,
                               SMTO_ABORTIFHUNG, 5000, &result)
               ? 0
               : 1;
}
