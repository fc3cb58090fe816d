#pragma once

#include "clock/TickSource.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>

class Awake;
class Clock;
class ClockWatch;

// The clocks' numbers. Stopping or completing a clock leaves them as they were: they keep their
// last values until it is armed again.
struct ClockState {
    int CurHour = 0, CurMin = 0, CurSec = 0;
    QString CurrentTimeText;
    int TimerHour = 0, TimerMin = 0, TimerSec = 0;
    int AlarmHour = 0, AlarmMin = 0, AlarmSec = 0;
    // The alarm's time left, as its last tick counted it; the timer counts down in its own
    // fields above.
    int LeftHour = 0, LeftMin = 0, LeftSec = 0;

    // Wall time (seconds on the local calendar) of the current-time fields, and
    // of the previous tick that the running alarm saw: the alarm is due at the
    // first occurrence of its time of day after that.
    qint64 CurWall = 0;
    qint64 AlarmSince = 0;
    // Boot-clock reading at the timer's arming and the seconds its ticks have
    // taken off since, so that ticks that come late, merged or after a sleep
    // catch up with the real time left instead of falling behind it.
    qint64 TimerArmedMs = 0;
    qint64 TimerTaken = 0;
    // Milliseconds into the wall-clock second at the arming: the ticks come on second boundaries.
    int TimerArmedMsInto = 0;
};

// Both clocks without their window: arming, the once-a-second tick that counts them down, when
// each is due from the wall and boot clocks, whether the tick runs each second or sleeps until
// something is due, and what the computer is asked for to be awake then. The window shows what
// it reports and does what a completion asks.
class ClockEngine : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Alarm, Timer };
    Q_ENUM(Kind)
    // How a completion came: on its second; on its second after the computer slept meanwhile
    // (woken for it, or by its person); or more than a minute after it, as the computer slept
    // through it (or the wall clock was moved on past it).
    enum class Arrival { OnTime, AfterSleep, Late };
    Q_ENUM(Arrival)
    static constexpr qint64 kLateAfterMs = 60 * 1000;

    // `watch` ends the tick's idle waits; `awake` keeps the computer awake and wakes it.
    ClockEngine(const Clock& clock, ClockWatch& watch, Awake& awake, QObject* parent = nullptr);

    // Starts the tick, each second from the next second boundary.
    void start();
    TickSource& tickSource() { return m_tick; }

    const ClockState& state() const { return S; }
    bool armed(Kind kind) const { return run(kind).armed; }

    // Reads the wall clock into the current-time fields and reports the current-time line.
    void readTime();
    // Arms the alarm for the next time the clock shows this time of day after the current-time
    // fields (a time equal to them is a day away).
    void armAlarm(int hour, int minute, int second);
    // Arms the timer for this long; refuses a duration that is not above zero and leaves the
    // timer as it was: a running one runs on, its numbers untouched; a stopped one keeps the
    // numbers asked for.
    bool armTimer(int hours, int minutes, int seconds);
    // Either of the two above, by kind; false when the timer refused.
    bool arm(Kind kind, int hours, int minutes, int seconds);
    void disarm(Kind kind);
    // One tick: the current time, then each armed clock counted down and, when due, disarmed and
    // reported due. A completion may run ticks of its own (a box's loop) before this one ends.
    void tick();

    // Whether anything of the window can be seen: on screen the tick comes each second; away it
    // sleeps until something is due or the wall clock changes.
    void setOnScreen(bool onScreen);
    // Nothing comes due any more: the program is ending.
    void end();

    static QString TwoDigits(int value);
    static QString FormatHMS(int hours, int minutes, int seconds);

signals:
    void timeRead(const QString& line);
    // A clock's time left, as the tick counted it.
    void leftCounted(ClockEngine::Kind kind, const QString& left);
    // The clock has come due and is already disarmed; the computer is kept from an idle
    // suspend until the handler returns.
    void due(ClockEngine::Kind kind, ClockEngine::Arrival arrival);

private:
    // The one place that follows a change of what is due: the tick's sleep, and what the
    // computer is asked for. Called after every such change.
    void dueChanged();
    // The next moment on the boot clock a clock comes due; -1 for none.
    qint64 nextCompletionBootMs() const;
    // The same, or sooner when summer time begins or ends before the alarm: the local clock
    // moves without the wall clock being set.
    qint64 nextDueBootMs() const;
    void complete(Kind kind, qint64 lateMs);
    // Each clock's part of a tick; `idle`: the tick came from an idle wait.
    void tickAlarm();
    void tickTimer(bool idle);
    // The wall time (wallSeconds()) the running alarm is due at.
    qint64 alarmDueWall() const;
    // The boot-clock moment the running timer's last second ends.
    qint64 timerDueBootMs() const;

    const Clock& m_clock;
    Awake& m_awake;
    TickSource m_tick;
    ClockState S;
    // What the engine keeps of each clock's run, beside its numbers in S.
    struct Run {
        bool armed = false;
        // The computer's sleep (Clock::sleptMs()) at the arming.
        qint64 sleptAt = 0;
    };
    Run& run(Kind kind) { return m_runs[size_t(kind)]; }
    const Run& run(Kind kind) const { return m_runs[size_t(kind)]; }
    // Indexed by Kind.
    std::array<Run, 2> m_runs{};
    // Completions being carried out, nested in each other's boxes.
    int m_completing = 0;
    bool m_onScreen = true;
    bool m_ended = false;
};
