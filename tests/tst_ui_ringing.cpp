// The ring of a completion's box alone: when it starts, stops and gives up, on a fake sound and a
// limit whose time the test moves by hand.
#include "Fakes.h"

#include "ui/Ringing.h"

#include <QtTest>

// A limit's timer on a time the test moves by hand.
class FakeLimit : public RingingLimit
{
public:
    void start(int ms) override { m_leftMs = ms; }
    void stop() override { m_leftMs = -1; }
    void advance(int ms)
    {
        if (m_leftMs < 0)
            return;
        m_leftMs -= ms;
        if (m_leftMs <= 0) {
            m_leftMs = -1;
            onElapsed();
        }
    }

private:
    int m_leftMs = -1;
};

// When a completion's box rings, against a fake sound: the rules of Ringing, then the box's
// life in the window (which boxes ring, and the program's end while one does).
class RingingTest : public QObject
{
    Q_OBJECT

private slots:
    // Steps: "open" and "answer" a box, "limit" lets the limit pass, "end" ends the program.
    void rules_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sound");
        QTest::newRow("one box") << QStringList{"open", "answer"} << QStringList{"start", "stop"};
        QTest::newRow("two boxes ring as one, to the last answer")
            << QStringList{"open", "open", "answer", "answer"} << QStringList{"start", "stop"};
        QTest::newRow("the limit") << QStringList{"open", "limit", "answer"}
                                   << QStringList{"start", "stop"};
        QTest::newRow("a box after the limit rings anew")
            << QStringList{"open", "limit", "open", "answer", "answer"}
            << QStringList{"start", "stop", "start", "stop"};
        QTest::newRow("the program ends while it rings")
            << QStringList{"open", "end", "answer"} << QStringList{"start", "stop"};
        QTest::newRow("no box rings once the program ends")
            << QStringList{"end", "open", "answer"} << QStringList{};
        QTest::newRow("an answer without a box") << QStringList{"answer", "open"}
                                                 << QStringList{"start"};
    }
    void rules()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, sound);
        FakeSound fake;
        FakeLimit limit;
        const int limitMs = 100;
        Ringing ringing(fake, limit, limitMs);
        for (const QString& step : steps) {
            if (step == "open")
                ringing.boxOpened();
            else if (step == "answer")
                ringing.boxAnswered();
            else if (step == "end")
                ringing.end();
            else if (step == "limit")
                limit.advance(limitMs);
            else
                QFAIL(qPrintable("a step this test does not know: " + step));
        }
        QCOMPARE(fake.calls, sound);
    }

    // The newest box gets the whole limit: a second box restarts it.
    void secondBoxRestartsTheLimit()
    {
        FakeSound fake;
        FakeLimit limit;
        Ringing ringing(fake, limit, 400);
        ringing.boxOpened();
        limit.advance(250);
        ringing.boxOpened();
        limit.advance(250); // past the first box's limit, within the second's
        QVERIFY(ringing.ringing());
        limit.advance(149);
        QVERIFY(ringing.ringing());
        limit.advance(1);
        QVERIFY(!ringing.ringing());
        QCOMPARE(fake.calls, QStringList({"start", "stop"}));
    }

    // The program's own limit runs on the event loop and ends the ringing by itself.
    void theLimitRunsOnItsOwn()
    {
        FakeSound fake;
        Ringing ringing(fake, 100);
        ringing.boxOpened();
        QVERIFY(ringing.ringing());
        QTRY_VERIFY(!ringing.ringing());
        QCOMPARE(fake.calls, QStringList({"start", "stop"}));
    }

    // In the window: a completion with its message rings while its box is open; one without
    // rings nothing; the timer's box inside the alarm's rings as one; a box that returns because
    // the program ends has already gone silent.
    void completions_data()
    {
        QTest::addColumn<bool>("alarmMessage");
        QTest::addColumn<bool>("timerMessage");
        QTest::addColumn<bool>("endsInBox");
        QTest::addColumn<QStringList>("seen"); // the sound, and "box" inside each box
        QTest::newRow("message") << false << true << false << QStringList{"start", "box", "stop"};
        QTest::newRow("no message") << false << false << false << QStringList{};
        QTest::newRow("both due, one inside the other")
            << true << true << false << QStringList{"start", "box", "box", "stop"};
        QTest::newRow("the program ends while it rings")
            << false << true << true << QStringList{"start", "box", "stop"};
    }
    void completions()
    {
        QFETCH(bool, alarmMessage);
        QFETCH(bool, timerMessage);
        QFETCH(bool, endsInBox);
        QFETCH(QStringList, seen);
        FormFixture f;
        f.form->CheckBox6->setChecked(alarmMessage);
        f.form->CheckBox1->setChecked(timerMessage);
        f.selectTab(0);
        f.setFields(0, 12, 0, 2); // the alarm in 2 s, the timer in 3 s
        f.start();
        f.selectTab(1);
        f.setFields(1, 0, 0, 3);
        f.start();
        f.dialogs.onMessage = [&](const QString&) {
            f.sound.calls << "box";
            if (endsInBox)
                f.form->EndSession();
            else
                f.tick(); // the box's loop ticks on: the timer may come due inside it
        };
        for (int i = 0; i < 3; ++i)
            f.tick();
        QCOMPARE(f.sound.calls, seen);
    }
};

QTEST_MAIN(RingingTest)
#include "tst_ui_ringing.moc"
