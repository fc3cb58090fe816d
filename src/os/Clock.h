#pragma once

#include <QDateTime>
#include <QTimeZone>

// Where the program reads the time. Tests install a clock they set by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    // The local wall-clock date and time.
    virtual QDateTime now() const = 0;
    // The local time zone, whose changes (summer time) move the local clock without setting it.
    virtual QTimeZone timeZone() const = 0;
    // Milliseconds on a clock that never goes back and keeps running while the computer sleeps.
    virtual qint64 bootMs() const = 0;
    // Milliseconds the computer has spent asleep since it started.
    virtual qint64 sleptMs() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QTimeZone timeZone() const override { return QTimeZone::systemTimeZone(); }
    qint64 bootMs() const override;
    qint64 sleptMs() const override;
};
