/*
 * Drives the whole form on a fake clock and checks what a user would see: the lamps, the labels,
 * the buttons and the numbers behind the countdown. A test sets the clock and the fields, presses
 * Start or Stop on the selected tab, then ticks by hand and compares. Tab 0 with field set 0 is
 * the alarm, tab 1 with field set 1 the timer, and the tab has to be selected before Start or
 * Stop, which act on the selected clock. Functions ending in _data fill the rows for the test of
 * the same name, which Qt Test runs once per row.
 */
#include "Fakes.h"

#include <QtTest>

using Ticks = QList<qint64>;

// Each test builds its own FormFixture, so no armed clock, message or tab selection carries over
// from one test or row to the next.
class ClockTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- Start, Stop and the tab switch ----

    void startAlarm()
    {
        FormFixture f;
        f.clock.setTime(23, 0, 0);
        // A tick of zero length lets the form take in the time just set before the alarm is armed.
        // Without it the time left would be counted from the fixture's earlier time.
        f.tick(0);
        f.setFields(0, 1, 30, 0);
        f.start();
        TForm1& w = *f.form;
        QVERIFY(w.alarmStarted->Visible());
        QCOMPARE(w.Label13->text(), QString("01:30:00"));
        QCOMPARE(w.Label17->text(), QString("--:--:--")); // first value comes with the next tick
        // From 23:00:00 the target 01:30:00 is tomorrow's: one hour to midnight and an hour and a
        // half after it make 2:30:00. The numbers are ready at Start, although the label waits for
        // a tick.
        QCOMPARE(w.state().LeftHour, 2);
        QCOMPARE(w.state().LeftMin, 30);
        QCOMPARE(w.state().LeftSec, 0);
        QVERIFY(w.Button5->isEnabled());
        QVERIFY(!w.Button1->isEnabled());
        QVERIFY(w.N6->isEnabled());
        QVERIFY(!w.N5->isEnabled());
    }

    // Covers both ends of what Start accepts for the timer: the largest field values, and totals
    // of zero or less, which arm nothing and leave the target label at its dashes.
    void startTimer_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<bool>("armed");
        QTest::addColumn<QString>("target");
        QTest::newRow("five seconds") << 0 << 0 << 5 << true << "00:00:05";
        QTest::newRow("longest") << 24 << 59 << 59 << true << "24:59:59";
        QTest::newRow("zero refused") << 0 << 0 << 0 << false << "--:--:--";
        QTest::newRow("negative total refused") << 0 << 0 << -5 << false << "--:--:--";
    }
    void startTimer()
    {
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(bool, armed);
        QFETCH(QString, target);
        FormFixture f;
        // The tab comes first because Start arms the clock of the selected tab.
        f.selectTab(1);
        f.setFields(1, h, m, s);
        f.start();
        TForm1& w = *f.form;
        QCOMPARE(w.timerStarted->Visible(), armed);
        QCOMPARE(w.Label11->text(), target);
        QCOMPARE(w.Label15->text(), QString("--:--:--"));
        QCOMPARE(w.Button5->isEnabled(), armed);
        QCOMPARE(w.Button1->isEnabled(), !armed);
        QVERIFY(w.N5->isEnabled()); // enabled even when refused
        // The entered seconds reach the state whether or not the clock is armed, so the row with
        // -5 expects -5 here even though the start was refused.
        QCOMPARE(w.state().TimerSec, s);
    }

    // Fields are read seconds first, hours last; a field that is not a number reads as 0.
    void startReadsFieldsAsValues()
    {
        FormFixture f;
        f.selectTab(1);
        // An empty field, a word and a number. The first two count as 0 and get "0" written back
        // into them, so the target is the 7 seconds of the third field alone.
        f.form->CSpinEdit1->setText("");
        f.form->CSpinEdit2->setText("x");
        f.form->CSpinEdit3->setText("7");
        f.start();
        QCOMPARE(f.form->Label11->text(), QString("00:00:07"));
        QCOMPARE(f.form->CSpinEdit1->Text(), QString("0"));
        QCOMPARE(f.form->CSpinEdit2->Text(), QString("0"));
    }

    // Runs both clocks, then stops with the timer tab selected: only the timer may end, and its
    // labels go back to dashes while the numbers behind them stay.
    void stopLeavesNumbersAndOtherClock()
    {
        FormFixture f;
        f.setFields(0, 13, 0, 0);
        f.start();
        f.selectTab(1);
        f.setFields(1, 0, 2, 0);
        f.start();
        f.tick();
        f.stop();
        TForm1& w = *f.form;
        QVERIFY(!w.timerStarted->Visible());
        QCOMPARE(w.Label11->text(), QString("--:--:--"));
        QCOMPARE(w.Label15->text(), QString("--:--:--"));
        // Two minutes less one tick of a second: 120 - 1 = 119 s, which is 1 min 59 s.
        QCOMPARE(w.state().TimerMin, 1); // numbers keep their last values
        QCOMPARE(w.state().TimerSec, 59);
        QVERIFY(w.alarmStarted->Visible());
        QVERIFY(!w.Button5->isEnabled());
        QVERIFY(w.Button1->isEnabled());
        QVERIFY(w.N5->isEnabled() && w.N6->isEnabled()); // Stop leaves the tray entries alone
    }

    // Stop with nothing armed must change nothing visible: the lamp stays off, the target stays at
    // dashes, and Start remains the enabled button.
    void stopWithIdleClock()
    {
        FormFixture f;
        f.stop();
        QVERIFY(!f.form->alarmStarted->Visible());
        QCOMPARE(f.form->Label13->text(), QString("--:--:--"));
        QVERIFY(!f.form->Button5->isEnabled());
        QVERIFY(f.form->Button1->isEnabled());
    }

    // The Stop button follows the clock of the selected tab, not whether some clock runs. With the
    // alarm running, the timer tab therefore offers Start.
    void tabSwitchFollowsLamp_data()
    {
        QTest::addColumn<bool>("alarmRuns");
        QTest::addColumn<bool>("timerRuns");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("stopEnabled");
        QTest::newRow("alarm runs, alarm tab") << true << false << 0 << true;
        QTest::newRow("alarm runs, timer tab") << true << false << 1 << false;
        QTest::newRow("timer runs, timer tab") << false << true << 1 << true;
        QTest::newRow("timer runs, alarm tab") << false << true << 0 << false;
        QTest::newRow("both run, timer tab") << true << true << 1 << true;
        QTest::newRow("none, timer tab") << false << false << 1 << false;
    }
    void tabSwitchFollowsLamp()
    {
        QFETCH(bool, alarmRuns);
        QFETCH(bool, timerRuns);
        QFETCH(int, tab);
        QFETCH(bool, stopEnabled);
        FormFixture f;
        if (alarmRuns) {
            f.selectTab(0);
            // The alarm can start with the fields as they are, because a time equal to or earlier
            // than now counts as tomorrow's. The timer below needs a duration, as zero is refused.
            f.start();
        }
        if (timerRuns) {
            f.selectTab(1);
            f.setFields(1, 0, 0, 30);
            f.start();
        }
        // Goes to the other tab first, so that the next call is a real switch even when the arming
        // steps already left the wanted tab selected.
        f.selectTab(1 - tab);
        f.selectTab(tab);
        // isHidden() reports the box's own state. isVisible() would also be false whenever the
        // parent window is not on screen.
        QCOMPARE(f.form->GroupBox1->isHidden(), tab == 0);
        QCOMPARE(f.form->GroupBox2->isHidden(), tab != 0);
        QCOMPARE(f.form->Button5->isEnabled(), stopEnabled);
        QCOMPARE(f.form->Button1->isEnabled(), !stopEnabled);
    }

    // ---- The timer's countdown ----

    // Each row: the duration, the gaps before each tick, and the time left shown after each.
    void timerCountdown_data()
    {
        QTest::addColumn<QTime>("duration");
        QTest::addColumn<Ticks>("gaps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("completesAt"); // index of the completing tick, -1 for none
        QTest::newRow("on time, five seconds")
            << QTime(0, 0, 5) << Ticks{1000, 1000, 1000, 1000, 1000}
            << QStringList{"00:00:04", "00:00:03", "00:00:02", "00:00:01", "00:00:00"} << 4;
        // The first tick takes a full second however soon it comes: after 300 ms the two seconds
        // already show one. Later ticks are measured from there.
        QTest::newRow("first tick comes early") << QTime(0, 0, 2) << Ticks{300, 1000}
                                                << QStringList{"00:00:01", "00:00:00"} << 1;
        QTest::newRow("one second completes at once")
            << QTime(0, 0, 1) << Ticks{10} << QStringList{"00:00:00"} << 0;
        // 3600 - 1 = 3599 s, so both the minutes and the seconds have to roll over to 59.
        QTest::newRow("borrow an hour") << QTime(1, 0, 0) << Ticks{1000} << QStringList{"00:59:59"} << -1;
        QTest::newRow("borrow a minute") << QTime(0, 1, 0) << Ticks{1000} << QStringList{"00:00:59"} << -1;
        // The 1600 ms gap holds one whole second, so one is taken. Its spare 600 ms and the next
        // 400 ms make up the following second, and the count is on time again.
        QTest::newRow("late tick takes nothing extra")
            << QTime(0, 0, 10) << Ticks{1000, 1600, 400, 1000}
            << QStringList{"00:00:09", "00:00:08", "00:00:07", "00:00:06"} << -1;
        // A gap of 2005 ms holds two whole seconds, so a single tick takes the display from 9 to
        // 7.
        QTest::newRow("merged ticks take both seconds")
            << QTime(0, 0, 10) << Ticks{1000, 2005, 1000}
            << QStringList{"00:00:09", "00:00:07", "00:00:06"} << -1;
        // Fractions add up across ticks. After the first tick the time passed is 2980, 3980, 6960
        // and 7960 ms, so 2, 3, 6 and 7 whole seconds are gone besides the first one, leaving 17,
        // 16, 13 and 12. Rounding each gap down by itself would take only 2 at the fourth tick and
        // show 14.
        QTest::newRow("late ticks lose no fractions")
            << QTime(0, 0, 20) << Ticks{1000, 2980, 1000, 2980, 1000}
            << QStringList{"00:00:19", "00:00:17", "00:00:16", "00:00:13", "00:00:12"} << -1;
        // 7200 - 1 - 3600 = 3599 s: the hour asleep is taken off in the one tick after it.
        QTest::newRow("sleep of an hour") << QTime(2, 0, 0) << Ticks{1000, 3600000}
                                          << QStringList{"01:59:59", "00:59:59"} << -1;
        // Only 299 s are left when 3600 s pass. The count stops at zero instead of going negative,
        // and the timer completes on that tick.
        QTest::newRow("sleep past the end completes at once")
            << QTime(0, 5, 0) << Ticks{1000, 3600000} << QStringList{"00:04:59", "00:00:00"} << 1;
    }
    // Checks after every tick that no message has come before the completing one, and that exactly
    // one is there when it has, so an early or a double completion fails at its own tick.
    void timerCountdown()
    {
        QFETCH(QTime, duration);
        QFETCH(Ticks, gaps);
        QFETCH(QStringList, shown);
        QFETCH(int, completesAt);
        FormFixture f;
        f.form->CheckBox1->setChecked(true);
        f.selectTab(1);
        f.setFields(1, duration.hour(), duration.minute(), duration.second());
        f.start();
        QCOMPARE(f.form->Label11->text(), duration.toString("hh:mm:ss"));
        for (int i = 0; i < gaps.size(); ++i) {
            QStringList seen;
            f.dialogs.onMessage = [&](const QString&) { seen << f.form->Label15->text(); };
            f.tick(gaps[i]);
            if (i == completesAt) {
                QCOMPARE(f.dialogs.messages.size(), 1);
                QVERIFY(!f.form->timerStarted->Visible());
                QCOMPARE(f.form->Label15->text(), QString("--:--:--"));
                // A completion leaves minutes and seconds at zero, whereas Stop keeps the last
                // values.
                QCOMPARE(f.form->state().TimerSec + f.form->state().TimerMin, 0);
            } else {
                QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(QString::number(i)));
                QCOMPARE(f.form->Label15->text(), shown[i]);
            }
        }
        if (completesAt < 0)
            QVERIFY(f.form->timerStarted->Visible());
    }

    // The wall clock plays no part in the timer.
    void timerIgnoresWallClockChanges()
    {
        // Ten seconds less three ticks is seven. Moving the wall clock an hour back and then two
        // hours on must not show, as a timer reading it would gain an hour first and then end at
        // once.
        FormFixture f;
        f.selectTab(1);
        f.setFields(1, 0, 0, 10);
        f.start();
        f.tick();
        f.clock.moveWallBy(-3600);
        f.tick();
        f.clock.moveWallBy(7200);
        f.tick();
        QCOMPARE(f.form->Label15->text(), QString("00:00:07"));
    }

    // ---- The alarm ----

    // Each row: the current time at arming, the target, the steps before each tick (a tick's
    // gap in ms, "sleep N" ms with the wall clock moving too, or "wall N" seconds moved by hand),
    // and the time left shown after each tick.
    void alarmCountdown_data()
    {
        QTest::addColumn<QTime>("armedAt");
        QTest::addColumn<QTime>("target");
        // QTime holds hours 0 to 23 only, so a target of hour 24 cannot be given in the column
        // above.
        QTest::addColumn<int>("targetHour"); // overrides the target's hour when not -1
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("completesAt");

        QTest::newRow("one second ahead") << QTime(12, 0, 0) << QTime(12, 0, 1) << -1
                                          << QStringList{"1000"} << QStringList{"00:00:00"} << 0;
        QTest::newRow("on time countdown")
            << QTime(12, 0, 0) << QTime(12, 0, 3) << -1 << QStringList{"1000", "1000", "1000"}
            << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 2;
        // 23:00:00 to 01:30:00 is 2:30:00, less the one tick.
        QTest::newRow("earlier time is tomorrow") << QTime(23, 0, 0) << QTime(1, 30, 0) << -1
                                                  << QStringList{"1000"} << QStringList{"02:29:59"} << -1;
        // Two seconds to midnight and one after it: three ticks in all.
        QTest::newRow("midnight wrap")
            << QTime(23, 59, 58) << QTime(0, 0, 1) << -1 << QStringList{"1000", "1000", "1000"}
            << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 2;
        // The current second does not count as the next occurrence, so the alarm has 24 hours to
        // go, less one tick, and does not ring at once.
        QTest::newRow("armed at the current second is a day away")
            << QTime(12, 0, 0) << QTime(12, 0, 0) << -1 << QStringList{"1000"}
            << QStringList{"23:59:59"} << -1;
        QTest::newRow("hour 24 is midnight")
            << QTime(23, 59, 58) << QTime(0, 0, 0) << 24 << QStringList{"1000", "1000"}
            << QStringList{"00:00:01", "00:00:00"} << 1;
        // The last tick comes at 12:00:04 and no tick ever sees 12:00:03. Passing the target has
        // to be enough, and the time left must be zero, not nearly a day until the next 12:00:03.
        QTest::newRow("late tick jumps over the second")
            << QTime(12, 0, 0) << QTime(12, 0, 3) << -1 << QStringList{"1000", "1000", "2000"}
            << QStringList{"00:00:02", "00:00:01", "00:00:00"} << 2;
        QTest::newRow("sleep past the alarm rings on waking")
            << QTime(12, 0, 0) << QTime(12, 30, 0) << -1 << QStringList{"1000", "sleep 3600000"}
            << QStringList{"00:29:59", "00:00:00"} << 1;
        // At 12:00:01 four seconds are left. An hour back it is 11:00:01, so the wait grows to
        // 1:00:04 and counts down from there.
        QTest::newRow("clock moved back completes nothing")
            << QTime(12, 0, 0) << QTime(12, 0, 5) << -1 << QStringList{"1000", "wall -3600", "1000"}
            << QStringList{"00:00:04", "01:00:04", "01:00:03"} << -1;
        // Armed at noon, 11:30 means tomorrow. Once the clock reads 11:00:01, today's 11:30 lies
        // ahead again and replaces tomorrow's, leaving 29 min 59 s.
        QTest::newRow("clock moved back across the target waits for it again")
            << QTime(12, 0, 0) << QTime(11, 30, 0) << -1 << QStringList{"1000", "wall -3600"}
            << QStringList{"23:29:59", "00:29:59"} << -1;
        // The clock jumps from 12:00:01 to 14:00:01, past 13:00:00, and the alarm completes on the
        // very next tick.
        QTest::newRow("clock moved forward past the target rings")
            << QTime(12, 0, 0) << QTime(13, 0, 0) << -1 << QStringList{"1000", "wall 7200"}
            << QStringList{"00:59:59", "00:00:00"} << 1;
        QTest::newRow("clock moved forward short of the target")
            << QTime(12, 0, 0) << QTime(13, 0, 0) << -1 << QStringList{"1000", "wall 1800"}
            << QStringList{"00:59:59", "00:29:59"} << -1;
    }
    // Plays the steps one by one, with one tick for each, so a step's index is also the index into
    // the times shown.
    void alarmCountdown()
    {
        QFETCH(QTime, armedAt);
        QFETCH(QTime, target);
        QFETCH(int, targetHour);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        QFETCH(int, completesAt);
        FormFixture f;
        f.form->CheckBox6->setChecked(true);
        f.clock.setTime(armedAt.hour(), armedAt.minute(), armedAt.second());
        // The form has to read the arming time before Start, since the next occurrence is counted
        // from it.
        f.tick(0);
        const int hour = targetHour >= 0 ? targetHour : target.hour();
        f.setFields(0, hour, target.minute(), target.second());
        f.start();
        QCOMPARE(f.form->Label13->text(), ClockEngine::FormatHMS(hour, target.minute(), target.second()));
        for (int i = 0; i < steps.size(); ++i) {
            // A step of two words splits into the action and its amount, a plain number stays
            // whole as the tick's gap. After "wall" and "sleep" the tick has length zero, as the
            // clock has already been moved and must not gain more time.
            const QStringList step = steps[i].split(' ');
            if (step[0] == "wall") {
                f.clock.moveWallBy(step[1].toLongLong());
                f.tick(0);
            } else if (step[0] == "sleep") {
                f.clock.sleepMs(step[1].toLongLong());
                f.tick(0);
            } else {
                f.tick(step[0].toLongLong());
            }
            if (i == completesAt) {
                QCOMPARE(f.dialogs.messages.size(), 1);
                // Hours, minutes and seconds are joined into one number so that a single
                // comparison covers all three.
                QCOMPARE(f.form->state().LeftHour * 3600 + f.form->state().LeftMin * 60 +
                             f.form->state().LeftSec,
                         0);
                QCOMPARE(f.form->Label17->text(), QString("--:--:--"));
                QCOMPARE(f.form->Label13->text(), QString("--:--:--"));
                QVERIFY(!f.form->alarmStarted->Visible());
            } else {
                QVERIFY2(f.dialogs.messages.isEmpty(), qPrintable(QString::number(i)));
                QCOMPARE(f.form->Label17->text(), shown[i]);
            }
        }
        if (completesAt < 0)
            QVERIFY(f.form->alarmStarted->Visible());
    }

    // Over a whole day of on-time ticks an alarm rings exactly once, at its second.
    void alarmRingsOncePerArming()
    {
        FormFixture f;
        f.form->CheckBox6->setChecked(true);
        f.clock.setTime(10, 0, 0);
        f.tick(0);
        f.setFields(0, 10, 0, 0);
        f.start(); // a day away
        int ringsAt = -1;
        // Notes the form's own current time while the message is being shown, which tells the
        // second the alarm rang and not just that it did. The -1 above would remain if it never
        // rang.
        f.dialogs.onMessage = [&](const QString&) { ringsAt = f.form->state().CurHour * 3600 +
                                                              f.form->state().CurMin * 60 +
                                                              f.form->state().CurSec; };
        // The alarm is due on tick 86400, a full day on. The five ticks after it would bring a
        // second message if the completion left the alarm armed.
        for (int i = 0; i < 86400 + 5; ++i)
            f.tick();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(ringsAt, 10 * 3600);
    }

    // ---- Both clocks in one tick ----

    void bothCompleteInOneTick_data()
    {
        // Run from both tabs because the order of the messages must not depend on which one is
        // selected.
        QTest::addColumn<int>("tab");
        QTest::newRow("alarm tab selected") << 0;
        QTest::newRow("timer tab selected") << 1;
    }
    void bothCompleteInOneTick()
    {
        QFETCH(int, tab);
        FormFixture f;
        f.form->Edit2->setText("alarm");
        f.form->Edit1->setText("timer");
        f.clock.setTime(12, 0, 0);
        f.tick(0);
        // Armed at 12:00:00 for 12:00:02, with a timer of two seconds beside it, so the second
        // tick completes both.
        f.setFields(0, 12, 0, 2);
        f.start();
        f.selectTab(1);
        f.setFields(1, 0, 0, 2);
        f.start();
        f.selectTab(tab);
        f.tick();
        f.tick();
        // The alarm's completion is carried out before the timer's, and neither swallows the
        // other.
        QCOMPARE(f.dialogs.messages, QStringList({"alarm", "timer"}));
        QVERIFY(!f.form->alarmStarted->Visible());
        QVERIFY(!f.form->timerStarted->Visible());
        QVERIFY(!f.form->Button5->isEnabled());
        QVERIFY(f.form->Button1->isEnabled());
    }

    // A completion disarms its own clock only; the buttons follow the selected tab.
    void completionLeavesOtherClockRunning_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("stopEnabled");
        QTest::newRow("alarm tab: alarm still runs") << 0 << true;
        QTest::newRow("timer tab: timer just ended") << 1 << false;
    }
    void completionLeavesOtherClockRunning()
    {
        QFETCH(int, tab);
        QFETCH(bool, stopEnabled);
        FormFixture f;
        // The timer of one second ends on the single tick below, while the alarm has to be still
        // far from due. That holds as long as the fixture does not start just before 18:00:00.
        f.setFields(0, 18, 0, 0);
        f.start();
        f.selectTab(1);
        f.setFields(1, 0, 0, 1);
        f.start();
        f.selectTab(tab);
        f.tick();
        QVERIFY(!f.form->timerStarted->Visible());
        QVERIFY(f.form->alarmStarted->Visible());
        QCOMPARE(f.form->Label13->text(), QString("18:00:00"));
        QCOMPARE(f.form->Button5->isEnabled(), stopEnabled);
        QCOMPARE(f.form->Button1->isEnabled(), !stopEnabled);
    }

    // While no clock runs, a tick only refreshes the top line.
    void idleTick()
    {
        // Nothing was armed, so the tick must neither fill the labels, nor ask anything of the
        // system, nor show a message.
        FormFixture f;
        f.tick();
        QCOMPARE(f.form->Label13->text(), QString("--:--:--"));
        QCOMPARE(f.form->Label15->text(), QString("--:--:--"));
        QVERIFY(f.os.calls.isEmpty());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // Moments are whole seconds counted from a midnight. The result has to lie strictly after the
    // given moment and at most one day on.
    void nextOccurrence_data()
    {
        QTest::addColumn<qint64>("since");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<qint64>("due");
        // Exactly 1000 days in seconds, so it is a midnight and the offsets below read as times of
        // day: 3600 is 01:00:00.
        const qint64 day = 86400 * 1000LL; // a day number far from zero
        QTest::newRow("later today") << day + 3600 << 2 << 0 << 0 << day + 7200;
        QTest::newRow("same second is tomorrow") << day + 3600 << 1 << 0 << 0 << day + 86400 + 3600;
        QTest::newRow("earlier is tomorrow") << day + 7200 << 1 << 0 << 0 << day + 86400 + 3600;
        QTest::newRow("hour 24") << day + 100 << 24 << 0 << 0 << day + 86400;
        // At 00:01:40 the time 24:30 means 00:30 of the same day, 1800 s after its midnight. Hour
        // 24 stands for hour 0 and does not add a day.
        QTest::newRow("hour 24 with minutes") << day + 100 << 24 << 30 << 0 << day + 1800;
        // Hour -1 wraps to 23, and 23 * 3600 = 82800.
        QTest::newRow("negative fields wrap") << day + 100 << -1 << 0 << 0 << day + 82800;
    }
    void nextOccurrence()
    {
        QFETCH(qint64, since);
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(qint64, due);
        QCOMPARE(ClockEngine::nextOccurrence(since, h, m, s), due);
    }
};

// The form's widgets need a QApplication, which this macro creates when Qt Widgets is in use. The
// moc output is included below because the class with Q_OBJECT is defined in a source file, not in
// a header.
QTEST_MAIN(ClockTest)
#include "tst_clock.moc"
