#pragma once

#include <QString>

class QWidget;

// What every window of the program shares: the caption of its boxes, and whether they stay on
// top of other programs' windows as the main window does (one that opened under the main window
// kept on top could not be seen).
namespace ProgramWindows {
QString title();
void setTitle(const QString& title);

bool staysOnTop();
void setStaysOnTop(bool onTop);
// Gives a window the stay-on-top hint or takes it away, on the native window as it is
// (setWindowFlags would make a new one: a flicker, and a shown window hidden).
void keepOnTop(QWidget* window, bool onTop);
// Keeps the window where the person can see it: when the screens change (one removed, the
// resolution lowered) and whenever it comes back (shown, restored from a minimise), a window
// no longer wholly on the screens moves whole onto one; one on a screen that is still there
// stays where it is. Nothing runs while nothing changes.
void keepOnScreens(QWidget* window);
// Puts the window now where the person can see it, as above, shown or not.
void putWhereSeen(QWidget* window);
// Return and the keypad's Enter press the window's push button that has the focus, as Space
// does and as Windows users expect; in a field they do what they did.
void pressFocusedButtonOnEnter(QWidget* window);
} // namespace ProgramWindows
