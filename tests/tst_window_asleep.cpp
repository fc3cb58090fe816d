// The clocks while the window is away from the screen (in the tray, minimised): the tick idle
// until something is due or the wall clock changes, through the window on the tests' fakes, the
// clock watch's firings and the fake clock moved by hand.
#include "Fakes.h"

#include "clock/TickSource.h"

#include <QTimeZone>
#include <QtTest>

#include <functional>

namespace {
// Ticks as the tick source does on screen: just after each second boundary.
void tickOnTheSecond(FormFixture& f) { f.tick(1000 - f.clock.now().time().msec() + 2); }

// Ticks as the tick source does asleep: only at the moment it was asked to wake.
bool tickWhenDue(FormFixture& f)
{
    const qint64 due = f.form->tickSource()->dueBootMs();
    if (due < 0)
        return false;
    f.tick(due - f.clock.bootMs());
    return true;
}

void arm(FormFixture& f, const QString& what)
{
    if (what.contains("alarm") || what == "both") {
        const QTime at = f.clock.now().time().addSecs(what.contains("both") ? 20 : 30);
        f.form->CheckBox6->setChecked(true);
        f.arm(0, at.hour(), at.minute(), at.second());
    }
    if (what.contains("timer") || what == "both") {
        const int seconds = what.contains("hour") ? 3600 : 5;
        f.form->CheckBox1->setChecked(true);
        f.arm(1, seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
}

void hide(FormFixture& f, const QString& how)
{
    f.form->show();
    if (how == "minimised")
        f.form->N4->trigger(); // the tray option off
    f.form->MenuItem3->trigger(); // «Свернуть»
    QCoreApplication::processEvents();
}

// A window ticking on screen and its twin hidden and asleep, started alike at `start`: the
// messages each shows, as "text@when".
struct Twins {
    FormFixture onScreen, asleep;
    QStringList seenOnScreen, seenAsleep;

    Twins(const QDateTime& start, const std::function<void(FormFixture&)>& armClocks,
          const QString& hidden)
    {
        for (auto [f, seen] : {std::pair{&onScreen, &seenOnScreen}, std::pair{&asleep, &seenAsleep}}) {
            f->clock.set(start);
            f->tick(0); // the window shows the new time before anything is armed
            f->dialogs.onMessage = [f, seen](const QString& text) {
                *seen << text + "@" + f->clock.now().toString(Qt::ISODate);
            };
            armClocks(*f);
        }
        hide(asleep, hidden);
    }
    // Each twin ticks until `expected` messages came or its limit is reached; returns the
    // hidden twin's wake-ups.
    int run(int expected, int onScreenLimit, int wakeLimit)
    {
        for (int i = 0; i < onScreenLimit && seenOnScreen.size() < expected; ++i)
            tickOnTheSecond(onScreen);
        int wakes = 0;
        while (seenAsleep.size() < expected && wakes <= wakeLimit && tickWhenDue(asleep))
            ++wakes;
        return wakes;
    }
};
} // namespace

// Hidden in the tray or minimised, the tick sleeps until something is due: each clock still
// completes on the second it does on screen, and nothing in between wakes the program.
class AsleepTest : public QObject
{
    Q_OBJECT

private slots:
    void completesOnTheSameSecond_data()
    {
        QTest::addColumn<QString>("clocks");
        QTest::addColumn<int>("msIntoSecond"); // of the wall clock when armed
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<int>("maxWakes");
        QTest::newRow("timer, armed on the second, tray") << "timer" << 0 << "tray" << 1;
        QTest::newRow("timer, armed late in the second, tray") << "timer" << 999 << "tray" << 1;
        QTest::newRow("timer, minimised") << "timer" << 300 << "minimised" << 1;
        QTest::newRow("an hour's timer") << "hour timer" << 500 << "tray" << 1;
        QTest::newRow("alarm, tray") << "alarm" << 700 << "tray" << 1;
        QTest::newRow("alarm, minimised") << "alarm" << 1 << "minimised" << 1;
        QTest::newRow("both clocks") << "both" << 450 << "tray" << 2;
    }
    void completesOnTheSameSecond()
    {
        QFETCH(QString, clocks);
        QFETCH(int, msIntoSecond);
        QFETCH(QString, hidden);
        QFETCH(int, maxWakes);
        Twins twins(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0, msIntoSecond)),
                    [&](FormFixture& f) {
                        f.form->Edit1->setText("timer");
                        f.form->Edit2->setText("alarm");
                        arm(f, clocks);
                    },
                    hidden);
        QVERIFY(twins.asleep.form->tickSource()->idle());
        const int expected = clocks == "both" ? 2 : 1;
        const int wakes = twins.run(expected, 4000, maxWakes);
        QCOMPARE(twins.seenOnScreen.size(), expected);
        QCOMPARE(twins.seenAsleep, twins.seenOnScreen);
        QVERIFY2(wakes <= maxWakes, qPrintable(QString::number(wakes)));
        QVERIFY(twins.asleep.form->isHidden() == (hidden == "tray"));
    }

    // A virtual machine's time sync may set the wall clock to itself ten times a second, and
    // each set fires the clock watch, a tick: ticks that bring no new second take nothing off a
    // clock.
    void wokenOftenForNothing_data()
    {
        QTest::addColumn<QString>("clocks");
        QTest::newRow("timer") << "timer";
        QTest::newRow("alarm") << "alarm";
        QTest::newRow("both clocks") << "both";
    }
    void wokenOftenForNothing()
    {
        QFETCH(QString, clocks);
        Twins twins(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 0, 250)),
                    [&](FormFixture& f) {
                        f.form->Edit1->setText("timer");
                        f.form->Edit2->setText("alarm");
                        arm(f, clocks);
                    },
                    "tray");
        const int expected = clocks == "both" ? 2 : 1;
        for (int i = 0; i < 4000 && twins.seenOnScreen.size() < expected; ++i)
            tickOnTheSecond(twins.onScreen);
        for (int i = 0; i < 400 && twins.seenAsleep.size() < expected; ++i)
            twins.asleep.tick(100);
        QCOMPARE(twins.seenOnScreen.size(), expected);
        QCOMPARE(twins.seenAsleep, twins.seenOnScreen);
    }

    // Woken for a change of the wall clock, the alarm follows the rules the tick follows: moved
    // past its time it rings, moved back it waits longer. The timer takes no notice.
    void wallClockChangesWhileAsleep_data()
    {
        QTest::addColumn<QString>("clocks");
        QTest::addColumn<int>("movedBy"); // seconds
        QTest::addColumn<bool>("rings");
        QTest::newRow("alarm, clock set past it") << "alarm" << 3600 << true;
        QTest::newRow("alarm, clock set back") << "alarm" << -3600 << false;
        QTest::newRow("timer, clock set on") << "hour timer" << 7200 << false;
    }
    void wallClockChangesWhileAsleep()
    {
        QFETCH(QString, clocks);
        QFETCH(int, movedBy);
        QFETCH(bool, rings);
        FormFixture f;
        arm(f, clocks);
        hide(f, "tray");
        const qint64 dueBefore = f.form->tickSource()->dueBootMs();
        f.clock.advanceMs(2000);
        f.clock.moveWallBy(movedBy);
        f.tick(0); // the wake the change brings
        QCOMPARE(f.dialogs.messages.size(), rings ? 1 : 0);
        if (rings)
            return;
        const qint64 dueAfter = f.form->tickSource()->dueBootMs();
        if (clocks == "alarm")
            QCOMPARE(dueAfter, dueBefore - movedBy * 1000LL);
        else
            QCOMPARE(dueAfter, dueBefore);
    }

    // Summer time begins while the program sleeps, before the alarm: the local clock jumps an
    // hour without the wall clock being set. The alarm still rings on its second.
    void summerTimeWhileAsleep_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QTime>("alarm");
        QTest::newRow("summer time begins") << QDateTime(QDate(2026, 3, 29), QTime(1, 59, 50)) << QTime(3, 0, 30);
        QTest::newRow("summer time ends") << QDateTime(QDate(2026, 10, 25), QTime(2, 59, 50)) << QTime(2, 30, 0);
    }
    void summerTimeWhileAsleep()
    {
        QFETCH(QDateTime, start);
        QFETCH(QTime, alarm);
        if (QTimeZone::systemTimeZone().id() != "Europe/Berlin")
            QSKIP("the Berlin time zone is not installed");
        Twins twins(start,
                    [&](FormFixture& f) {
                        f.form->CheckBox6->setChecked(true);
                        f.arm(0, alarm.hour(), alarm.minute(), alarm.second());
                    },
                    "tray");
        twins.run(1, 2 * 86400, 4);
        QCOMPARE(twins.seenOnScreen.size(), 1);
        QCOMPARE(twins.seenAsleep, twins.seenOnScreen);
    }

    // The timer's box stays open while the alarm comes due: the program wakes for the alarm
    // all the same, and its box comes on its second, over the first.
    void otherClockDueWhileABoxIsOpen()
    {
        FormFixture f;
        f.form->Edit1->setText("timer");
        f.form->Edit2->setText("alarm");
        arm(f, "both"); // the timer in 5 s, the alarm in 20 s
        hide(f, "tray");
        QStringList seen;
        f.dialogs.onMessage = [&](const QString& text) {
            seen << text + "@" + f.clock.now().toString("hh:mm:ss");
            if (text == "timer") // the box is open: time passes until the next wake-up
                tickWhenDue(f);
        };
        tickWhenDue(f);
        QCOMPARE(seen, QStringList({"timer@12:00:05", "alarm@12:00:20"}));
    }

    // A clock that came due while the computer slept completes as it wakes.
    void dueDuringTheComputersSleep()
    {
        FormFixture f;
        arm(f, "hour timer");
        hide(f, "tray");
        f.clock.sleepMs(2 * 3600 * 1000);
        f.tick(0); // the boot-clock wake, on resume
        QCOMPARE(f.dialogs.messages.size(), 1);
    }

    // Shown again, the top line and both clocks' time left are current before the window is
    // drawn, and the tick goes on each second.
    void labelsCurrentWhenShown()
    {
        FormFixture f;
        arm(f, "alarm hour timer");
        hide(f, "tray");
        f.clock.advanceMs(7000); // nothing due: no tick comes
        f.form->MenuItem2->trigger(); // «Показать»
        QCoreApplication::processEvents();
        QVERIFY(!f.form->tickSource()->idle());
        QCOMPARE(f.form->Label1->text(),
                 "Текщее время:   " + f.clock.now().time().toString("hh:mm:ss"));
        QCOMPARE(f.form->Label15->text(), QString("00:59:53"));
        QCOMPARE(f.form->Label17->text(), QString("00:00:23"));
        QVERIFY(f.dialogs.messages.isEmpty());
    }
};

// In a time zone with summer time, so that its changes can be met.
int main(int argc, char** argv)
{
    qputenv("TZ", "Europe/Berlin");
    QApplication app(argc, argv);
    AsleepTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_asleep.moc"
