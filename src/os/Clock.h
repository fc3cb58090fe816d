#pragma once

#include <QDateTime>

// Where the program reads the time. Tests install a clock they set by hand.
class Clock
{
public:
    virtual ~Clock() = default;
    // The local wall-clock date and time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back and keeps running while the computer sleeps.
    virtual qint64 bootMs() const = 0;
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 bootMs() const override;
};
