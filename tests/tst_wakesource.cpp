/*
 * Runs WakeSource against the real clocks, so these tests take real time. Moments are given on the
 * scale of SystemClock's bootMs, and -1 means that nothing is due. The spy is made before arm is
 * called, so that no early signal is missed.
 */
#include "platform/Clock.h"
#include "platform/WakeSource.h"

#include <QSignalSpy>
#include <QtTest>

#include <time.h>

// The wake-ups a program asleep in the tray depends on, from the real system clocks.
class WakeSourceTest : public QObject
{
    Q_OBJECT

private slots:
    void wakesAtTheDueMoment()
    {
        SystemClock clock;
        WakeSource wake;
        QSignalSpy woken(&wake, &WakeSource::woken);
        const qint64 due = clock.bootMs() + 300;
        wake.arm(due);
        QTRY_COMPARE_WITH_TIMEOUT(woken.count(), 1, 5000);
        QVERIFY(clock.bootMs() >= due);
        // The first wait ends as soon as one signal has come; this further half second would
        // reveal a repeated one.
        QTest::qWait(500);
        QCOMPARE(woken.count(), 1); // once
    }

    void aMomentPastWakesAtOnce()
    {
        SystemClock clock;
        WakeSource wake;
        QSignalSpy woken(&wake, &WakeSource::woken);
        wake.arm(clock.bootMs() - 10000);
        QTRY_COMPARE_WITH_TIMEOUT(woken.count(), 1, 2000);
    }

    void disarmedOrNothingDueStaysAsleep()
    {
        SystemClock clock;
        WakeSource wake;
        QSignalSpy woken(&wake, &WakeSource::woken);
        wake.arm(clock.bootMs() + 200);
        wake.disarm();
        // -1 must not be taken for a moment long past, which would wake at once.
        wake.arm(-1);
        QTest::qWait(800);
        QCOMPARE(woken.count(), 0);
    }

    // Setting the wall clock (here to the time it already shows) wakes a sleeping program.
    void wallClockSetWakes()
    {
        WakeSource wake;
        QSignalSpy woken(&wake, &WakeSource::woken);
        wake.arm(-1);
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Setting the clock needs a privilege that ordinary processes lack, so a refusal skips the
        // test.
        if (clock_settime(CLOCK_REALTIME, &now) != 0)
            QSKIP("this process may not set the clock");
        QTRY_VERIFY_WITH_TIMEOUT(woken.count() >= 1, 2000);
    }
};

QTEST_GUILESS_MAIN(WakeSourceTest)
#include "tst_wakesource.moc"
