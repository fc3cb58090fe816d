#include "Fakes.h"

#include "os/Clock.h"
#include "os/ClockWatch.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <time.h>

// The wake-ups a program asleep in the tray depends on, from the real system clocks. Something
// else may set the wall clock meanwhile (a virtual machine's time sync does, ten times a second
// for a while), so the due moment's wake-ups are told apart from the clock's.
class ClockWatchTest : public QObject
{
    Q_OBJECT

    // The boot-clock readings at which the due moment woke the source.
    struct DueWakes {
        QList<qint64> at;
        DueWakes(ClockWatch& wake, const Clock& clock)
        {
            QObject::connect(&wake, &ClockWatch::fired, &wake, [this, &clock](ClockWatch::Why why) {
                if (why == ClockWatch::Why::Due)
                    at.append(clock.bootMs());
            });
        }
    };

private slots:
    void wakesAtTheDueMoment()
    {
        SystemClock clock;
        SystemClockWatch wake(clock);
        DueWakes woken(wake, clock);
        const qint64 due = clock.bootMs() + 300;
        wake.arm(due);
        QTRY_COMPARE_WITH_TIMEOUT(woken.at.size(), 1, 5000);
        QVERIFY2(woken.at.first() >= due,
                 qPrintable(QStringLiteral("woke %1 ms early").arg(due - woken.at.first())));
        QTest::qWait(500);
        QCOMPARE(woken.at.size(), 1); // once
    }

    void aMomentPastWakesAtOnce()
    {
        SystemClock clock;
        SystemClockWatch wake(clock);
        DueWakes woken(wake, clock);
        wake.arm(clock.bootMs() - 10000);
        QTRY_COMPARE_WITH_TIMEOUT(woken.at.size(), 1, 2000);
    }

    // The due moment is a reading of the clock handed in, whatever the system's boot clock says:
    // a test's clock, or a system whose boot clock another reading stands for.
    void waitsOnTheClockHandedIn()
    {
        FakeClock clock; // its boot clock stands still, far from the system's
        SystemClockWatch wake(clock);
        QElapsedTimer waited;
        QSignalSpy woken(&wake, &ClockWatch::fired);
        waited.start();
        wake.arm(clock.bootMs() + 400);
        QTRY_COMPARE_WITH_TIMEOUT(woken.count(), 1, 5000);
        QVERIFY2(waited.elapsed() >= 390,
                 qPrintable(QStringLiteral("woke after %1 ms").arg(waited.elapsed())));
    }

    void disarmedOrNothingDueStaysAsleep()
    {
        SystemClock clock;
        SystemClockWatch wake(clock);
        DueWakes woken(wake, clock);
        wake.arm(clock.bootMs() + 200);
        wake.disarm();
        wake.arm(-1);
        QTest::qWait(800);
        QCOMPARE(woken.at.size(), 0);
    }

    // Setting the wall clock (here to the time it already shows) wakes a sleeping program.
    void wallClockSetWakes()
    {
        SystemClock clock;
        SystemClockWatch wake(clock);
        QSignalSpy woken(&wake, &ClockWatch::fired);
        wake.arm(-1);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("this process may not set the clock");
        QTRY_VERIFY_WITH_TIMEOUT(woken.count() >= 1, 2000);
        QCOMPARE(woken.first().first().value<ClockWatch::Why>(), ClockWatch::Why::ClockChanged);
    }
};

QTEST_GUILESS_MAIN(ClockWatchTest)
#include "tst_clockwatch.moc"
