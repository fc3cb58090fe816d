#pragma once

class QWidget;

// What every window of the program does alike: where it is put, how it comes forward, whether it
// stays on top, what Return does in it.
namespace ProgramWindows {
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
// Centres the window on its screen's free area (the task bar's room left out), as a window
// first shown is placed.
void centreOnScreen(QWidget* window);
// Shows a window of the program's own (the thanks window, an open box) normal and in front, also
// after a window manager or the person minimised it.
void bringToFront(QWidget* window);
} // namespace ProgramWindows
