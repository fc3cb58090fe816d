#pragma once

#include <QObject>
#include <QTimer>

class Clock;
class ClockWatch;

// The one-second heartbeat. A fixed 1000 ms interval drifts against the wall
// clock and sooner or later skips or repeats a second on screen, so each tick
// is re-armed for just after the next wall-clock second boundary.
// Idle (nothing of the window on screen), it ticks only when something is due or the wall clock
// changes, as the program's clock watch tells it, so that a program in the tray costs nothing
// between.
class TickSource : public QObject
{
    Q_OBJECT

public:
    // How long after a second boundary a tick comes, so that a timer that fires a little early
    // still sees the new second.
    static constexpr int kMarginMs = 2;

    TickSource(const Clock& clock, ClockWatch& watch, QObject* parent = nullptr);

    void start();
    void stop();

    // Idle until tickEachSecond(): one tick at dueBootMs (a Clock::bootMs() reading; none when
    // negative) and one at each change of the wall clock or time zone, and no other.
    void idleUntil(qint64 dueBootMs);
    // Ticks each second again, from the next second boundary.
    void tickEachSecond();
    bool idle() const { return m_idle; }
    // The moment asked for by the last idleUntil.
    qint64 dueBootMs() const { return m_dueBootMs; }

signals:
    void Timer(QObject* sender);

private:
    // How long to wait from a wall time with this many milliseconds past the second.
    static int delayAfter(int msIntoSecond);
    void fire();
    void rearm();

    const Clock& m_clock;
    QTimer m_timer;
    // What ends an idle wait, at the due moment or a change of the clocks; it fires in the
    // running program and wakes no computer.
    ClockWatch& m_watch;
    bool m_running = false;
    bool m_idle = false;
    qint64 m_dueBootMs = -1;
};
