#pragma once

#include <QList>
#include <QRect>

// Where the main window is, as the program keeps it: on screen, minimised on the task bar, or
// hidden in the tray. It follows the program's own requests and the minimises and restores the
// person makes through the window manager, never a report that only echoes an earlier state.
// It knows no widget: the window feeds it what it asked for and what it heard, with the time
// from the program's clock, and obeys what it answers.
class WindowPlace
{
public:
    enum class Place { Shown, Minimised, InTray };
    // What the window does with a report of its own state from the window manager.
    enum class Answer {
        Follow,   // the person's own minimise or restore: the window goes where it says
        Ignore,   // an echo, or a report for a window hidden in the tray: nothing moves
        AskAgain, // an echo that came after the state asked for: ask for that one again
    };

    // How long after the program asked for a state a contrary report counts as the echo of an
    // earlier state, unless the state asked for was confirmed sooner. Window managers answer
    // in milliseconds, a busy machine's in some hundreds.
    static constexpr qint64 kEchoMs = 1000;

    Place place() const { return m_place; }
    // The minimised state the program last asked for.
    bool askedMinimised() const { return m_askedMinimised; }

    // The program asks the window manager to minimise the window or to bring it back.
    void ask(bool minimised, qint64 nowMs);
    // Any report of the window's state reaches the native window, also one that leaves the
    // state as it was: the state asked for, once reported, is confirmed.
    void nativeReport(bool minimised);
    // The window is on screen: a window brought back is confirmed, as a window manager that
    // never had it minimised has no change to report.
    void exposed();
    // The window manager reported a new state for the window.
    Answer report(bool minimised, qint64 nowMs);
    // The window's state has changed and is not an echo: where that puts the window. Minimised,
    // it goes to the tray when `toTray` (the person wants it there and a tray is there). Not
    // minimised but hidden, it stays where it was: in the tray, or being shown.
    Place settle(bool minimised, bool hidden, bool toTray);

private:
    bool isEcho(bool minimised, qint64 nowMs) const;

    Place m_place = Place::Shown;
    bool m_askedMinimised = false;
    qint64 m_askedAtMs = 0;
    bool m_confirmed = true;
    bool m_askedAgain = false;
};

// A screen as a window's place on it is judged: all of it, and the part of it that windows may
// take (without the panels the desktop keeps there).
struct ScreenArea {
    QRect geometry;
    QRect available;
};

// Where a window's frame goes so that the person can see it, given the screens there are now.
// A frame that lies wholly on the screens stays exactly where it is, also across two of them or
// under a panel: the person put it there. Any other (a screen gone from under it, the resolution
// lowered) moves whole into the available part of the screen that holds most of it, or of the
// nearest screen when none holds any; one bigger than that keeps its top-left corner there, where
// its title bar is. Without screens it stays where it is.
QRect placeToBeSeen(const QRect& frame, const QList<ScreenArea>& screens);
