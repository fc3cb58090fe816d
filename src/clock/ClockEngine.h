#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

class Clock;
class TickSource;

// The clocks' numbers. Stopping or completing a clock leaves them as they were: they keep their
// last values until it is armed again.
struct ClockState {
    int CurHour = 0, CurMin = 0, CurSec = 0;
    QString CurrentTimeText;
    int TimerHour = 0, TimerMin = 0, TimerSec = 0;
    int AlarmHour = 0, AlarmMin = 0, AlarmSec = 0;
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

// Both clocks without their window: arming, the once-a-second countdown, when each is due from
// the wall and boot clocks, and whether the tick runs each second or sleeps until something is
// due. The window shows what it reports and does what a completion asks.
class ClockEngine : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Alarm, Timer };
    Q_ENUM(Kind)

    ClockEngine(const Clock& clock, TickSource& tick, QObject* parent = nullptr);

    const ClockState& state() const { return S; }
    bool armed(Kind kind) const { return kind == Kind::Alarm ? m_alarmArmed : m_timerArmed; }

    // Reads the wall clock into the current-time fields and reports the current-time line.
    void readTime();
    // Arms the alarm for the next time the clock shows this time of day after the current-time
    // fields (a time equal to them is a day away).
    void armAlarm(int hour, int minute, int second);
    // Arms the timer for this long; refuses a duration that is not above zero (the fields keep
    // what was asked) and leaves the timer as it was.
    bool armTimer(int hours, int minutes, int seconds);
    void disarm(Kind kind);
    // One tick: the current time, then each armed clock counted down and, when due, disarmed and
    // reported due. A completion may run ticks of its own (a box's loop) before this one ends.
    void tick();

    // Whether anything of the window can be seen: on screen the tick comes each second; away it
    // sleeps until something is due or the wall clock changes.
    void setOnScreen(bool onScreen);
    // Nothing comes due any more: the program is ending.
    void end();

    // The next moment on the boot clock a tick has work that changes more than the screen: a
    // clock comes due, or summer time begins or ends before the alarm; -1 for none.
    qint64 nextDueBootMs() const;

    static QString TwoDigits(int value);
    static QString FormatHMS(int hours, int minutes, int seconds);
    // Wall time as seconds on a plain local calendar, so that a clock moved by hand or for
    // summer time is seen as a jump.
    static qint64 wallSeconds(const QDateTime& local);
    // The first moment after `since` whose time of day is the target; hour 24 is hour 0.
    static qint64 nextOccurrence(qint64 since, int hour, int minute, int second);

signals:
    void timeRead(const QString& line);
    // A clock's time left, as the tick counted it.
    void leftCounted(ClockEngine::Kind kind, const QString& left);
    // The clock has come due and is already disarmed.
    void due(ClockEngine::Kind kind);

private:
    // Asleep, the tick's wake-up follows what is now due: called after every change of it.
    void sleepAgain();

    const Clock& m_clock;
    TickSource& m_tick;
    ClockState S;
    bool m_alarmArmed = false;
    bool m_timerArmed = false;
    bool m_onScreen = true;
    bool m_ended = false;
};
