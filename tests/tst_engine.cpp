#include "Fakes.h"

#include "clock/ClockEngine.h"
#include "clock/TickSource.h"
#include "os/WakeSource.h"

#include <QSignalSpy>
#include <QtTest>

using Kind = ClockEngine::Kind;

// The clocks without a window: no widget is made here (the test runs without a GUI), so every
// rule below is the engine's own.
class EngineTest : public QObject
{
    Q_OBJECT

    // An engine on a fake clock, its tick source stopped (the test ticks by hand) and asleep
    // as in the tray, so that every change of what is due shows in the wake-up asked for.
    struct Away {
        FakeClock clock;
        WakeSource wake{clock};
        TickSource tick{clock, wake};
        ClockEngine engine{clock, tick};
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
    };

private slots:
    // Whatever changes what is due re-arms the sleep: arming, stopping, a refused start, a
    // completion; nothing is asked once the program ends. Steps: a<seconds> arms the alarm that
    // far ahead, t<seconds> the timer, -a / -t disarm, w ticks when due, e ends.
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
        for (const QString& step : steps) {
            const int n = step.mid(1).toInt();
            if (step.startsWith('a')) {
                const QTime at = a.clock.now().time().addSecs(n);
                a.engine.armAlarm(at.hour(), at.minute(), at.second());
            } else if (step.startsWith('t')) {
                a.engine.armTimer(0, 0, n);
            } else if (step == "-a" || step == "-t") {
                a.engine.disarm(step == "-a" ? Kind::Alarm : Kind::Timer);
            } else if (step == "w") {
                QVERIFY(a.tickWhenDue());
            } else if (step == "e") {
                a.engine.end();
            }
        }
        QVERIFY(a.tick.asleep());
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
        WakeSource wake{clock};
        TickSource tick{clock, wake};
        tick.stop();
        ClockEngine engine{clock, tick};
        clock.set(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0, 2)));
        engine.readTime();
        const QTime at = clock.now().time().addSecs(alarmIn);
        engine.armAlarm(at.hour(), at.minute(), at.second());
        if (timerIn > 0)
            engine.armTimer(0, 0, timerIn);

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
        a.engine.armTimer(0, 1, 0);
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
        QCOMPARE(a.tick.asleep(), awayAgainAtOnce);
    }
};

QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
