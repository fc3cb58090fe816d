// Hostile text typed or pasted into every kind of field: nothing crashes or
// hangs, and each field ends as its rules say.
#include "Fakes.h"

#include <QtTest>

class HostileTest : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("minutesField"); // what a minutes field then reads

        QTest::newRow("megabyte of digits") << QString(1 << 20, '7') << "0";
        QTest::newRow("megabyte of letters") << QString(1 << 20, u'Ж') << "0";
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << "0";
        QTest::newRow("fullwidth digits") << QString::fromUtf8("\uFF11\uFF12") << "0";
        QTest::newRow("devanagari digits") << QString::fromUtf8("\u0967\u0968") << "0";
        QTest::newRow("control characters") << QString::fromUtf8("1\t2\n3\r\x01\x7f") << "0";
        QTest::newRow("nul inside") << QString("12") + QChar(0) + "3" << "0";
        QTest::newRow("lone minus") << "-" << "0";
        QTest::newRow("lone plus") << "+" << "0";
        QTest::newRow("past 32 bits") << "4294967296" << "0";
        QTest::newRow("past 32 bits negative") << "-2147483649" << "0";
        QTest::newRow("int max") << "2147483647" << "59";
        QTest::newRow("negative kept while typing") << "-30" << "-30";
        QTest::newRow("lone high surrogate") << QString(QChar(0xD800)) << "0";
        QTest::newRow("reversed surrogates") << (QString(QChar(0xDC00)) + QChar(0xD800)) << "0";
        QTest::newRow("right-to-left override") << QString::fromUtf8("\u202E12") << "0";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, minutesField);
        FormFixture f;
        TForm1& w = *f.form;

        w.CSpinEdit5->setText(text);
        QCOMPARE(w.CSpinEdit5->Text(), minutesField);

        // The message field keeps all of it.
        w.CheckBox6->setChecked(false);
        w.Edit2->setText(text);
        QCOMPARE(w.Edit2->text(), text);
        QVERIFY(w.CheckBox6->isChecked());

        // A typed action text selects nothing and unticks the option.
        w.ComboBox3->setCurrentIndex(2);
        w.ComboBox3->setEditText(text);
        QVERIFY(!w.CheckBox4->isChecked());
        QCOMPARE(w.ComboBox3->count(), 5);

        // The launch list takes the dialog's answer as it is, once.
        if (!text.isEmpty()) {
            f.dialogs.fileAnswers = {text, text};
            w.Button7Click(w.Button7);
            w.Button7Click(w.Button7);
            QCOMPARE(w.ComboBox4->count(), 1);
            QCOMPARE(w.ComboBox4->itemText(0), text);
            QCOMPARE(f.dialogs.messages, QStringList{"Файл уже есть в списке!"});
        }

        // Armed and completed with all of it: the message and the path go out unchanged.
        for (TCSpinEdit* field : {w.CSpinEdit4, w.CSpinEdit5, w.CSpinEdit6})
            field->setText("0");
        f.clock.setTime(23, 59, 59);
        f.tick(0);
        f.start();
        QVERIFY(w.alarmStarted->Visible());
        f.dialogs.messages.clear();
        f.tick();
        QCOMPARE(f.dialogs.messages, QStringList{w.Edit2->text()});
        if (!text.isEmpty())
            QCOMPARE(f.os.calls, QStringList{"open:" + text});
        QVERIFY(f.dialogs.errors.isEmpty());

        // Removing by the same text empties the list again.
        if (!text.isEmpty()) {
            w.ComboBox4->setEditText(text);
            w.Button2Click(w.Button2);
            QCOMPARE(w.ComboBox4->count(), 0);
        }
    }
};

QTEST_MAIN(HostileTest)
#include "tst_window_hostile.moc"
