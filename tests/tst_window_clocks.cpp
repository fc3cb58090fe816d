// The two clocks through the window, as the person drives them: Start and Stop, the tab switch,
// the countdown and the alarm, both clocks in one tick; the window on the tests' fakes, each
// tick delivered by hand on the fake clock.
#include "Fakes.h"

#include <QtTest>


class ClockTest : public QObject
{
    Q_OBJECT

private slots:
    // ---- Start, Stop and the tab switch ----

    void startAlarm()
    {
        FormFixture f;
        f.clock.setTime(23, 0, 0);
        f.tick(0);
        f.arm(0, 1, 30, 0);
        TForm1& w = *f.form;
        QVERIFY(w.alarmStarted->Visible());
        QCOMPARE(w.Label13->text(), QString("01:30:00"));
        QCOMPARE(w.Label17->text(), QString("--:--:--")); // first value comes with the next tick
        QCOMPARE(w.clocks().record(ClockEngine::Kind::Alarm).leftSeconds, 2 * 3600 + 30 * 60);
        QVERIFY(w.Button5->isEnabled());
        QVERIFY(!w.Button1->isEnabled());
        QVERIFY(w.N6->isEnabled());
        QVERIFY(!w.N5->isEnabled());
    }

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
        f.arm(1, h, m, s);
        TForm1& w = *f.form;
        QCOMPARE(w.timerStarted->Visible(), armed);
        QCOMPARE(w.Label11->text(), target);
        QCOMPARE(w.Label15->text(), QString("--:--:--"));
        QCOMPARE(w.Button5->isEnabled(), armed);
        QCOMPARE(w.Button1->isEnabled(), !armed);
        QVERIFY(w.N5->isEnabled()); // enabled even when refused
        QCOMPARE(w.clocks().record(ClockEngine::Kind::Timer).left().second, s);
    }

    // Fields are read seconds first, hours last; a field that is not a number reads as 0.
    void startReadsFieldsAsValues()
    {
        FormFixture f;
        f.selectTab(1);
        f.form->CSpinEdit1->setText("");
        f.form->CSpinEdit2->setText("x");
        f.form->CSpinEdit3->setText("7");
        f.start();
        QCOMPARE(f.form->Label11->text(), QString("00:00:07"));
        QCOMPARE(f.form->CSpinEdit1->Text(), QString("0"));
        QCOMPARE(f.form->CSpinEdit2->Text(), QString("0"));
    }

    void stopLeavesNumbersAndOtherClock()
    {
        FormFixture f;
        f.arm(0, 13, 0, 0);
        f.arm(1, 0, 2, 0);
        f.tick();
        f.stop();
        TForm1& w = *f.form;
        QVERIFY(!w.timerStarted->Visible());
        QCOMPARE(w.Label11->text(), QString("--:--:--"));
        QCOMPARE(w.Label15->text(), QString("--:--:--"));
        // numbers keep their last values
        QCOMPARE(w.clocks().record(ClockEngine::Kind::Timer).leftSeconds, 1 * 60 + 59);
        QVERIFY(w.alarmStarted->Visible());
        QVERIFY(!w.Button5->isEnabled());
        QVERIFY(w.Button1->isEnabled());
        QVERIFY(w.N5->isEnabled() && w.N6->isEnabled()); // Stop leaves the tray entries alone
    }

    void stopWithIdleClock()
    {
        FormFixture f;
        f.stop();
        QVERIFY(!f.form->alarmStarted->Visible());
        QCOMPARE(f.form->Label13->text(), QString("--:--:--"));
        QVERIFY(!f.form->Button5->isEnabled());
        QVERIFY(f.form->Button1->isEnabled());
    }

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
            f.start();
        }
        if (timerRuns) {
            f.arm(1, 0, 0, 30);
        }
        f.selectTab(1 - tab);
        f.selectTab(tab);
        QCOMPARE(f.form->GroupBox1->isHidden(), tab == 0);
        QCOMPARE(f.form->GroupBox2->isHidden(), tab != 0);
        QCOMPARE(f.form->Button5->isEnabled(), stopEnabled);
        QCOMPARE(f.form->Button1->isEnabled(), !stopEnabled);
    }

    // ---- The timer's countdown ----

    // The wall clock plays no part in the timer.
    void timerIgnoresWallClockChanges()
    {
        FormFixture f;
        f.arm(1, 0, 0, 10);
        f.tick();
        f.clock.moveWallBy(-3600);
        f.tick();
        f.clock.moveWallBy(7200);
        f.tick();
        QCOMPARE(f.form->Label15->text(), QString("00:00:07"));
    }

    // ---- The alarm ----

    // Over a whole day of on-time ticks an alarm rings exactly once, at its second.
    void alarmRingsOncePerArming()
    {
        FormFixture f;
        f.form->CheckBox6->setChecked(true);
        f.clock.setTime(10, 0, 0);
        f.tick(0);
        f.arm(0, 10, 0, 0); // a day away
        int ringsAt = -1;
        f.dialogs.onMessage = [&](const QString&) {
            ringsAt = int(f.form->clocks().now().time.seconds());
        };
        for (int i = 0; i < 86400 + 5; ++i)
            f.tick();
        QCOMPARE(f.dialogs.messages.size(), 1);
        QCOMPARE(ringsAt, 10 * 3600);
    }

    // ---- Both clocks in one tick ----

    void bothCompleteInOneTick_data()
    {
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
        f.arm(0, 12, 0, 2);
        f.arm(1, 0, 0, 2);
        f.selectTab(tab);
        f.tick();
        f.tick();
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
        f.arm(0, 18, 0, 0);
        f.arm(1, 0, 0, 1);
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
        FormFixture f;
        f.tick();
        QCOMPARE(f.form->Label13->text(), QString("--:--:--"));
        QCOMPARE(f.form->Label15->text(), QString("--:--:--"));
        QVERIFY(f.os.calls.isEmpty());
        QVERIFY(f.dialogs.messages.isEmpty());
    }
};

QTEST_MAIN(ClockTest)
#include "tst_window_clocks.moc"
