#include "clock/ClockEngine.h"

#include "clock/TickSource.h"
#include "os/Clock.h"

#include <QTimeZone>

namespace {
// How long after a second boundary the tick comes, as the tick source arms it.
constexpr qint64 kTickMarginMs = 2;
constexpr qint64 kDay = 86400;

void splitHMS(qint64 seconds, int& h, int& m, int& s)
{
    h = int(seconds / 3600);
    m = int((seconds - qint64(h) * 3600) / 60);
    s = int(seconds - qint64(h) * 3600 - qint64(m) * 60);
}

qint64 totalSeconds(int h, int m, int s) { return qint64(h) * 3600 + qint64(m) * 60 + s; }
} // namespace

ClockEngine::ClockEngine(const Clock& clock, TickSource& tick, QObject* parent)
    : QObject(parent), m_clock(clock), m_tick(tick)
{
}

QString ClockEngine::TwoDigits(int value)
{
    if (value >= 10)
        return QString::number(value);
    return u'0' + QString::number(value);
}

QString ClockEngine::FormatHMS(int hours, int minutes, int seconds)
{
    return TwoDigits(hours) + u':' + TwoDigits(minutes) + u':' + TwoDigits(seconds);
}

qint64 ClockEngine::wallSeconds(const QDateTime& local)
{
    return local.date().toJulianDay() * kDay + local.time().msecsSinceStartOfDay() / 1000;
}

qint64 ClockEngine::nextOccurrence(qint64 since, int hour, int minute, int second)
{
    const qint64 timeOfDay = (totalSeconds(hour, minute, second) % kDay + kDay) % kDay;
    qint64 due = since - ((since % kDay) + kDay) % kDay + timeOfDay;
    if (due <= since)
        due += kDay;
    return due;
}

void ClockEngine::readTime()
{
    const QDateTime now = m_clock.now();
    const QTime time = now.time();
    S.CurHour = time.hour();
    S.CurMin = time.minute();
    S.CurSec = time.second();
    S.CurWall = wallSeconds(now);
    S.CurrentTimeText = QStringLiteral("Текщее время:   ") + FormatHMS(S.CurHour, S.CurMin, S.CurSec);
    emit timeRead(S.CurrentTimeText);
}

void ClockEngine::armAlarm(int hour, int minute, int second)
{
    S.AlarmSec = second;
    S.AlarmMin = minute;
    S.AlarmHour = hour;
    // Counted from the current-time fields the last refresh left, as the next tick continues from
    // there.
    S.AlarmSince = S.CurWall;
    const qint64 left =
        nextOccurrence(S.AlarmSince, S.AlarmHour, S.AlarmMin, S.AlarmSec) - S.AlarmSince;
    splitHMS(left, S.LeftHour, S.LeftMin, S.LeftSec);
    m_alarmArmed = true;
    sleepAgain();
}

bool ClockEngine::armTimer(int hours, int minutes, int seconds)
{
    S.TimerSec = seconds;
    S.TimerMin = minutes;
    S.TimerHour = hours;
    // A negative field (typed, still focused) could otherwise make a timer that never ends.
    if (totalSeconds(S.TimerHour, S.TimerMin, S.TimerSec) <= 0) {
        sleepAgain(); // an armed timer's numbers have changed
        return false;
    }
    S.TimerArmedMs = m_clock.bootMs();
    S.TimerArmedMsInto = m_clock.now().time().msec();
    S.TimerTaken = 0;
    m_timerArmed = true;
    sleepAgain();
    return true;
}

void ClockEngine::disarm(Kind kind)
{
    (kind == Kind::Alarm ? m_alarmArmed : m_timerArmed) = false;
    sleepAgain();
}

void ClockEngine::tick()
{
    // Asleep, the tick comes only when something is due or the wall clock changed, and takes the
    // seconds that have passed since the last: maybe none.
    const bool woken = m_tick.asleep();
    readTime();

    if (m_alarmArmed) {
        // A clock moved back completes nothing: the alarm counts on from the new time.
        if (S.CurWall < S.AlarmSince)
            S.AlarmSince = S.CurWall;
        const qint64 dueAt = nextOccurrence(S.AlarmSince, S.AlarmHour, S.AlarmMin, S.AlarmSec);
        const bool isDue = S.CurWall >= dueAt;
        if (!isDue)
            S.AlarmSince = S.CurWall;
        splitHMS(isDue ? 0 : dueAt - S.CurWall, S.LeftHour, S.LeftMin, S.LeftSec);
        emit leftCounted(Kind::Alarm, FormatHMS(S.LeftHour, S.LeftMin, S.LeftSec));
        if (isDue) {
            // Disarmed first: ticks that run while its completion is shown must not complete it
            // again.
            disarm(Kind::Alarm);
            emit due(Kind::Alarm);
        }
    }

    // Read after the alarm's part: its completion may have run a nested tick meanwhile.
    if (m_timerArmed) {
        // One second a tick, as the display expects; more when whole seconds have passed that
        // no tick took off (a late or merged tick, a sleep). Woken, the second boundaries passed
        // since the last tick, as many ticks as would have come.
        const qint64 sinceArming = m_clock.bootMs() - S.TimerArmedMs;
        const qint64 taken =
            woken ? qMax<qint64>(0, (sinceArming + S.TimerArmedMsInto) / 1000 - S.TimerTaken)
                  : qMax<qint64>(1, sinceArming / 1000 - S.TimerTaken);
        S.TimerTaken += taken;
        const qint64 left =
            qMax<qint64>(0, totalSeconds(S.TimerHour, S.TimerMin, S.TimerSec) - taken);
        splitHMS(left, S.TimerHour, S.TimerMin, S.TimerSec);
        emit leftCounted(Kind::Timer, FormatHMS(S.TimerHour, S.TimerMin, S.TimerSec));
        if (left == 0) {
            disarm(Kind::Timer);
            emit due(Kind::Timer);
        }
    }

    // Read anew: a completion's box may have shown the window meanwhile.
    sleepAgain();
}

void ClockEngine::sleepAgain()
{
    if (m_tick.asleep() && !m_ended)
        m_tick.sleepUntil(nextDueBootMs());
}

void ClockEngine::setOnScreen(bool onScreen)
{
    m_onScreen = onScreen;
    // Nothing the tick shows can be seen from the tray or the task bar: the tick sleeps until
    // something is due. Back on screen, the labels are brought up to date before the window is
    // drawn, and the tick goes on each second.
    if (!onScreen) {
        if (!m_tick.asleep())
            m_tick.sleepUntil(nextDueBootMs());
    } else if (m_tick.asleep()) {
        QMetaObject::invokeMethod(this, [this] {
            if (!m_tick.asleep() || m_ended)
                return;
            tick();
            if (m_onScreen)
                m_tick.wake();
        }, Qt::QueuedConnection);
    }
}

void ClockEngine::end()
{
    m_ended = true;
    m_tick.stop();
}

qint64 ClockEngine::nextDueBootMs() const
{
    const qint64 now = m_clock.bootMs();
    qint64 due = -1;
    const auto sooner = [&](qint64 at) { due = due < 0 ? at : qMin(due, at); };
    if (m_alarmArmed) {
        const QDateTime wall = m_clock.now();
        const qint64 wallMs = wallSeconds(wall) * 1000 + wall.time().msec();
        const qint64 dueAt = nextOccurrence(S.AlarmSince, S.AlarmHour, S.AlarmMin, S.AlarmSec);
        sooner(now + dueAt * 1000 - wallMs + kTickMarginMs);
        // Summer time moves the local clock without setting the wall clock: the tick at that
        // moment sees it as a clock moved by hand.
        const QTimeZone zone = QTimeZone::systemTimeZone();
        const QTimeZone::OffsetData change = zone.nextTransition(wall);
        if (change.atUtc.isValid())
            sooner(now + change.atUtc.toMSecsSinceEpoch() - wall.toMSecsSinceEpoch() + kTickMarginMs);
    }
    if (m_timerArmed) {
        const qint64 left = totalSeconds(S.TimerHour, S.TimerMin, S.TimerSec);
        sooner(S.TimerArmedMs - S.TimerArmedMsInto + (S.TimerTaken + left) * 1000 + kTickMarginMs);
    }
    // Never at once: a moment already past would wake the program again and again.
    return due < 0 ? -1 : qMax(due, now + kTickMarginMs);
}
