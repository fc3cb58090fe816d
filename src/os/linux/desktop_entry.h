#pragma once

// Starts the application a desktop entry describes, as the desktop's launcher does, and
// returns true; false, with nothing started, when the file is no application entry or GIO is
// not installed. A failed start passes silently.
bool launchDesktopEntry(const char* path);
