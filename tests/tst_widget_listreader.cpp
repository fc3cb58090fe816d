#include "widgets/TComboBox.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

// What a screen reader reads of a drop-down list, without the reader: whether it may be typed
// in, its value's text, and the item it has chosen, as the list shows them to a person.
class ListReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void readerReadsTheListShown_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QString>("step"); // "": as shown at first; "down": Down pressed; "typed"
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("chosen"); // the chosen item's name, "" for none
        QTest::newRow("editable, its first words") << true << "" << "нет действия" << "";
        QTest::newRow("editable, Down") << true << "down" << "я передумал не надо!"
                                        << "я передумал не надо!";
        QTest::newRow("editable, Down twice") << true << "down down" << "выход из системы"
                                              << "выход из системы";
        QTest::newRow("editable, an item's words typed over")
            << true << "down typed" << "/home/someone/note.txt" << "";
        QTest::newRow("not editable") << false << "" << "я передумал не надо!"
                                      << "я передумал не надо!";
        QTest::newRow("not editable, Down") << false << "down" << "выход из системы"
                                            << "выход из системы";
    }
    void readerReadsTheListShown()
    {
        QFETCH(bool, editable);
        QFETCH(QString, step);
        QFETCH(QString, value);
        QFETCH(QString, chosen);
        TComboBox list;
        list.addItems({"я передумал не надо!", "выход из системы", "перезагрузить компьютер"});
        list.setEditable(editable);
        if (editable) {
            list.setCurrentIndex(-1);
            list.setEditText("нет действия");
        }
        for (const QString& key : step.split(' ', Qt::SkipEmptyParts)) {
            if (key == "down")
                QTest::keyClick(&list, Qt::Key_Down);
            else
                list.lineEdit()->setText("/home/someone/note.txt");
        }
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Value), value);
        // A reader that does not take Qt's field for one (Orca 48) learns from the list itself
        // that it is typed in.
        QCOMPARE(bool(iface->state().editable), editable);
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
        QAccessibleAttributesInterface* attributes = iface->attributesInterface();
        QVERIFY(attributes);
        QVERIFY(attributes->attributeKeys().contains(QAccessible::Attribute::Custom));
        const auto custom = attributes->attributeValue(QAccessible::Attribute::Custom)
                                .value<QHash<QString, QString>>();
        QCOMPARE(custom.value("valuetext"), value);
        QAccessibleSelectionInterface* selection = iface->selectionInterface();
        QVERIFY(selection);
        QStringList names;
        for (QAccessibleInterface* item : selection->selectedItems())
            names << item->text(QAccessible::Name);
        QCOMPARE(names, chosen.isEmpty() ? QStringList() : QStringList{chosen});
        QCOMPARE(selection->selectedItemCount(), int(names.size()));
#else
        Q_UNUSED(chosen);
#endif
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // A reader choosing an item of the list through its selection chooses it as a person does.
    void readerChoosesAnItem()
    {
        TComboBox list;
        list.addItems({"я передумал не надо!", "выход из системы"});
        list.setEditable(true);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&list);
        QAccessibleInterface* view = iface->child(0);
        QVERIFY(view && view->tableInterface());
        QAccessibleInterface* item = view->tableInterface()->cellAt(1, 0);
        QVERIFY(item);
        QVERIFY(iface->selectionInterface()->select(item));
        QCOMPARE(list.currentIndex(), 1);
        QCOMPARE(list.currentText(), QString("выход из системы"));
        QVERIFY(iface->selectionInterface()->isSelected(item));
        // Something not of its list is not chosen.
        QVERIFY(!iface->selectionInterface()->select(iface->child(1)));
        QCOMPARE(list.currentIndex(), 1);
    }
#endif
};

QTEST_MAIN(ListReaderTest)
#include "tst_widget_listreader.moc"
