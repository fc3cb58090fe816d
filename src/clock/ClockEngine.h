#pragma once

#include "clock/TickSource.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>

class Awake;
class Clock;
class ClockWatch;

// Hours, minutes and seconds of a time of day or of a span, as the fields take them and the
// labels show them.
struct Hms {
    int hour = 0, minute = 0, second = 0;

    // A span of whole seconds, in as many hours as it takes.
    static Hms of(qint64 seconds);
    qint64 seconds() const { return qint64(hour) * 3600 + qint64(minute) * 60 + second; }
    // hh:mm:ss, as ClockEngine::FormatHMS writes it.
    QString text() const;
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

    // One of a thing for each clock, indexed by its kind: the one way a kind picks its clock's.
    template <class T>
    struct PerClock {
        std::array<T, 2> items{};
        T& operator[](Kind kind) { return items[size_t(kind)]; }
        const T& operator[](Kind kind) const { return items[size_t(kind)]; }
    };

    // One clock as the window shows it: its target label and its time-left label. Stopping or
    // completing the clock leaves the numbers as they were until it is armed again.
    struct Record {
        bool armed = false;
        // The alarm's time of day, the timer's span, as asked; the text is written at the arming.
        Hms target;
        QString targetText;
        // Seconds left, as the arming or the last tick counted them; the tick reports their text.
        qint64 leftSeconds = 0;
        // The computer's sleep (Clock::sleptMs()) at the arming.
        qint64 sleptAt = 0;

        Hms left() const { return Hms::of(leftSeconds); }
    };

    // The current time, as the top line shows it.
    struct Now {
        Hms time;
        QString line;
        // Wall time of the reading, in seconds on a plain local calendar.
        qint64 wall = 0;
    };

    // `watch` ends the tick's idle waits; `awake` keeps the computer awake and wakes it.
    ClockEngine(const Clock& clock, ClockWatch& watch, Awake& awake, QObject* parent = nullptr);

    // Starts the tick, each second from the next second boundary.
    void start();
    TickSource& tickSource() { return m_tick; }

    const Now& now() const { return m_now; }
    const Record& record(Kind kind) const { return m_records[kind]; }
    bool armed(Kind kind) const { return record(kind).armed; }

    // Reads the wall clock into the current time and reports the current-time line.
    void readTime();
    // Arms the alarm for the next time the clock shows this time of day after the current time
    // last read (a time equal to it is a day away).
    void armAlarm(Hms at);
    // Arms the timer for this long; refuses a span that is not above zero and leaves the timer
    // as it was: a running one runs on, its numbers untouched; a stopped one keeps the numbers
    // asked for.
    bool armTimer(Hms span);
    // Either of the two above, by kind; false when the timer refused.
    bool arm(Kind kind, Hms asked);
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
    // Arms a clock for what was asked, its time left counted from there.
    void armRecord(Kind kind, Hms asked, qint64 leftSeconds);
    // Counts a clock's time left and reports it.
    void countLeft(Kind kind, qint64 leftSeconds);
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
    Now m_now;
    PerClock<Record> m_records;
    // How each clock counts, beside its record. The alarm: the wall time of the previous tick it
    // saw, as it is due at the first occurrence of its time of day after that.
    qint64 m_alarmSince = 0;
    // The timer: the boot-clock reading at its arming and the seconds its ticks have taken off
    // since, so that ticks that come late, merged or after a sleep catch up with the real time
    // left instead of falling behind it; and the milliseconds into the wall-clock second at the
    // arming, as the ticks come on second boundaries.
    qint64 m_timerArmedMs = 0;
    qint64 m_timerTaken = 0;
    int m_timerArmedMsInto = 0;
    // Completions being carried out, nested in each other's boxes.
    int m_completing = 0;
    bool m_onScreen = true;
    bool m_ended = false;
};
