#pragma once

#include <QObject>
#include <QTimer>

class Clock;

// The one-second heartbeat. A fixed 1000 ms interval drifts against the wall
// clock and sooner or later skips or repeats a second on screen, so each tick
// is re-armed for just after the next wall-clock second boundary.
class TickSource : public QObject
{
    Q_OBJECT

public:
    TickSource(const Clock& clock, QObject* parent = nullptr);

    void start();
    void stop();

signals:
    void Timer(QObject* sender);

private:
    // How long to wait from a wall time with this many milliseconds past the second.
    static int delayAfter(int msIntoSecond);
    void fire();
    void rearm();

    const Clock& m_clock;
    QTimer m_timer;
};
