#pragma once

#include <QObject>

#include <memory>

class Clock;

// Fires once at one moment on the boot clock (which counts the computer's sleep), and whenever
// the wall clock is set or the time zone changes, and not in between: what ends the idle wait of
// the tick of a program hidden in the tray, so that it completes its clocks on time without a
// timer each second. It fires only while the program runs; waking the computer is Awake's.
class ClockWatch : public QObject
{
    Q_OBJECT

public:
    // Why it fired: its due moment came, or the clocks moved under it (the wall clock set, the
    // time zone changed, or, where a wait does not count the computer's sleep, the computer
    // woke). A virtual machine's time sync may set the wall clock many times a second.
    enum class Why { Due, ClockChanged };
    Q_ENUM(Why)

    using QObject::QObject;

    // Fires at dueBootMs (a Clock::bootMs() reading; none when negative), and at each change of
    // the wall clock, until disarmed or armed anew.
    virtual void arm(qint64 dueBootMs) = 0;
    virtual void disarm() = 0;

signals:
    void fired(ClockWatch::Why why);
};

// The watch of the platform this program was built for.
class SystemClockWatch : public ClockWatch
{
    Q_OBJECT

public:
    // Due moments are readings of this clock's bootMs().
    explicit SystemClockWatch(const Clock& clock, QObject* parent = nullptr);
    ~SystemClockWatch() override;

    void arm(qint64 dueBootMs) override;
    void disarm() override;

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
