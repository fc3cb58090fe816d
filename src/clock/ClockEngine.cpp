// The clocks' rules: the time text, arming, the tick's count, when each clock is due and what
// follows from it (the tick's sleep, the computer kept awake and woken).
#include "clock/ClockEngine.h"

#include "os/Awake.h"
#include "os/Clock.h"

namespace {
constexpr qint64 kTickMarginMs = TickSource::kMarginMs;
constexpr qint64 kDay = 86400;

// Wall time as seconds on a plain local calendar, so that a clock moved by hand or for summer
// time is seen as a jump.
qint64 wallSeconds(const QDateTime& local)
{
    return local.date().toJulianDay() * kDay + local.time().msecsSinceStartOfDay() / 1000;
}

// The first moment after `since` whose time of day is the target; hour 24 is hour 0.
qint64 nextOccurrence(qint64 since, Hms at)
{
    const qint64 timeOfDay = (at.seconds() % kDay + kDay) % kDay;
    qint64 due = since - ((since % kDay) + kDay) % kDay + timeOfDay;
    if (due <= since)
        due += kDay;
    return due;
}
} // namespace

Hms Hms::of(qint64 seconds)
{
    const int h = int(seconds / 3600);
    const int m = int((seconds - qint64(h) * 3600) / 60);
    return {h, m, int(seconds - qint64(h) * 3600 - qint64(m) * 60)};
}

QString Hms::text() const { return ClockEngine::FormatHMS(hour, minute, second); }

ClockEngine::ClockEngine(const Clock& clock, ClockWatch& watch, Awake& awake, QObject* parent)
    : QObject(parent), m_clock(clock), m_awake(awake), m_tick(clock, watch)
{
    connect(&m_tick, &TickSource::Timer, this, &ClockEngine::tick);
}

void ClockEngine::start() { m_tick.start(); }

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

void ClockEngine::readTime()
{
    const QDateTime now = m_clock.now();
    const QTime time = now.time();
    m_now.time = {time.hour(), time.minute(), time.second()};
    m_now.wall = wallSeconds(now);
    m_now.line = QStringLiteral("Текщее время:   ") + m_now.time.text();
    emit timeRead(m_now.line);
}

void ClockEngine::armRecord(Kind kind, Hms asked, qint64 leftSeconds)
{
    Record& r = m_records[kind];
    r.target = asked;
    r.targetText = asked.text();
    r.leftSeconds = leftSeconds;
    r.armed = true;
    r.sleptAt = m_clock.sleptMs();
}

void ClockEngine::armAlarm(Hms at)
{
    // Counted from the current time the last reading left, as the next tick continues from there.
    m_alarmSince = m_now.wall;
    armRecord(Kind::Alarm, at, nextOccurrence(m_alarmSince, at) - m_alarmSince);
    dueChanged();
}

bool ClockEngine::armTimer(Hms span)
{
    // A negative field (typed, still focused) could otherwise make a timer that never ends.
    // Refused, a running timer runs on as it was; a stopped one keeps the numbers asked for.
    Record& r = m_records[Kind::Timer];
    if (span.seconds() <= 0) {
        if (!r.armed) {
            r.target = span;
            r.leftSeconds = span.seconds();
        }
        return false;
    }
    m_timerArmedMs = m_clock.bootMs();
    m_timerArmedMsInto = m_clock.now().time().msec();
    m_timerTaken = 0;
    armRecord(Kind::Timer, span, span.seconds());
    dueChanged();
    return true;
}

bool ClockEngine::arm(Kind kind, Hms asked)
{
    if (kind == Kind::Timer)
        return armTimer(asked);
    armAlarm(asked);
    return true;
}

void ClockEngine::disarm(Kind kind)
{
    m_records[kind].armed = false;
    dueChanged();
}

void ClockEngine::countLeft(Kind kind, qint64 leftSeconds)
{
    m_records[kind].leftSeconds = leftSeconds;
    emit leftCounted(kind, Hms::of(leftSeconds).text());
}

void ClockEngine::complete(Kind kind, qint64 lateMs)
{
    const qint64 sleptAt = record(kind).sleptAt;
    const Arrival arrival = lateMs > kLateAfterMs                ? Arrival::Late
                            : m_clock.sleptMs() - sleptAt > 1000 ? Arrival::AfterSleep
                                                                 : Arrival::OnTime;
    // Disarmed first: ticks that run while its completion is shown must not complete it again.
    // The computer stays awake for the completion until it has been carried out.
    ++m_completing;
    disarm(kind);
    emit due(kind, arrival);
    --m_completing;
}

qint64 ClockEngine::alarmDueWall() const
{
    return nextOccurrence(m_alarmSince, record(Kind::Alarm).target);
}

qint64 ClockEngine::timerDueBootMs() const
{
    // The ticks come on second boundaries: the timer ends on the boundary its last second
    // reaches, counted from the arming's.
    return m_timerArmedMs - m_timerArmedMsInto +
           (m_timerTaken + record(Kind::Timer).leftSeconds) * 1000;
}

void ClockEngine::tick()
{
    // Idle, the tick comes only when something is due or the wall clock changed, and takes the
    // seconds that have passed since the last: maybe none.
    const bool idle = m_tick.idle();
    readTime();
    if (armed(Kind::Alarm))
        tickAlarm();
    // Read after the alarm's part: its completion may have run a nested tick meanwhile.
    if (armed(Kind::Timer))
        tickTimer(idle);
    // Read anew: a completion's box may have shown the window meanwhile.
    dueChanged();
}

void ClockEngine::tickAlarm()
{
    // A clock moved back completes nothing: the alarm counts on from the new time.
    if (m_now.wall < m_alarmSince)
        m_alarmSince = m_now.wall;
    const qint64 dueAt = alarmDueWall();
    const bool isDue = m_now.wall >= dueAt;
    if (!isDue)
        m_alarmSince = m_now.wall;
    countLeft(Kind::Alarm, isDue ? 0 : dueAt - m_now.wall);
    if (isDue)
        complete(Kind::Alarm, (m_now.wall - dueAt) * 1000);
}

void ClockEngine::tickTimer(bool idle)
{
    // One second a tick, as the display expects; more when whole seconds have passed that
    // no tick took off (a late or merged tick, a sleep). From idle, the second boundaries passed
    // since the last tick, as many ticks as would have come.
    const qint64 dueAtMs = timerDueBootMs();
    const qint64 sinceArming = m_clock.bootMs() - m_timerArmedMs;
    const qint64 taken =
        idle ? qMax<qint64>(0, (sinceArming + m_timerArmedMsInto) / 1000 - m_timerTaken)
             : qMax<qint64>(1, sinceArming / 1000 - m_timerTaken);
    m_timerTaken += taken;
    const qint64 left = qMax<qint64>(0, record(Kind::Timer).leftSeconds - taken);
    countLeft(Kind::Timer, left);
    if (left == 0)
        complete(Kind::Timer, m_clock.bootMs() - dueAtMs);
}

void ClockEngine::dueChanged()
{
    if (m_ended)
        return;
    const qint64 next = nextCompletionBootMs();
    m_awake.hold(next >= 0 || m_completing > 0);
    m_awake.wakeComputerAt(next);
    if (m_tick.idle())
        m_tick.idleUntil(nextDueBootMs());
}

void ClockEngine::setOnScreen(bool onScreen)
{
    m_onScreen = onScreen;
    // Nothing the tick shows can be seen from the tray or the task bar: the tick sleeps until
    // something is due. Back on screen, the labels are brought up to date before the window is
    // drawn, and the tick goes on each second.
    if (!onScreen) {
        if (!m_tick.idle())
            m_tick.idleUntil(nextDueBootMs());
    } else if (m_tick.idle()) {
        const auto catchUp = [this] {
            if (!m_tick.idle() || m_ended)
                return;
            tick();
            if (m_onScreen)
                m_tick.tickEachSecond();
        };
        QMetaObject::invokeMethod(this, catchUp, Qt::QueuedConnection);
    }
}

void ClockEngine::end()
{
    m_ended = true;
    m_tick.stop();
    m_awake.wakeComputerAt(-1);
    m_awake.hold(false);
}

namespace {
// The sooner of two boot-clock moments, either none when negative.
qint64 sooner(qint64 a, qint64 b) { return a < 0 ? b : b < 0 ? a : qMin(a, b); }
} // namespace

qint64 ClockEngine::nextCompletionBootMs() const
{
    const qint64 now = m_clock.bootMs();
    qint64 due = -1;
    if (armed(Kind::Alarm)) {
        const QDateTime wall = m_clock.now();
        const qint64 wallMs = wallSeconds(wall) * 1000 + wall.time().msec();
        due = now + alarmDueWall() * 1000 - wallMs + kTickMarginMs;
    }
    if (armed(Kind::Timer))
        due = sooner(due, timerDueBootMs() + kTickMarginMs);
    // Never at once: a moment already past would end every idle wait, and ring every wake
    // alarm, the moment it was set.
    return due < 0 ? -1 : qMax(due, now + kTickMarginMs);
}

qint64 ClockEngine::nextDueBootMs() const
{
    qint64 due = nextCompletionBootMs();
    if (armed(Kind::Alarm)) {
        // Summer time moves the local clock without setting the wall clock: the tick at that
        // moment sees it as a clock moved by hand.
        const QDateTime wall = m_clock.now();
        const QTimeZone::OffsetData change = m_clock.timeZone().nextTransition(wall);
        if (change.atUtc.isValid())
            due = sooner(due, m_clock.bootMs() + change.atUtc.toMSecsSinceEpoch() -
                                  wall.toMSecsSinceEpoch() + kTickMarginMs);
    }
    return due;
}
