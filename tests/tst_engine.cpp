// The clock engine alone, without its window: arming, the tick's count, when each clock is due,
// the idle tick's sleep and what the computer is asked for, on a fake clock ticked by hand.
#include "Fakes.h"

#include "clock/ClockEngine.h"
#include "clock/TickSource.h"
#include "os/ClockWatch.h"

#include <QSignalSpy>
#include <QtTest>

using Kind = ClockEngine::Kind;
using Ticks = QList<qint64>;

namespace {
// An engine on a fake clock with the window on screen; the test ticks by hand. Records the
// time left each tick counted and the tick at which a clock came due.
struct OnScreen {
    FakeClock clock;
    FakeClockWatch wake;
    FakeAwake awake;
    ClockEngine engine{clock, wake, awake};
    QStringList shown;
    int dueAt = -1;
    int ticks = 0;

    explicit OnScreen(Kind kind)
    {
        QObject::connect(&engine, &ClockEngine::leftCounted, &engine,
                         [this, kind](Kind k, const QString& left) {
                             if (k == kind)
                                 shown << left;
                         });
        QObject::connect(&engine, &ClockEngine::due, &engine, [this, kind](Kind k) {
            if (k == kind)
                dueAt = ticks;
        });
    }
    void tick(qint64 ms)
    {
        clock.advanceMs(ms);
        engine.tick();
        ++ticks;
    }
};
} // namespace

// The clocks without a window: no widget is made here (the test runs without a GUI), so every
// rule below is the engine's own.
class EngineTest : public QObject
{
    Q_OBJECT

    // An engine on a fake clock, its tick source stopped (the test ticks by hand) and asleep
    // as in the tray, so that every change of what is due shows in the wake-up asked for.
    struct Away {
        FakeClock clock;
        FakeClockWatch wake;
        FakeAwake awake;
        ClockEngine engine{clock, wake, awake};
        TickSource& tick = engine.tickSource();
        QStringList due; // "alarm@12:00:30" as each clock came due

        Away()
        {
            clock.set(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0, 500)));
            engine.readTime();
            engine.setOnScreen(false);
            QObject::connect(&engine, &ClockEngine::due, &engine, [this](Kind kind) {
                due << (kind == Kind::Alarm ? QStringLiteral("alarm@") : QStringLiteral("timer@")) +
                           clock.now().time().toString(QStringLiteral("hh:mm:ss"));
            });
        }
        // The tick that the wake-up asked for brings, as the tick source delivers it asleep.
        bool tickWhenDue()
        {
            if (tick.dueBootMs() < 0)
                return false;
            clock.advanceMs(tick.dueBootMs() - clock.bootMs());
            engine.tick();
            return true;
        }
        // a<seconds> arms the alarm that far ahead, t<seconds> the timer, -a / -t disarm, w ticks
        // when due, e ends. False when a tick was asked for and nothing was due.
        bool run(const QStringList& steps)
        {
            for (const QString& step : steps) {
                const int n = step.mid(1).toInt();
                if (step.startsWith('a')) {
                    const QTime at = clock.now().time().addSecs(n);
                    engine.armAlarm({at.hour(), at.minute(), at.second()});
                } else if (step.startsWith('t')) {
                    engine.armTimer({0, 0, n});
                } else if (step == "-a" || step == "-t") {
                    engine.disarm(step == "-a" ? Kind::Alarm : Kind::Timer);
                } else if (step == "w") {
                    if (!tickWhenDue())
                        return false;
                } else if (step == "e") {
                    engine.end();
                }
            }
            return true;
        }
    };

private slots:
    // The timer's countdown. Each row: the duration, the gaps before each tick, the time left
    // each tick counts, and the tick at which it comes due (-1: none).
    void timerCountdown_data()
    {
        QTest::addColumn<QTime>("duration");
        QTest::addColumn<Ticks>("gaps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("completesAt"); // index of the completing tick, -1 for none
        QTest::newRow("on time, five seconds")
            << QTime(0, 0, 5) << Ticks{1000, 1000, 1000, 1000, 1000}
            << QStringList{"00:00:04", "00:00:03", "00:00:02", "00:00:01", "00:00:00"} << 4;
        QTest::newRow("first tick comes early") << QTime(0, 0, 2) << Ticks{300, 1000}
                                                << QStringList{"00:00:01", "00:00:00"} << 1;
        QTest::newRow("one second completes at once")
            << QTime(0, 0, 1) << Ticks{10} << QStringList{"00:00:00"} << 0;
        QTest::newRow("borrow an hour") << QTime(1, 0, 0) << Ticks{1000} << QStringList{"00:59:59"} << -1;
        QTest::newRow("borrow a minute") << QTime(0, 1, 0) << Ticks{1000} << QStringList{"00:00:59"} << -1;
        QTest::newRow("late tick takes nothing extra")
            << QTime(0, 0, 10) << Ticks{1000, 1600, 400, 1000}
            << QStringList{"00:00:09", "00:00:08", "00:00:07", "00:00:06"} << -1;
        QTest::newRow("merged ticks take both seconds")
            << QTime(0, 0, 10) << Ticks{1000, 2005, 1000}
            << QStringList{"00:00:09", "00:00:07", "00:00:06"} << -1;
        QTest::newRow("late ticks lose no fractions")
            << QTime(0, 0, 20) << Ticks{1000, 2980, 1000, 2980, 1000}
            << QStringList{"00:00:19", "00:00:17", "00:00:16", "00:00:13", "00:00:12"} << -1;
        QTest::newRow("sleep of an hour") << QTime(2, 0, 0) << Ticks{1000, 3600000}
                                          << QStringList{"01:59:59", "00:59:59"} << -1;
        QTest::newRow("sleep past the end completes at once")
            << QTime(0, 5, 0) << Ticks{1000, 3600000} << QStringList{"00:04:59", "00:00:00"} << 1;
    }
    void timerCountdown()
    {
        QFETCH(QTime, duration);
        QFETCH(Ticks, gaps);
        QFETCH(QStringList, shown);
        QFETCH(int, completesAt);
        OnScreen e(Kind::Timer);
        QVERIFY(e.engine.armTimer({duration.hour(), duration.minute(), duration.second()}));
        for (qint64 gap : gaps)
            e.tick(gap);
        QCOMPARE(e.shown, shown);
        QCOMPARE(e.dueAt, completesAt);
        QCOMPARE(e.engine.armed(Kind::Timer), completesAt < 0);
    }

    // The alarm. Each row: the current time at arming, the target, the steps before each tick
    // (a tick's gap in ms, "sleep N" ms with the wall clock moving too, or "wall N" seconds
    // moved by hand), the time left each tick counts, and the tick at which it comes due.
    void alarmCountdown_data()
    {
        QTest::addColumn<QTime>("armedAt");
        QTest::addColumn<QTime>("target");
        QTest::addColumn<int>("targetHour"); // overrides the target's hour when not -1
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("completesAt");

        QTest::newRow("one second ahead") << QTime(12, 0, 0) << QTime(12, 0, 1) << -1
                                          << QStringList{"1000"} << QStringList{"00:00:00"} << 0;
        QTest::newRow("on time countdown")
            << QTime(12, 0, 0) << QTime(12, 0, 3) << -1 << QStringList{"1000", "1000", "1000"}
            << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 2;
        QTest::newRow("earlier time is tomorrow") << QTime(23, 0, 0) << QTime(1, 30, 0) << -1
                                                  << QStringList{"1000"} << QStringList{"02:29:59"} << -1;
        QTest::newRow("midnight wrap")
            << QTime(23, 59, 58) << QTime(0, 0, 1) << -1 << QStringList{"1000", "1000", "1000"}
            << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 2;
        QTest::newRow("armed at the current second is a day away")
            << QTime(12, 0, 0) << QTime(12, 0, 0) << -1 << QStringList{"1000"}
            << QStringList{"23:59:59"} << -1;
        QTest::newRow("hour 24 is midnight")
            << QTime(23, 59, 58) << QTime(0, 0, 0) << 24 << QStringList{"1000", "1000"}
            << QStringList{"00:00:01", "00:00:00"} << 1;
        QTest::newRow("late tick jumps over the second")
            << QTime(12, 0, 0) << QTime(12, 0, 3) << -1 << QStringList{"1000", "1000", "2000"}
            << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 2;
        QTest::newRow("sleep past the alarm rings on waking")
            << QTime(12, 0, 0) << QTime(12, 30, 0) << -1 << QStringList{"1000", "sleep 3600000"}
            << QStringList{"00:29:59", "00:00:00"} << 1;
        QTest::newRow("clock moved back completes nothing")
            << QTime(12, 0, 0) << QTime(12, 0, 5) << -1 << QStringList{"1000", "wall -3600", "1000"}
            << QStringList{"00:00:04", "01:00:04", "01:00:03"} << -1;
        QTest::newRow("clock moved back across the target waits for it again")
            << QTime(12, 0, 0) << QTime(11, 30, 0) << -1 << QStringList{"1000", "wall -3600"}
            << QStringList{"23:29:59", "00:29:59"} << -1;
        QTest::newRow("clock moved forward past the target rings")
            << QTime(12, 0, 0) << QTime(13, 0, 0) << -1 << QStringList{"1000", "wall 7200"}
            << QStringList{"00:59:59", "00:00:00"} << 1;
        QTest::newRow("clock moved forward short of the target")
            << QTime(12, 0, 0) << QTime(13, 0, 0) << -1 << QStringList{"1000", "wall 1800"}
            << QStringList{"00:59:59", "00:29:59"} << -1;
    }
    void alarmCountdown()
    {
        QFETCH(QTime, armedAt);
        QFETCH(QTime, target);
        QFETCH(int, targetHour);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        QFETCH(int, completesAt);
        OnScreen e(Kind::Alarm);
        e.clock.setTime(armedAt.hour(), armedAt.minute(), armedAt.second());
        e.engine.readTime();
        e.engine.armAlarm(
            {targetHour >= 0 ? targetHour : target.hour(), target.minute(), target.second()});
        for (const QString& step : steps) {
            const QStringList parts = step.split(' ');
            if (parts[0] == "wall") {
                e.clock.moveWallBy(parts[1].toLongLong());
                e.tick(0);
            } else if (parts[0] == "sleep") {
                e.clock.sleepMs(parts[1].toLongLong());
                e.tick(0);
            } else {
                e.tick(parts[0].toLongLong());
            }
        }
        QCOMPARE(e.shown, shown);
        QCOMPARE(e.dueAt, completesAt);
        QCOMPARE(e.engine.armed(Kind::Alarm), completesAt < 0);
    }

    // When the alarm is armed for: the first time the clock shows its time of day after the
    // current second, hour 24 being hour 0.
    void alarmArmedFor_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<QString>("left");
        QTest::newRow("later today") << QTime(1, 0, 0) << 2 << 0 << 0 << "01:00:00";
        QTest::newRow("same second is tomorrow") << QTime(1, 0, 0) << 1 << 0 << 0 << "24:00:00";
        QTest::newRow("earlier is tomorrow") << QTime(2, 0, 0) << 1 << 0 << 0 << "23:00:00";
        QTest::newRow("hour 24") << QTime(0, 1, 40) << 24 << 0 << 0 << "23:58:20";
        QTest::newRow("hour 24 with minutes") << QTime(0, 1, 40) << 24 << 30 << 0 << "00:28:20";
        QTest::newRow("negative fields wrap") << QTime(0, 1, 40) << -1 << 0 << 0 << "22:58:20";
    }
    void alarmArmedFor()
    {
        QFETCH(QTime, now);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(QString, left);
        OnScreen e(Kind::Alarm);
        e.clock.setTime(now.hour(), now.minute(), now.second());
        e.engine.readTime();
        e.engine.armAlarm({h, m, s});
        QCOMPARE(e.engine.record(Kind::Alarm).left().text(), left);
    }

    // Whatever changes what is due re-arms the sleep: arming, stopping, a refused start, a
    // completion; nothing is asked once the program ends. Steps as Away::run takes them.
    void sleepFollowsEveryChange_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<qint64>("wakeAfterMs"); // from the start; -1: no wake-up asked

        // Armed 500 ms into a second: the ticks come on second boundaries, so a 5 s timer ends on
        // the fifth, 4.5 s later; the alarm at its second. Both are woken 2 ms late, as the tick
        // comes.
        QTest::newRow("nothing armed") << QStringList{} << qint64(-1);
        QTest::newRow("timer") << QStringList{"t5"} << qint64(4502);
        QTest::newRow("alarm") << QStringList{"a30"} << qint64(29502);
        QTest::newRow("the sooner of both") << QStringList{"a30", "t5"} << qint64(4502);
        QTest::newRow("timer stopped") << QStringList{"a30", "t5", "-t"} << qint64(29502);
        QTest::newRow("both stopped") << QStringList{"a30", "t5", "-t", "-a"} << qint64(-1);
        QTest::newRow("a refused start arms nothing") << QStringList{"t0"} << qint64(-1);
        QTest::newRow("a refused start leaves a running timer as it was")
            << QStringList{"t5", "t0"} << qint64(4502);
        QTest::newRow("after the timer's completion, the alarm")
            << QStringList{"a30", "t5", "w"} << qint64(29502);
        QTest::newRow("after both completions, nothing")
            << QStringList{"a30", "t5", "w", "w"} << qint64(-1);
        QTest::newRow("ended: nothing asked any more")
            << QStringList{"t5", "e", "a30"} << qint64(4502);
    }
    void sleepFollowsEveryChange()
    {
        QFETCH(QStringList, steps);
        QFETCH(qint64, wakeAfterMs);
        Away a;
        const qint64 start = a.clock.bootMs();
        QVERIFY(a.run(steps));
        QVERIFY(a.tick.idle());
        QCOMPARE(a.tick.dueBootMs() < 0 ? qint64(-1) : a.tick.dueBootMs() - start, wakeAfterMs);
    }

    // A clock is reported due once, already disarmed, after its time left was counted to zero;
    // a completion that runs ticks of its own (a box's loop) completes nothing twice, and the
    // timer's part of the tick reads what the alarm's completion left. "box:" marks what
    // happened inside the alarm's box.
    void completionOrder_data()
    {
        QTest::addColumn<int>("alarmIn");
        QTest::addColumn<int>("timerIn");
        QTest::addColumn<int>("ticksInsideTheAlarmsBox");
        QTest::addColumn<QStringList>("events");

        QTest::newRow("alarm alone") << 3 << 0 << 0
                                     << QStringList{"left alarm 00:00:00", "due alarm armed=0"};
        QTest::newRow("both on one tick")
            << 2 << 2 << 0
            << QStringList{"left alarm 00:00:00", "due alarm armed=0", "left timer 00:00:00",
                           "due timer armed=0"};
        QTest::newRow("the timer due inside the alarm's box")
            << 2 << 3 << 1
            << QStringList{"left alarm 00:00:00", "due alarm armed=0", "box: left timer 00:00:00",
                           "box: due timer armed=0"};
        // The timer came due on the alarm's tick too, but the box's ticks reach it first.
        QTest::newRow("the box open past both")
            << 2 << 2 << 3
            << QStringList{"left alarm 00:00:00", "due alarm armed=0", "box: left timer 00:00:00",
                           "box: due timer armed=0"};
    }
    void completionOrder()
    {
        QFETCH(int, alarmIn);
        QFETCH(int, timerIn);
        QFETCH(int, ticksInsideTheAlarmsBox);
        QFETCH(QStringList, events);

        FakeClock clock;
        FakeClockWatch wake;
        FakeAwake awake;
        ClockEngine engine{clock, wake, awake};
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0, 2)));
        engine.readTime();
        const QTime at = clock.now().time().addSecs(alarmIn);
        engine.armAlarm({at.hour(), at.minute(), at.second()});
        if (timerIn > 0)
            engine.armTimer({0, 0, timerIn});

        QStringList seen;
        bool inBox = false;
        const auto note = [&](const QString& what) { seen << (inBox ? "box: " : "") + what; };
        const auto name = [](Kind k) { return k == Kind::Alarm ? "alarm" : "timer"; };
        // Only the count to zero, so that the rows stay short.
        connect(&engine, &ClockEngine::leftCounted, this, [&](Kind k, const QString& left) {
            if (left == QStringLiteral("00:00:00"))
                note(QStringLiteral("left %1 %2").arg(name(k), left));
        });
        connect(&engine, &ClockEngine::due, this, [&](Kind k) {
            note(QStringLiteral("due %1 armed=%2").arg(name(k)).arg(engine.armed(k)));
            if (k != Kind::Alarm)
                return;
            inBox = true;
            for (int i = 0; i < ticksInsideTheAlarmsBox; ++i) {
                clock.advanceMs(1000);
                engine.tick();
            }
            inBox = false;
        });
        for (int i = 0; i < 4 && (engine.armed(Kind::Alarm) || engine.armed(Kind::Timer)); ++i) {
            clock.advanceMs(1000);
            engine.tick();
        }
        QCOMPARE(seen.join(" | "), events.join(" | "));
        QVERIFY(!engine.armed(Kind::Alarm) && !engine.armed(Kind::Timer));
    }

    // The computer is kept from an idle suspend from arming until nothing is armed and the last
    // completion has been carried out, and is woken for the sooner clock's moment; nothing is
    // asked once the program ends. Steps as above; "box" marks what was asked while a
    // completion ran.
    void awakeFollowsWhatIsDue_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("asked"); // wake moments from the start, in ms

        QTest::newRow("nothing armed") << QStringList{} << QStringList{};
        QTest::newRow("timer, then stopped")
            << QStringList{"t5", "-t"} << QStringList{"hold", "wake@4502", "let go", "no wake"};
        QTest::newRow("a refused start") << QStringList{"t0"} << QStringList{};
        QTest::newRow("the sooner of both, then the other")
            << QStringList{"a30", "t5", "-t"}
            << QStringList{"hold", "wake@29502", "wake@4502", "wake@29502"};
        QTest::newRow("held while the completion runs, let go after it")
            << QStringList{"t5", "w"}
            << QStringList{"hold", "wake@4502", "no wake", "box: held", "let go"};
        QTest::newRow("the alarm's moment after the timer's completion")
            << QStringList{"a30", "t5", "w"}
            << QStringList{"hold", "wake@29502", "wake@4502", "wake@29502", "box: held"};
        QTest::newRow("let go at the end") << QStringList{"t5", "a30", "e"}
            << QStringList{"hold", "wake@4502", "no wake", "let go"};
    }
    void awakeFollowsWhatIsDue()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, asked);
        Away a;
        const qint64 start = a.clock.bootMs();
        connect(&a.engine, &ClockEngine::due, this, [&] {
            a.awake.calls << (a.awake.held() ? "box: held" : "box: let go");
        });
        QVERIFY(a.run(steps));
        QStringList seen;
        for (const QString& call : a.awake.calls)
            seen << (call.startsWith("wake@")
                         ? "wake@" + QString::number(call.mid(5).toLongLong() - start)
                         : call);
        QCOMPARE(seen, asked);
    }

    // How a completion came, as the box and the session's end treat it: on its second, on its
    // second after the computer slept meanwhile (woken for it), or more than a minute late
    // because the computer slept through it.
    void arrival_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<int>("sleptS"); // the computer's sleep from a minute after arming
        QTest::addColumn<int>("tickS");  // when the tick comes, after arming
        QTest::addColumn<ClockEngine::Arrival>("arrival");
        using A = ClockEngine::Arrival;
        for (const char* clock : {"alarm", "timer"}) {
            // Armed for ten minutes.
            QTest::addRow("%s, awake", clock) << clock << 0 << 600 << A::OnTime;
            QTest::addRow("%s, woken for it", clock) << clock << 540 << 600 << A::AfterSleep;
            QTest::addRow("%s, 30 s late", clock) << clock << 570 << 630 << A::AfterSleep;
            QTest::addRow("%s, 5 min late", clock) << clock << 840 << 900 << A::Late;
            QTest::addRow("%s, 8 h late", clock) << clock << 8 * 3600 << 8 * 3600 + 600 << A::Late;
        }
    }
    void arrival()
    {
        QFETCH(QString, clock);
        QFETCH(int, sleptS);
        QFETCH(int, tickS);
        QFETCH(ClockEngine::Arrival, arrival);
        Away a;
        a.clock.set(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0)));
        a.engine.readTime();
        if (clock == "alarm")
            a.engine.armAlarm({12, 10, 0});
        else
            a.engine.armTimer({0, 10, 0});
        QList<ClockEngine::Arrival> seen;
        connect(&a.engine, &ClockEngine::due, this,
                [&](Kind, ClockEngine::Arrival how) { seen << how; });
        a.clock.advanceMs(60000);
        a.clock.sleepMs(sleptS * 1000LL);
        a.clock.advanceMs((tickS - 60 - sleptS) * 1000LL);
        a.engine.tick();
        QCOMPARE(seen, QList<ClockEngine::Arrival>{arrival});
    }

    // Back on screen, the time is brought up to date at once and the tick runs each second;
    // taken away again before that happens, it stays asleep.
    void backOnScreen_data()
    {
        QTest::addColumn<bool>("awayAgainAtOnce");
        QTest::newRow("shown") << false;
        QTest::newRow("shown, then away before the catch-up tick") << true;
    }
    void backOnScreen()
    {
        QFETCH(bool, awayAgainAtOnce);
        Away a;
        a.engine.armTimer({0, 1, 0});
        a.clock.advanceMs(7000); // asleep: no tick took the seconds off
        QSignalSpy read(&a.engine, &ClockEngine::timeRead);
        QSignalSpy left(&a.engine, &ClockEngine::leftCounted);
        a.engine.setOnScreen(true);
        if (awayAgainAtOnce)
            a.engine.setOnScreen(false);
        QCOMPARE(read.count(), 0); // not inside the call: the window is still being shown
        QCoreApplication::processEvents();
        QCOMPARE(read.count(), 1);
        QCOMPARE(left.count(), 1);
        QCOMPARE(left.first().at(1).toString(), QStringLiteral("00:00:53"));
        QCOMPARE(a.tick.idle(), awayAgainAtOnce);
    }

    // Asleep, the tick rests on the clock watch alone: armed at the due moment, each of its
    // wake-ups (the moment came, the clock was set) is one tick; ticking each second again, or
    // stopped, the watch is let go and a late wake-up brings no tick.
    void asleepTheWatchTicks_data()
    {
        QTest::addColumn<ClockWatch::Why>("why");
        QTest::newRow("due") << ClockWatch::Why::Due;
        QTest::newRow("the clock set") << ClockWatch::Why::ClockChanged;
    }
    void asleepTheWatchTicks()
    {
        QFETCH(ClockWatch::Why, why);
        FakeClock clock;
        FakeClockWatch watch;
        TickSource tick(clock, watch);
        QSignalSpy ticks(&tick, &TickSource::Timer);
        tick.start();
        tick.idleUntil(clock.bootMs() + 5000);
        QVERIFY(watch.armed);
        QCOMPARE(watch.armedAt, clock.bootMs() + 5000);
        watch.fire(why);
        QCOMPARE(ticks.count(), 1);

        tick.tickEachSecond();
        QVERIFY(!watch.armed);
        watch.fire(why);
        QCOMPARE(ticks.count(), 1);

        tick.idleUntil(-1); // nothing due: only the clock's changes wake it
        QVERIFY(watch.armed);
        QCOMPARE(watch.armedAt, -1);
        tick.stop();
        QVERIFY(!watch.armed);
        watch.fire(why);
        QCOMPARE(ticks.count(), 1);
    }
};

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
