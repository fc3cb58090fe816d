// GLib's headers use names Qt defines as macros, so this file includes no Qt header.
#include "desktop_entry_linux.h"

#include <gio/gdesktopappinfo.h>

bool launchDesktopEntry(const char* path)
{
    GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(path);
    if (!app)
        return false;
    GError* error = nullptr;
    g_app_info_launch(G_APP_INFO(app), nullptr, nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(app);
    return true;
}
