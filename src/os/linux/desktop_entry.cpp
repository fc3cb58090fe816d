#include "os/linux/desktop_entry.h"

#include <dlfcn.h>

namespace {
// The few GIO calls used, looked up when the first entry is started: most runs never start
// one, and linking GIO would cost every start-up its loading time and memory.
struct Gio {
    void* (*newFromFilename)(const char* path) = nullptr; // a GDesktopAppInfo, or null
    int (*launch)(void* app, void* files, void* context, void** error) = nullptr;
    void (*unref)(void* object) = nullptr;
    void (*freeError)(void* error) = nullptr;

    Gio()
    {
        void* lib = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return;
        newFromFilename = reinterpret_cast<decltype(newFromFilename)>(
            dlsym(lib, "g_desktop_app_info_new_from_filename"));
        launch = reinterpret_cast<decltype(launch)>(dlsym(lib, "g_app_info_launch"));
        unref = reinterpret_cast<decltype(unref)>(dlsym(lib, "g_object_unref"));
        freeError = reinterpret_cast<decltype(freeError)>(dlsym(lib, "g_error_free"));
    }
    bool usable() const { return newFromFilename && launch && unref && freeError; }
};
} // namespace

bool launchDesktopEntry(const char* path)
{
    static const Gio gio;
    if (!gio.usable())
        return false;
    void* app = gio.newFromFilename(path);
    if (!app)
        return false;
    // A GDesktopAppInfo is its own GAppInfo.
    void* error = nullptr;
    gio.launch(app, nullptr, nullptr, &error);
    if (error)
        gio.freeError(error);
    gio.unref(app);
    return true;
}
