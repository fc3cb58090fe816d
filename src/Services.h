#pragma once

class AlarmSound;
class Awake;
class Clock;
class ClockWatch;
class Desktop;
class Dialogs;
class LockNotice;
class OsActions;

// What the program reaches the outside world through: the system's own (SystemServices) in the
// program, fakes in each test.
struct Services {
    Clock& clock;
    Dialogs& dialogs;
    OsActions& os;
    // What ends the idle tick's wait while the window is away from the screen: the moment
    // something is due, or a change of the wall clock or the time zone.
    ClockWatch& clockWatch;
    // What keeps the computer awake for the clocks, and wakes it from sleep for them.
    Awake& awake;
    // What a completion's box rings with.
    AlarmSound& sound;
    // What points at a completion's box where it cannot be seen: a locked screen.
    LockNotice& lockNotice;
    Desktop& desktop;
};
