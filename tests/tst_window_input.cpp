// What the person types and picks in the window's fields and lists: the fields' guards, the
// options ticked by a change, the launch lists; the window on the tests' fakes.
#include "Fakes.h"

#include <QtTest>

namespace {
// Looks the field up by its object name among all descendants of the window. The result is null
// when no TCSpinEdit bears that name, and the caller uses it unchecked, so the names in the data
// rows must match the window's.
TCSpinEdit* field(TForm1& w, const QString& name) { return w.findChild<TCSpinEdit*>(name); }
} // namespace

// Qt Test runs each private slot, and a slot with a matching _data slot runs once for each of its
// rows. Every run builds its own FormFixture, so text, ticks and queued dialog answers start
// afresh and no test depends on another's leftovers.
class InputTest : public QObject
{
    Q_OBJECT

private slots:
    // Typing into a time field, character by character, as the user does.
    void guards_data()
    {
        QTest::addColumn<QString>("field");
        // A plain text is typed one character at a time; the prefix "paste:" sends the rest in a
        // single setText. The two differ because the guard acts after each change.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        // The upper bound itself is accepted: 24 stays in an hours field and 59 in the others.
        const QStringList hours = {"CSpinEdit1", "CSpinEdit4"};
        const QStringList sixty = {"CSpinEdit2", "CSpinEdit3", "CSpinEdit5", "CSpinEdit6"};
        for (const QString& f : hours) {
            const QByteArray n = f.toLatin1();
            QTest::newRow((n + " 25").constData()) << f << "25" << "24";
            QTest::newRow((n + " 24 stays").constData()) << f << "24" << "24";
            // The field passes through "2" and "24", then "245" is cut back to "24".
            QTest::newRow((n + " third digit").constData()) << f << "245" << "24";
            QTest::newRow((n + " 99").constData()) << f << "99" << "24";
        }
        for (const QString& f : sixty) {
            const QByteArray n = f.toLatin1();
            QTest::newRow((n + " 60").constData()) << f << "60" << "59";
            QTest::newRow((n + " 99").constData()) << f << "99" << "59";
            QTest::newRow((n + " 59 stays").constData()) << f << "59" << "59";
        }
        QTest::newRow("lone minus") << "CSpinEdit5" << "-" << "0";
        QTest::newRow("lone plus") << "CSpinEdit1" << "+" << "0";
        // The minus turns into "0" at once, so the digit lands after it and gives "05". That is
        // within the bounds, and the leading zero is left alone.
        QTest::newRow("minus then digit") << "CSpinEdit6" << "-5" << "05";
        // Arriving whole, "-5" is a number not above the bound, so it stays, unlike the same text
        // typed.
        QTest::newRow("pasted negative stays") << "CSpinEdit6" << "paste:-5" << "-5";
        QTest::newRow("pasted megabyte") << "CSpinEdit2" << "paste:" + QString(1 << 20, '7') << "0";
        QTest::newRow("letter") << "CSpinEdit4" << "x" << "0";
        // With no characters to type, this row checks that the clearing done by guards() itself
        // leaves the field empty.
        QTest::newRow("emptied stays empty") << "CSpinEdit2" << "" << "";
        // Typed, this never grows long: "99" becomes "59", the next 9 makes "599", which becomes
        // "59" again, and so on to the end.
        QTest::newRow("past 32 bits") << "CSpinEdit3" << "99999999999" << "59";
    }
    void guards()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        FormFixture f;
        // The leading :: is needed because the fetched column named field hides the helper
        // function here.
        TCSpinEdit* e = ::field(*f.form, field);
        // The field starts with "0"; without this, typing "59" would build on that zero and not
        // read "59".
        e->setText("");
        if (typed.startsWith("paste:")) {
            e->setText(typed.mid(6));
        } else {
            // Each character is appended to what the guard left in the field, not to what has been
            // typed so far.
            for (QChar c : typed)
                e->setText(e->Text() + c);
        }
        QCOMPARE(e->Text(), result);
    }

    // The guard's write nests one level deep and raises Change once more, no further.
    void guardNestsOnce()
    {
        FormFixture f;
        int changes = 0;
        connect(f.form->CSpinEdit5, &TCSpinEdit::Change, this, [&] { ++changes; });
        // Setting "75" raises the first Change, and the guard's "59" raises the second. As 59 is
        // within the bound nothing is written again, so the count stops at 2.
        f.form->CSpinEdit5->setText("75");
        QCOMPARE(f.form->CSpinEdit5->Text(), QString("59"));
        QCOMPARE(changes, 2);
    }

    void messageAutoTick_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("text");
        QTest::newRow("alarm edited") << 0 << "Подъём";
        // Clearing is a real change, since the field starts with a text of its own; an empty
        // message still ticks the option.
        QTest::newRow("alarm cleared") << 0 << "";
        QTest::newRow("timer edited") << 1 << "Чай";
        QTest::newRow("timer cleared") << 1 << "";
    }
    void messageAutoTick()
    {
        QFETCH(int, tab);
        QFETCH(QString, text);
        FormFixture f;
        QLineEdit* edit = tab == 0 ? f.form->Edit2 : f.form->Edit1;
        QCheckBox* option = tab == 0 ? f.form->CheckBox6 : f.form->CheckBox1;
        QCheckBox* other = tab == 0 ? f.form->CheckBox1 : f.form->CheckBox6;
        edit->setText(text);
        QVERIFY(option->isChecked());
        QVERIFY(!other->isChecked());
        option->setChecked(false); // unticked by hand, ticked again by the next edit
        // The added "!" makes the text differ: QLineEdit reports no change when it is given the
        // text it already has.
        edit->setText(text + "!");
        QVERIFY(option->isChecked());
    }

    void actionAutoTick_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("ticked");
        for (int tab : {0, 1}) {
            const QByteArray t = tab == 0 ? "alarm " : "timer ";
            QTest::newRow((t + "changed mind").constData()) << tab << 0 << false;
            QTest::newRow((t + "log off").constData()) << tab << 1 << true;
            QTest::newRow((t + "restart").constData()) << tab << 2 << true;
            QTest::newRow((t + "power off").constData()) << tab << 3 << true;
        }
        // Only the alarm's list has a fifth item, an empty one; it ticks the option like any index
        // above 0.
        QTest::newRow("alarm empty fifth item") << 0 << 4 << true;
    }
    void actionAutoTick()
    {
        QFETCH(int, tab);
        QFETCH(int, index);
        QFETCH(bool, ticked);
        FormFixture f;
        QComboBox* list = tab == 0 ? f.form->ComboBox3 : f.form->ComboBox1;
        QCheckBox* option = tab == 0 ? f.form->CheckBox4 : f.form->CheckBox3;
        // Starting from the opposite state means the check below passes only if picking the item
        // changed the option.
        option->setChecked(!ticked);
        list->setCurrentIndex(index);
        QCOMPARE(option->isChecked(), ticked);
    }

    // A typed text selects no item, so it unticks the option.
    void typedActionUnticks()
    {
        FormFixture f;
        f.form->ComboBox1->setCurrentIndex(2);
        QVERIFY(f.form->CheckBox3->isChecked());
        f.form->ComboBox1->setFocus();
        // With the old text selected, the first key replaces it, so the field no longer matches
        // the picked item.
        f.form->ComboBox1->lineEdit()->selectAll();
        QTest::keyClicks(f.form->ComboBox1->lineEdit(), "abc");
        QVERIFY(!f.form->CheckBox3->isChecked());
        QCOMPARE(f.form->ComboBox1->count(), 4); // typing adds no item
        // An editable QComboBox by default inserts its text as a new item on Return; the count
        // shows that this list does not.
        QTest::keyClick(f.form->ComboBox1->lineEdit(), Qt::Key_Return);
        QCOMPARE(f.form->ComboBox1->count(), 4);
    }

    void nothingTickedAtStart()
    {
        FormFixture f;
        for (QCheckBox* c : f.form->findChildren<QCheckBox*>())
            QVERIFY2(!c->isChecked(), qPrintable(c->objectName()));
    }

    // ---- Launch lists ----

    // Each row is a script of commands on one tab: "+path" adds through the dialog ("+" alone
    // cancels it), "-" removes what the text field shows, "=text" types into the text field.
    void launchList_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QStringList>("messages");

        QTest::newRow("add") << 0 << QStringList{"+/a/Файл.txt"} << QStringList{"/a/Файл.txt"}
                             << "/a/Файл.txt" << true << QStringList{};
        // A cancelled dialog is an empty answer: nothing is added, yet the option is ticked.
        QTest::newRow("cancel ticks") << 1 << QStringList{"+"} << QStringList{} << "" << true
                                      << QStringList{};
        QTest::newRow("add two in order") << 1 << QStringList{"+/b", "+/a"} << QStringList{"/b", "/a"}
                                          << "/a" << true << QStringList{};
        // The "untick" step clears the option by hand, so the row shows that a refused duplicate
        // does not tick it again.
        QTest::newRow("duplicate refused, option left unticked")
            << 0 << QStringList{"+/a", "untick", "+/a"} << QStringList{"/a"} << "/a" << false
            << QStringList{"Файл уже есть в списке!"};
        QTest::newRow("other letter case is another file")
            << 1 << QStringList{"+/a/File", "+/a/file"} << QStringList{"/a/File", "/a/file"}
            << "/a/file" << true << QStringList{};
        // Adding leaves the new path in the text field, so "-" takes out "/b" with nothing typed
        // in between.
        QTest::newRow("remove right after add")
            << 0 << QStringList{"+/a", "+/b", "-"} << QStringList{"/a"} << "" << true << QStringList{};
        QTest::newRow("remove the last entry keeps the tick")
            << 1 << QStringList{"+/a", "-"} << QStringList{} << "" << true << QStringList{};
        QTest::newRow("remove unknown text")
            << 0 << QStringList{"+/a", "=/nope", "-"} << QStringList{"/a"} << "/nope" << true
            << QStringList{"Файл списке отсутствует!"};
        QTest::newRow("remove with empty text")
            << 1 << QStringList{"+/a", "=", "-"} << QStringList{"/a"} << "" << true
            << QStringList{"Файл списке отсутствует!"};
        // An empty list gives no message, unlike a text missing from a list that has entries.
        QTest::newRow("remove on empty list ticks")
            << 0 << QStringList{"-"} << QStringList{} << "" << true << QStringList{};
        QTest::newRow("typing adds nothing")
            << 1 << QStringList{"=/typed"} << QStringList{} << "/typed" << false << QStringList{};
    }
    void launchList()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, script);
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QFETCH(bool, ticked);
        QFETCH(QStringList, messages);
        FormFixture f;
        TForm1& w = *f.form;
        QComboBox* list = tab == 0 ? w.ComboBox4 : w.ComboBox2;
        QCheckBox* option = tab == 0 ? w.CheckBox5 : w.CheckBox2;
        for (const QString& step : script) {
            if (step.startsWith('+')) {
                // One answer is queued for each "+" step, just before the click that uses it; a
                // lone "+" queues an empty one.
                f.dialogs.fileAnswers.push_back(step.mid(1));
                tab == 0 ? w.Button7Click(w.Button7) : w.Button6Click(w.Button6);
            } else if (step == "-") {
                tab == 0 ? w.Button2Click(w.Button2) : w.Button4Click(w.Button4);
            } else if (step == "untick") {
                option->setChecked(false);
            } else if (step.startsWith('=')) {
                list->setEditText(step.mid(1));
            }
        }
        QStringList actual;
        for (int i = 0; i < list->count(); ++i)
            actual << list->itemText(i);
        QCOMPARE(actual, items);
        // For an editable list this is the text field's content, which can differ from every item,
        // as after "=/nope".
        QCOMPARE(list->currentText(), text);
        QCOMPARE(option->isChecked(), ticked);
        QCOMPARE(f.dialogs.messages, messages);
        // Applies only when the script ends in a removal that succeeded or met an empty list.
        // Every row needs at least one step, because last() must not be called on an empty list.
        if (script.last() == "-" && messages.isEmpty())
            QCOMPARE(list->currentIndex(), -1); // nothing selected after a removal
    }

    // The two lists are independent; the duplicate test looks at its own tab only.
    void listsAreIndependent()
    {
        FormFixture f;
        // Both dialogs return the same path, so a duplicate test shared between the tabs would
        // refuse the second and show a message.
        f.dialogs.fileAnswers = {"/same", "/same"};
        f.form->Button7Click(f.form->Button7);
        f.form->Button6Click(f.form->Button6);
        QCOMPARE(f.form->ComboBox4->count(), 1);
        QCOMPARE(f.form->ComboBox2->count(), 1);
        QVERIFY(f.dialogs.messages.isEmpty());
        QCOMPARE(f.dialogs.dialogsRun, 2);
    }
};

// Supplies main() with the application object that widgets need. The .moc include has to follow,
// because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
QTEST_MAIN(InputTest)
#include "tst_window_input.moc"
