// What a completion does, through the window on the tests' fakes: the lamp and labels, the
// message box, the launch list, the session's end, in order and as the options read then.
#include "Fakes.h"

#include <QtTest>

class CompletionTest : public QObject
{
    Q_OBJECT

private slots:
    // Lamp and labels first, then the message, the launch list in order, the power action.
    void stepsInOrder()
    {
        FormFixture f;
        TForm1& w = *f.form;
        w.Edit1->setText("Пора!");
        w.ComboBox2->addItem("/tmp/a file");
        w.ComboBox2->addItem("/tmp/b");
        w.CheckBox2->setChecked(true);
        w.ComboBox1->setCurrentIndex(3);
        f.arm(1, 0, 0, 1);

        QStringList stateInBox;
        f.dialogs.onMessage = [&](const QString&) {
            stateInBox << (w.timerStarted->Visible() ? "lamp on" : "lamp off") << w.Label11->text()
                       << w.Label15->text() << f.os.calls.join(',');
        };
        f.tick();
        QCOMPARE(f.dialogs.messages, QStringList{"Пора!"});
        QCOMPARE(stateInBox, QStringList({"lamp off", "--:--:--", "--:--:--", ""}));
        QCOMPARE(f.os.calls,
                 QStringList({"open:/tmp/a file", "open:/tmp/b", "privilege", "poweroff"}));
        QVERIFY(!w.Button5->isEnabled());
        QVERIFY(w.Button1->isEnabled());
        // The options stay for the next run.
        QVERIFY(w.CheckBox1->isChecked() && w.CheckBox2->isChecked() && w.CheckBox3->isChecked());
        QCOMPARE(w.ComboBox2->count(), 2);
    }

    // What the completion does is read when it runs, not when the clock was armed.
    void optionsReadAtCompletion_data()
    {
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("launch");
        QTest::addColumn<bool>("action");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing ticked") << false << false << false << QStringList{};
        QTest::newRow("message only") << true << false << false << QStringList{};
        QTest::newRow("launch only") << false << true << false << QStringList{"open:/x"};
        QTest::newRow("action only") << false << false << true << QStringList{"privilege", "restart"};
    }
    void optionsReadAtCompletion()
    {
        QFETCH(bool, message);
        QFETCH(bool, launch);
        QFETCH(bool, action);
        QFETCH(QStringList, calls);
        FormFixture f;
        TForm1& w = *f.form;
        w.CheckBox6->setChecked(!message);
        w.CheckBox5->setChecked(!launch);
        w.CheckBox4->setChecked(!action);
        f.clock.setTime(8, 0, 0);
        f.tick(0);
        f.arm(0, 8, 0, 2);
        f.tick();
        // Changed while the alarm runs.
        w.CheckBox6->setChecked(message);
        w.CheckBox5->setChecked(launch);
        w.CheckBox4->setChecked(action);
        w.ComboBox4->addItem("/x");
        w.ComboBox3->setCurrentIndex(2);
        w.CheckBox4->setChecked(action); // picking an item ticks it; put the row's choice back
        w.Edit2->setText("edited");
        w.CheckBox6->setChecked(message);
        f.tick();
        QCOMPARE(f.dialogs.messages, message ? QStringList{"edited"} : QStringList{});
        QCOMPARE(f.os.calls, calls);
    }

    void emptyMessageStillShowsBox()
    {
        FormFixture f;
        f.form->Edit1->setText("");
        f.arm(1, 0, 0, 1);
        f.tick();
        QCOMPARE(f.dialogs.messages, QStringList{""});
    }

    void launchOptionWithEmptyList()
    {
        FormFixture f;
        f.form->CheckBox2->setChecked(true);
        f.arm(1, 0, 0, 1);
        f.tick();
        QVERIFY(f.os.calls.isEmpty());
        QVERIFY(f.dialogs.messages.isEmpty());
    }

    // Paths are handed over exactly as listed, whatever their letters.
    void launchPathsUnchanged()
    {
        FormFixture f;
        const QStringList paths = {"/home/пользователь/Музыка/будильник.mp3",
                                   "/tmp/日本語 ファイル.txt", "/tmp/emoji \U0001F600.txt",
                                   "-rf", "/tmp/a\"b;$(x)\nc"};
        for (const QString& p : paths)
            f.form->ComboBox2->addItem(p);
        f.form->CheckBox2->setChecked(true);
        f.arm(1, 0, 0, 1);
        f.tick();
        QStringList expected;
        for (const QString& p : paths)
            expected << "open:" + p;
        QCOMPARE(f.os.calls, expected);
    }

    // The message box is modal but ticks go on in it: the list is read after it closes.
    void launchListEditedInsideMessageBox()
    {
        FormFixture f;
        TForm1& w = *f.form;
        w.ComboBox2->addItem("/first");
        w.ComboBox2->addItem("/second");
        w.CheckBox2->setChecked(true);
        w.CheckBox1->setChecked(true);
        f.arm(1, 0, 0, 1);
        f.dialogs.onMessage = [&](const QString&) {
            w.ComboBox2->removeItem(0);
            w.ComboBox2->addItem("/third");
        };
        f.tick();
        QCOMPARE(f.os.calls, QStringList({"open:/second", "open:/third"}));
    }

    // The other clock completes inside the first one's message box, and finishes first.
    void completionInsideCompletion()
    {
        FormFixture f;
        TForm1& w = *f.form;
        w.Edit2->setText("alarm");
        w.Edit1->setText("timer");
        w.ComboBox4->addItem("/alarm-file");
        w.CheckBox5->setChecked(true);
        w.ComboBox2->addItem("/timer-file");
        w.CheckBox2->setChecked(true);
        f.clock.setTime(6, 0, 0);
        f.tick(0);
        f.arm(0, 6, 0, 1);
        f.arm(1, 0, 0, 3);

        int depth = 0;
        QStringList topLines;
        f.dialogs.onMessage = [&](const QString& text) {
            ++depth;
            if (text == "alarm") {
                // The user leaves the box open: the clock and the timer go on.
                f.tick();
                topLines << w.Label1->text();
                f.tick();
                topLines << w.Label1->text();
                QVERIFY(!w.alarmStarted->Visible()); // never completes twice
            }
            --depth;
        };
        f.tick(); // 06:00:01: the alarm completes, the timer shows 2
        QCOMPARE(f.dialogs.messages, QStringList({"alarm", "timer"}));
        QCOMPARE(topLines, QStringList({"Текщее время:   06:00:02", "Текщее время:   06:00:03"}));
        // The inner completion ran to its end before the outer one went on.
        QCOMPARE(f.os.calls, QStringList({"open:/timer-file", "open:/alarm-file"}));
        QVERIFY(!w.alarmStarted->Visible());
        QVERIFY(!w.timerStarted->Visible());
        QCOMPARE(depth, 0);
    }

    // The action list's index at completion: a typed text selects nothing (-1).
    void actionIndexAtCompletion_data()
    {
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("nothing picked") << -1 << QString() << QStringList{"privilege"};
        QTest::newRow("log off picked") << 1 << QString() << QStringList{"privilege", "logoff"};
        QTest::newRow("restart picked") << 2 << QString() << QStringList{"privilege", "restart"};
        QTest::newRow("power off picked") << 3 << QString() << QStringList{"privilege", "poweroff"};
        QTest::newRow("changed mind") << 0 << QString() << QStringList{};
        QTest::newRow("empty fifth item") << 4 << QString() << QStringList{"privilege"};
        QTest::newRow("picked then typed over") << 3 << QString("выключить") << QStringList{"privilege"};
    }
    void actionIndexAtCompletion()
    {
        QFETCH(int, pick);
        QFETCH(QString, typed);
        QFETCH(QStringList, calls);
        FormFixture f;
        TForm1& w = *f.form;
        if (pick >= 0)
            w.ComboBox3->setCurrentIndex(pick);
        if (!typed.isNull())
            w.ComboBox3->setEditText(typed);
        w.CheckBox4->setChecked(true);
        f.clock.setTime(9, 0, 0);
        f.tick(0);
        f.arm(0, 9, 0, 1);
        f.tick();
        QCOMPARE(f.os.calls, calls);
    }

    // A clock the computer slept through: its message and launch list come as on time, but
    // the session's end waits for the person's «Да». Within a minute of its moment, or for
    // anything else the action list holds, the completion is as on time.
    void sleptThrough_data()
    {
        QTest::addColumn<QString>("clock");
        QTest::addColumn<int>("lateSeconds");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("seen"); // boxes, questions and calls in order

        const QString powerOff = "? «выключить компьютер»";
        QTest::newRow("30 s: at once") << "timer" << 30 << 3 << false
                                       << QStringList{"box", "open:/x", "privilege", "poweroff"};
        QTest::newRow("5 min, power off, Да") << "timer" << 300 << 3 << true
            << QStringList{"box", "open:/x", powerOff, "privilege", "poweroff"};
        QTest::newRow("5 min, power off, Нет")
            << "timer" << 300 << 3 << false << QStringList{"box", "open:/x", powerOff};
        QTest::newRow("8 h, log off, Нет") << "timer" << 8 * 3600 << 1 << false
            << QStringList{"box", "open:/x", "? «выход из системы»"};
        QTest::newRow("8 h, restart, Да") << "timer" << 8 * 3600 << 2 << true
            << QStringList{"box", "open:/x", "? «перезагрузить компьютер»", "privilege", "restart"};
        QTest::newRow("8 h, changed mind") << "timer" << 8 * 3600 << 0 << true
                                           << QStringList{"box", "open:/x"};
        QTest::newRow("8 h, nothing picked")
            << "timer" << 8 * 3600 << -1 << true << QStringList{"box", "open:/x", "privilege"};
        QTest::newRow("alarm, 8 h, power off, Нет")
            << "alarm" << 8 * 3600 << 3 << false << QStringList{"box", "open:/x", powerOff};
        QTest::newRow("alarm, 30 s: at once") << "alarm" << 30 << 3 << false
            << QStringList{"box", "open:/x", "privilege", "poweroff"};
    }
    void sleptThrough()
    {
        QFETCH(QString, clock);
        QFETCH(int, lateSeconds);
        QFETCH(int, index);
        QFETCH(bool, yes);
        QFETCH(QStringList, seen);
        FormFixture f;
        TForm1& w = *f.form;
        const bool timer = clock == "timer";
        (timer ? w.CheckBox1 : w.CheckBox6)->setChecked(true);
        (timer ? w.ComboBox2 : w.ComboBox4)->addItem("/x");
        (timer ? w.CheckBox2 : w.CheckBox5)->setChecked(true);
        if (index >= 0)
            (timer ? w.ComboBox1 : w.ComboBox3)->setCurrentIndex(index);
        (timer ? w.CheckBox3 : w.CheckBox4)->setChecked(true);
        QStringList order;
        f.dialogs.onMessage = [&](const QString&) { order << "box"; };
        f.dialogs.onQuestion = [&](const QString& q) {
            QVERIFY(q.startsWith("Компьютер спал, когда подошло время. Выполнить сейчас: "));
            order += f.os.calls;
            f.os.calls.clear();
            order << "? " + q.section(": ", 1).chopped(1);
        };
        f.dialogs.answerYes = yes;
        f.arm(timer ? 1 : 0, timer ? 0 : 12, 10, 0); // ten minutes from 12:00:00
        f.clock.sleepMs((600 + lateSeconds) * 1000LL);
        f.tick(0); // the tick on waking
        order += f.os.calls;
        QCOMPARE(order, seen);
    }
};

QTEST_MAIN(CompletionTest)
#include "tst_window_completion.moc"
