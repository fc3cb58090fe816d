#pragma once

#include <QObject>

#include <memory>

// Wakes the program at one moment on the boot clock (which counts the computer's sleep), and
// whenever the wall clock is set or the time zone changes, with no wake-up in between: what a
// program hidden in the tray needs to complete its clocks on time.
class WakeSource : public QObject
{
    Q_OBJECT

public:
    explicit WakeSource(QObject* parent = nullptr);
    ~WakeSource() override;

    // Wakes at dueBootMs (a Clock::bootMs() reading; none when negative), and at each change of
    // the wall clock, until disarmed or armed anew.
    void arm(qint64 dueBootMs);
    void disarm();

signals:
    void woken();

private:
    struct Platform;
    std::unique_ptr<Platform> d;
};
