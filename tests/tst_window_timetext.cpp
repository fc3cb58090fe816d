// How times are written: two digits, hh:mm:ss, and the window's top line with the current time,
// through the window on the tests' fakes.
#include "Fakes.h"

#include "widgets/TimeLabel.h"

#include <QtTest>

// Checks the written form of a time from its parts up to the painted line. The two formatting
// functions are called on ClockEngine without a window; the top line tests build a FormFixture,
// whose clock they set, and read Label1 after creation or a tick. The last test compares pixels
// instead of text, because TimeLabel paints with a layout it keeps from one paint to the next.
class TimeTextTest : public QObject
{
    Q_OBJECT

private slots:
    void twoDigits_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0 << "00";
        QTest::newRow("seven") << 7 << "07";
        QTest::newRow("nine") << 9 << "09";
        QTest::newRow("ten") << 10 << "10";
        QTest::newRow("24") << 24 << "24";
        QTest::newRow("59") << 59 << "59";
        // Two digits are a minimum, not a limit. The zero goes in front of anything below ten, the
        // minus sign included, so -1 gives 0-1 and -10 gives 0-10.
        QTest::newRow("three digits not cut") << 100 << "100";
        QTest::newRow("minus one keeps the zero in front") << -1 << "0-1";
        QTest::newRow("minus ten") << -10 << "0-10";
    }
    void twoDigits()
    {
        QFETCH(int, value);
        QFETCH(QString, text);
        QCOMPARE(ClockEngine::TwoDigits(value), text);
    }

    void formatHMS_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("s");
        QTest::addColumn<QString>("text");
        QTest::newRow("midnight") << 0 << 0 << 0 << "00:00:00";
        // The parts are written as they come, with no range check or carry: hour 24 stays 24 and
        // doesn't wrap to 00.
        QTest::newRow("hour 24 not carried") << 24 << 59 << 59 << "24:59:59";
        QTest::newRow("negative hours") << -1 << 59 << 59 << "0-1:59:59";
        QTest::newRow("mixed") << 7 << 5 << 9 << "07:05:09";
    }
    void formatHMS()
    {
        QFETCH(int, h);
        QFETCH(int, m);
        QFETCH(int, s);
        QFETCH(QString, text);
        QCOMPARE(ClockEngine::FormatHMS(h, m, s), text);
    }

    void topLine_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("line");
        QTest::newRow("midnight") << QTime(0, 0, 0) << QString("Текщее время:   00:00:00");
        QTest::newRow("last second") << QTime(23, 59, 59) << QString("Текщее время:   23:59:59");
        QTest::newRow("morning") << QTime(7, 5, 9) << QString("Текщее время:   07:05:09");
    }
    void topLine()
    {
        QFETCH(QTime, time);
        QFETCH(QString, line);
        FormFixture f;
        // The clock is set one second early because tick() moves it on before the line is written.
        // For midnight it starts at 23:59:59 on 31 December 2025, so that row also crosses a day
        // and a year.
        f.clock.set(QDateTime(QDate(2026, 1, 1), time).addSecs(-1));
        f.tick();
        QCOMPARE(f.form->Label1->text(), line);
        // The engine's own record must agree with the label, both as finished text and as separate
        // numbers.
        const ClockEngine::Now& now = f.form->clocks().now();
        QCOMPARE(now.line, line);
        QCOMPARE(now.time.hour, time.hour());
        QCOMPARE(now.time.minute, time.minute());
        QCOMPARE(now.time.second, time.second());
    }

    void topLineWrittenAtCreation()
    {
        // No tick here: the line must be right as soon as the form exists, not a second later.
        FormFixture f(QDateTime(QDate(2026, 1, 1), QTime(6, 30, 1)));
        const TForm1& form = *f.form;
        QCOMPARE(form.Label1->text(), QString("Текщее время:   06:30:01"));
        // The line is as wide as its text: nothing of it is clipped.
        QVERIFY(form.Label1->width() >= form.Label1->sizeHint().width());
    }

    void topLinePrefixIsSixteenCharacters()
    {
        FormFixture f;
        QCOMPARE(f.form->Label1->text().left(16), QString("Текщее время:   "));
        // 16 characters of beginning, its three closing blanks included, and 8 of hh:mm:ss make
        // 24.
        QCOMPARE(f.form->Label1->text().size(), 24);
    }

    // The top line draws exactly as a plain label with its text would, also after its time
    // changed (the unchanging beginning is kept laid out between paints).
    void topLineDrawsAsALabel_data()
    {
        QTest::addColumn<QStringList>("texts"); // set in turn; the last one is compared
        QTest::newRow("first paint") << QStringList{"Текщее время:   07:05:09"};
        QTest::newRow("time changed") << QStringList{"Текщее время:   07:05:09", "Текщее время:   23:59:59"};
        QTest::newRow("wider time") << QStringList{"Текщее время:   07:05:09", "Текщее время:   100:00:00"};
        // Neither text has a blank, so there is no beginning to split off and the whole text
        // changes.
        QTest::newRow("no blank") << QStringList{"a", "Label1"};
    }
    void topLineDrawsAsALabel()
    {
        QFETCH(QStringList, texts);
        FormFixture f;
        TimeLabel* line = f.form->Label1;
        // The plain label gets the same parent, geometry and font, so that a differing pixel can
        // only come from how the text is drawn.
        QLabel plain(line->parentWidget());
        plain.setGeometry(line->geometry());
        plain.setFont(line->font());
        for (const QString& text : texts) {
            f.form->Label1->showText(text);
            // Painting after every text matters: without it only the last one would be drawn, and
            // a stale layout from the text before could not show up.
            line->grab(); // paints, keeping what it keeps
        }
        plain.setText(texts.last());
        QCOMPARE(line->grab().toImage(), plain.grab().toImage());
    }
};

QTEST_MAIN(TimeTextTest)
#include "tst_window_timetext.moc"
