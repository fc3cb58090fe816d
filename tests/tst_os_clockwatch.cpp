// The system's clock watch alone, on the real system clocks: the firings an idle tick in the
// tray waits for. Something else may set the wall clock meanwhile (a virtual machine's time sync
// does, ten times a second for a while), so the due moment's firings are told apart from the
// clock's.
#include "Fakes.h"

#include "os/Clock.h"
#include "os/ClockWatch.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <time.h>

class ClockWatchTest : public QObject
{
    Q_OBJECT

    // The boot-clock readings at which the watch fired for its due moment.
    struct DueFirings {
        using Why = ClockWatch::Why;
        QList<qint64> at;
        DueFirings(ClockWatch& watch, const Clock& clock)
        {
            QObject::connect(&watch, &ClockWatch::fired, &watch, [this, &clock](Why why) {
                if (why == Why::Due)
                    at.append(clock.bootMs());
            });
        }
    };

private slots:
    void firesAtTheDueMoment()
    {
        SystemClock clock;
        SystemClockWatch watch(clock);
        DueFirings fired(watch, clock);
        const qint64 due = clock.bootMs() + 300;
        watch.arm(due);
        QTRY_COMPARE_WITH_TIMEOUT(fired.at.size(), 1, 5000);
        QVERIFY2(fired.at.first() >= due,
                 qPrintable(QStringLiteral("fired %1 ms early").arg(due - fired.at.first())));
        QTest::qWait(500);
        QCOMPARE(fired.at.size(), 1); // once
    }

    void aMomentPastFiresAtOnce()
    {
        SystemClock clock;
        SystemClockWatch watch(clock);
        DueFirings fired(watch, clock);
        watch.arm(clock.bootMs() - 10000);
        QTRY_COMPARE_WITH_TIMEOUT(fired.at.size(), 1, 2000);
    }

    // The due moment is a reading of the clock handed in, whatever the system's boot clock says:
    // a test's clock, or a system whose boot clock another reading stands for.
    void waitsOnTheClockHandedIn()
    {
        FakeClock clock; // its boot clock stands still, far from the system's
        SystemClockWatch watch(clock);
        QElapsedTimer waited;
        QSignalSpy fired(&watch, &ClockWatch::fired);
        waited.start();
        watch.arm(clock.bootMs() + 400);
        QTRY_COMPARE_WITH_TIMEOUT(fired.count(), 1, 5000);
        QVERIFY2(waited.elapsed() >= 390,
                 qPrintable(QStringLiteral("fired after %1 ms").arg(waited.elapsed())));
    }

    void disarmedOrNothingDueStaysQuiet()
    {
        SystemClock clock;
        SystemClockWatch watch(clock);
        DueFirings fired(watch, clock);
        watch.arm(clock.bootMs() + 200);
        watch.disarm();
        watch.arm(-1);
        QTest::qWait(800);
        QCOMPARE(fired.at.size(), 0);
    }

    // Setting the wall clock (here to the time it already shows) fires a watch with nothing due.
    void wallClockSetFires()
    {
        SystemClock clock;
        SystemClockWatch watch(clock);
        QSignalSpy fired(&watch, &ClockWatch::fired);
        watch.arm(-1);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("this process may not set the clock");
        QTRY_VERIFY_WITH_TIMEOUT(fired.count() >= 1, 2000);
        QCOMPARE(fired.first().first().value<ClockWatch::Why>(), ClockWatch::Why::ClockChanged);
    }
};

QTEST_GUILESS_MAIN(ClockWatchTest)
#include "tst_os_clockwatch.moc"
