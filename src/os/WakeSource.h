#pragma once

#include <QObject>

#include <memory>

class Clock;

// Wakes the program at one moment on the boot clock (which counts the computer's sleep), and
// whenever the wall clock is set or the time zone changes, with no wake-up in between: what a
// program hidden in the tray needs to complete its clocks on time.
class WakeSource : public QObject
{
    Q_OBJECT

public:
    // Why it woke: its due moment came, or the clocks moved under it (the wall clock set, the
    // time zone changed, or, where a wait does not count the computer's sleep, the computer
    // woke). A virtual machine's time sync may set the wall clock many times a second.
    enum class Why { Due, ClockChanged };
    Q_ENUM(Why)

    // Due moments are readings of this clock's bootMs().
    explicit WakeSource(const Clock& clock, QObject* parent = nullptr);
    ~WakeSource() override;

    // Wakes at dueBootMs (a Clock::bootMs() reading; none when negative), and at each change of
    // the wall clock, until disarmed or armed anew.
    void arm(qint64 dueBootMs);
    void disarm();

signals:
    void woken(WakeSource::Why why);

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
