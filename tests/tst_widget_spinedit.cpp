// The number field (TCSpinEdit) alone: reading and writing its value, its arrows, typing into
// it and leaving it.
#include "widgets/TCSpinEdit.h"

#include <QSignalSpy>
#include <QtTest>

// Feeds texts, written numbers, key presses and a focus loss to a fresh field per data row, then
// compares the text left behind and, where it matters, how many times Change fired. Qt Test runs
// each private slot once per row of the _data slot sharing its name. Limits and the starting text
// are set first and the signal spy is attached after them, so only the action under test is
// counted. Together the tests separate reading, which never clamps, from writing, stepping and
// leaving the field, which do.
class SpinEditTest : public QObject
{
    Q_OBJECT

private slots:
    // Reading Value: the text as a whole number, or "0" written back.
    void readValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("textAfter");
        QTest::newRow("plain") << "5" << 5 << "5";
        QTest::newRow("no range check") << "99" << 99 << "99";
        // A text that parses stays as typed: "+7" and "007" are not rewritten as "7".
        QTest::newRow("plus sign") << "+7" << 7 << "+7";
        QTest::newRow("minus sign") << "-5" << -5 << "-5";
        QTest::newRow("leading zeros") << "007" << 7 << "007";
        QTest::newRow("int max") << "2147483647" << 2147483647 << "2147483647";
        // The column holds int and Qt Test checks the type streamed into it, so the long long
        // literal needs the cast.
        QTest::newRow("int min") << "-2147483648" << int(-2147483648LL) << "-2147483648";
        QTest::newRow("past int max") << "2147483648" << 0 << "0";
        QTest::newRow("past int min") << "-2147483649" << 0 << "0";
        // A thousand nines overflow 64-bit integers too, so a wider intermediate type would not be
        // enough to read them.
        QTest::newRow("huge") << QString(1000, '9') << 0 << "0";
        QTest::newRow("empty") << "" << 0 << "0";
        QTest::newRow("lone minus") << "-" << 0 << "0";
        QTest::newRow("lone plus") << "+" << 0 << "0";
        QTest::newRow("decimal") << "1.5" << 0 << "0";
        QTest::newRow("letters") << "12a" << 0 << "0";
        QTest::newRow("space") << " 12" << 0 << "0";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << 0 << "0";
        QTest::newRow("double sign") << "--1" << 0 << "0";
    }
    void readValue()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QFETCH(QString, textAfter);
        TCSpinEdit field;
        field.setMaxValue(59);
        field.setText(text);
        // Value() has to come before Text(), because the read itself is what replaces an
        // unreadable text with "0".
        QCOMPARE(field.Value(), value);
        QCOMPARE(field.Text(), textAfter);
    }

    // Writing Value: clamped, and Change fires once, only when the text changes.
    void writeValue_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        QTest::newRow("in range") << "0" << 12 << "12" << 1;
        QTest::newRow("above clamps") << "0" << 99 << "24" << 1;
        QTest::newRow("below clamps") << "5" << -3 << "0" << 1;
        QTest::newRow("same text raises nothing") << "24" << 24 << "24" << 0;
        QTest::newRow("clamped to same text raises nothing") << "24" << 30 << "24" << 0;
        // The comparison is between texts, not numbers: "024" already means 24, yet writing 24
        // changes it and fires Change.
        QTest::newRow("same number other text") << "024" << 24 << "24" << 1;
    }
    void writeValue()
    {
        QFETCH(QString, before);
        QFETCH(int, write);
        QFETCH(QString, after);
        QFETCH(int, changes);
        TCSpinEdit field;
        // Only the upper limit is set, so the row writing -3 relies on a new field's lower limit
        // being 0.
        field.setMaxValue(24);
        field.setText(before);
        QSignalSpy spy(&field, &TCSpinEdit::Change);
        field.setValue(write);
        QCOMPARE(field.Text(), after);
        QCOMPARE(spy.count(), changes);
    }

    // Equal limits mean no limits: with 0 and 0, a written 77 stays 77 instead of becoming 0.
    void noClampWhenBoundsEqual()
    {
        TCSpinEdit field;
        field.setMinValue(0);
        field.setMaxValue(0);
        field.setValue(77);
        QCOMPARE(field.Text(), QString("77"));
    }

    // Arrows and Up/Down keys step by one inside 0..MaxValue.
    void arrows_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
        QTest::newRow("up") << "5" << int(Qt::Key_Up) << "6" << 1;
        QTest::newRow("down") << "5" << int(Qt::Key_Down) << "4" << 1;
        QTest::newRow("up at max stays") << "59" << int(Qt::Key_Up) << "59" << 0;
        QTest::newRow("down at zero stays") << "0" << int(Qt::Key_Down) << "0" << 0;
        // 70 parses, so it is not rewritten first; the step lands on 59 in a single change.
        QTest::newRow("up from above max") << "70" << int(Qt::Key_Up) << "59" << 1;
        // Two changes: reading "x" writes "0" back, then the step writes "1".
        QTest::newRow("up from garbage") << "x" << int(Qt::Key_Up) << "1" << 2;
    }
    void arrows()
    {
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, after);
        QFETCH(int, changes);
        TCSpinEdit field;
        field.setMaxValue(59);
        field.setText(before);
        QSignalSpy spy(&field, &TCSpinEdit::Change);
        QTest::keyClick(&field, Qt::Key(key));
        QCOMPARE(field.Text(), after);
        QCOMPARE(spy.count(), changes);
    }

    // Typing is free: nothing the user types is refused or corrected while typing.
    void freeTyping()
    {
        TCSpinEdit field;
        field.setMaxValue(24);
        field.setText(QString());
        QSignalSpy spy(&field, &TCSpinEdit::Change);
        QTest::keyClicks(&field, "9a-");
        QCOMPARE(field.Text(), QString("9a-"));
        // One Change per key, even though "9a" and "9a-" are not numbers.
        QCOMPARE(spy.count(), 3);
    }

    void focusLoss_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("after");
        QTest::newRow("negative to zero") << "-5" << "0";
        QTest::newRow("above max clamps") << "99" << "24";
        QTest::newRow("garbage to zero") << "abc" << "0";
        QTest::newRow("empty to zero") << "" << "0";
        QTest::newRow("in range kept") << "12" << "12";
    }
    void focusLoss()
    {
        QFETCH(QString, typed);
        QFETCH(QString, after);
        QWidget window;
        // The window owns the field and deletes it when it leaves scope.
        auto* field = new TCSpinEdit(&window);
        field->setMaxValue(24);
        auto* other = new TCSpinEdit(&window);
        other->move(0, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        field->setFocus();
        field->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        // Sent straight to the field, the event is handled before this call returns and does not
        // depend on the desktop moving the focus.
        QApplication::sendEvent(field, &out);
        // Checked through Text(), since Value() would itself turn "abc" into "0" and hide a
        // missing correction.
        QCOMPARE(field->Text(), after);
    }
};

QTEST_MAIN(SpinEditTest)
#include "tst_widget_spinedit.moc"
