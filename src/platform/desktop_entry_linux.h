#pragma once

// Starts the application a desktop entry describes, as the desktop's launcher does, and
// returns true; false when the file is no application entry. A failed start passes silently.
bool launchDesktopEntry(const char* path);
