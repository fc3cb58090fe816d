// Two days of ticks through the fake clock, both clocks re-armed again and
// again, with late and merged ticks and a night's sleep now and then: every
// arming completes once, on time, and nothing drifts or grows.
#include "Invariants.h"

#include <QtTest>

#include <random>

namespace {
#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer holds freed memory in quarantine; there LeakSanitizer judges leaks instead.
constexpr bool kMemoryMeasurable = false;
#else
constexpr bool kMemoryMeasurable = true;
#endif

qint64 residentKb()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4 : -1;
}
} // namespace

class LongRunTest : public QObject
{
    Q_OBJECT

private slots:
    void twoDays()
    {
        FormFixture f;
        TForm1& w = *f.form;
        std::mt19937 rng(48);
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        w.CheckBox1->setChecked(true);
        w.CheckBox6->setChecked(true);
        w.Edit1->setText("timer");
        w.Edit2->setText("alarm");

        int timerArmings = 0, alarmArmings = 0, timerRings = 0, alarmRings = 0;
        qint64 timerDueMs = 0;
        QDateTime alarmDue, previousTick = f.clock.now();
        qint64 previousTickMs = f.clock.bootMs();
        QString late;
        f.dialogs.onMessage = [&](const QString& text) {
            if (text == "timer") {
                ++timerRings;
                // Rings in the first tick that reaches the end (up to a second early, as the
                // first tick after Start takes a whole second), or on waking past it.
                if (f.clock.bootMs() < timerDueMs - 1000 || previousTickMs >= timerDueMs)
                    late = QStringLiteral("timer rang %1 ms off").arg(f.clock.bootMs() - timerDueMs);
            } else {
                ++alarmRings;
                // Rings in the first tick at or after its second, never before.
                if (!(previousTick < alarmDue && alarmDue <= f.clock.now()))
                    late = QStringLiteral("alarm due %1 rang at %2")
                               .arg(alarmDue.toString(Qt::ISODate), f.clock.now().toString(Qt::ISODate));
            }
        };

        qint64 rssAfterWarmUp = -1;
        const int ticks = 48 * 3600;
        for (int i = 0; i < ticks; ++i) {
            if (!w.timerStarted->Visible()) {
                const int seconds = pick(1, 3 * 3600);
                f.arm(1, seconds / 3600, seconds / 60 % 60, seconds % 60);
                ++timerArmings;
                timerDueMs = f.clock.bootMs() + seconds * 1000LL;
            }
            if (!w.alarmStarted->Visible()) {
                alarmDue = f.clock.now().addSecs(pick(2, 5 * 3600));
                alarmDue.setTime(QTime(alarmDue.time().hour(), alarmDue.time().minute(),
                                       alarmDue.time().second()));
                f.arm(0, alarmDue.time().hour(), alarmDue.time().minute(), alarmDue.time().second());
                ++alarmArmings;
            }
            // Just after each wall-clock second, as the real tick source delivers them; now and
            // then late and merged with the next, and twice a day after a sleep.
            previousTick = f.clock.now();
            previousTickMs = f.clock.bootMs();
            qint64 gap = 1000 - f.clock.now().time().msec() + pick(1, 20);
            if (i % 997 == 0)
                gap += pick(1000, 2500);
            if (i % 43201 == 43200)
                gap += 1000LL * pick(1800, 5 * 3600);
            f.tick(gap);
            const QString broken = checkInvariants(w);
            QVERIFY2(broken.isEmpty(), qPrintable(QString::number(i) + ": " + broken));
            QVERIFY2(late.isEmpty(), qPrintable(late));
            if (w.timerStarted->Visible()) {
                const qint64 realLeft = timerDueMs - f.clock.bootMs();
                const qint64 shown = secondsOf(w.Label15->text()) * 1000LL;
                QVERIFY2(qAbs(shown - realLeft) <= 1000,
                         qPrintable(QStringLiteral("tick %1: shows %2, %3 ms really left")
                                        .arg(i).arg(w.Label15->text()).arg(realLeft)));
            }
            if (i == 3600)
                rssAfterWarmUp = residentKb();
        }
        QCOMPARE(timerRings, timerArmings - (w.timerStarted->Visible() ? 1 : 0));
        QCOMPARE(alarmRings, alarmArmings - (w.alarmStarted->Visible() ? 1 : 0));
        QVERIFY(timerRings > 20 && alarmRings > 10);
        const qint64 growth = residentKb() - rssAfterWarmUp;
        qInfo("%d timer and %d alarm completions; resident memory grew %lld KiB after the first hour",
              timerRings, alarmRings, growth);
        if (kMemoryMeasurable && rssAfterWarmUp >= 0)
            QVERIFY2(growth < 2048, qPrintable(QString::number(growth)));
    }
};

QTEST_MAIN(LongRunTest)
#include "tst_window_longrun.moc"
