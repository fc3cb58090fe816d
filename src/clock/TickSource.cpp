#include "clock/TickSource.h"

#include "os/Clock.h"
#include "os/ClockWatch.h"

TickSource::TickSource(const Clock& clock, ClockWatch& watch, QObject* parent)
    : QObject(parent), m_clock(clock), m_watch(watch)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickSource::fire);
    connect(&m_watch, &ClockWatch::fired, this, [this] {
        if (m_running && m_idle)
            emit Timer(this);
    });
}

int TickSource::delayAfter(int msIntoSecond)
{
    const int ms = qBound(0, msIntoSecond, 999);
    return 1000 - ms + kMarginMs;
}

void TickSource::start()
{
    m_running = true;
    if (m_idle)
        m_watch.arm(m_dueBootMs);
    else
        rearm();
}

void TickSource::stop()
{
    m_running = false;
    m_timer.stop();
    m_watch.disarm();
}

void TickSource::idleUntil(qint64 dueBootMs)
{
    m_idle = true;
    m_dueBootMs = dueBootMs;
    m_timer.stop();
    if (m_running)
        m_watch.arm(dueBootMs);
}

void TickSource::tickEachSecond()
{
    if (!m_idle)
        return;
    m_idle = false;
    m_dueBootMs = -1;
    m_watch.disarm();
    if (m_running)
        rearm();
}

void TickSource::rearm() { m_timer.start(delayAfter(m_clock.now().time().msec())); }

void TickSource::fire()
{
    // Re-arm first: a tick that opens a modal box must not hold up the next one.
    rearm();
    emit Timer(this);
}
