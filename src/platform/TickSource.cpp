#include "TickSource.h"

#include "Clock.h"

namespace {
// Margin past the boundary, so a timer that fires a little early still sees the new second.
constexpr int kMarginMs = 2;
} // namespace

TickSource::TickSource(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickSource::fire);
}

int TickSource::delayAfter(int msIntoSecond)
{
    const int ms = qBound(0, msIntoSecond, 999);
    return 1000 - ms + kMarginMs;
}

void TickSource::start() { rearm(); }

void TickSource::stop() { m_timer.stop(); }

void TickSource::rearm() { m_timer.start(delayAfter(m_clock.now().time().msec())); }

void TickSource::fire()
{
    // Re-arm first: a tick that opens a modal box must not hold up the next one.
    rearm();
    emit Timer(this);
}
