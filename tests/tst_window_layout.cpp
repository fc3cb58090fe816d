// The window as it is drawn: each control's place, text and state, the menus, the tab order,
// the frame under each style, the accessible names; the window on the tests' fakes, off screen.
#include "Fakes.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyleFactory>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QtTest>

namespace {
QString textOf(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* s = qobject_cast<TCSpinEdit*>(w))
        return s->Text();
    return {};
}
} // namespace

class LayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<bool>("enabled");

        const auto row = [](const char* name, const char* parent, QRect place, const QString& text,
                            const QString& hint, bool enabled = true) {
            QTest::newRow(name) << QString(name) << QString(parent) << place << text << hint << enabled;
        };
        row("TabControl1", "Client", {8, 27, 269, 269}, {}, {});
        row("Button1", "Client", {171, 114, 90, 25}, "Запустить", "Когда все сделаешь жми на меня");
        row("Button5", "Client", {171, 139, 90, 25}, "Остановить", "Упс... тогда жми сюда)", false);
        row("Button3", "Client", {127, 27, 146, 20}, "О программе",
            "О программе и \"Сказать спасибо\"");
        row("GroupBox2", "TabControl1", {4, 24, 261, 241}, "Будильник", {});
        row("GroupBox1", "TabControl1", {4, 24, 261, 241}, "Таймер", {});

        struct Twin {
            const char* alarm;
            const char* timer;
            QRect place;
            QString text;
            QString hint;
        };
        const Twin twins[] = {
            {"Label6", "Label2", {11, 16, 30, 13}, "Часы:", {}},
            {"Label7", "Label3", {74, 16, 44, 13}, "Минуты:", {}},
            {"Label8", "Label4", {139, 16, 50, 13}, "Секунды:", {}},
            {"alarmStarted", "timerStarted", {224, 16, 17, 23}, {}, "Запущен"},
            {"Label12", "Label10", {11, 63, 79, 13}, "Установлен на:", {}},
            {"Label16", "Label14", {11, 82, 52, 13}, "Осталось:", {}},
            {"CSpinEdit4", "CSpinEdit1", {11, 35, 46, 22}, "0", {}},
            {"CSpinEdit5", "CSpinEdit2", {74, 35, 46, 22}, "0", {}},
            {"CSpinEdit6", "CSpinEdit3", {139, 35, 46, 22}, "0", {}},
            {"CheckBox6", "CheckBox1", {11, 101, 117, 17}, "Вывести сообщение",
             "При срабатывании выведет сообщение на экран"},
            {"Edit2", "Edit1", {11, 119, 238, 21}, "Готово!", "Сообщение которое должно выводиться"},
            {"CheckBox5", "CheckBox2", {11, 146, 243, 17}, "Открыть файлы или запустить программы",
             "Откроет файлы или запустит программы при сработке"},
            {"ComboBox4", "ComboBox2", {11, 164, 174, 21}, "",
             "Список программ или файлов которые откроются при срабатывании"},
            {"Button7", "Button6", {191, 162, 28, 25}, "+",
             "Добавить файл или программу для запуска при срабатывании"},
            {"Button2", "Button4", {221, 162, 28, 25}, "-",
             "Удалить файл или программу для запуска при срабатывании"},
            {"CheckBox4", "CheckBox3", {11, 191, 222, 17}, "Сотворить нехорошее с компом)",
             "Выключение перезагрузка выход из системы"},
            {"ComboBox3", "ComboBox1", {11, 209, 238, 21}, "нет действия", "Действие с компьютером"},
        };
        for (const Twin& t : twins) {
            row(t.alarm, "GroupBox2", t.place, t.text, t.hint);
            row(t.timer, "GroupBox1", t.place, t.text, t.hint);
        }
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QFETCH(bool, enabled);

        FormFixture f;
        auto* w = f.form->findChild<QWidget*>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->pos(), place.topLeft());
        QCOMPARE(w->height(), place.height());
        // Captions size themselves to their text; nothing else moves or grows.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w))
            QVERIFY(w->width() >= place.width() && w->width() >= w->sizeHint().width());
        else
            QCOMPARE(w->width(), place.width());
        QCOMPARE(textOf(w), text);
        QCOMPARE(w->toolTip(), hint);
        QCOMPARE(w->isEnabled(), enabled);
        // Screen readers: a hint is the description, and a field is named by its caption.
        QCOMPARE(w->accessibleDescription(), hint);
        if (!text.isEmpty() && !qobject_cast<QLabel*>(w) && !qobject_cast<TCSpinEdit*>(w) &&
            !qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w))
            QCOMPARE(w->accessibleName(), text);

        // A click at the listed centre lands on this control (lamps are hidden at start).
        if (parent == "GroupBox1")
            f.selectTab(1);
        if (w->isHidden())
            return;
        const QPoint centre = w->parentWidget()->mapTo(f.form->Client, place.center());
        QWidget* hit = f.form->Client->childAt(centre);
        while (hit && hit != w)
            hit = hit->parentWidget();
        QVERIFY2(hit == w, qPrintable(name));
    }

    void valueLabelsAndColours()
    {
        FormFixture f;
        for (QLabel* l : {f.form->Label11, f.form->Label13, f.form->Label15, f.form->Label17}) {
            QCOMPARE(l->text(), QString("--:--:--"));
            QCOMPARE(l->pos().x(), 96);
        }
        QCOMPARE(f.form->Label13->pos().y(), 63);
        QCOMPARE(f.form->Label17->pos().y(), 82);
        QVERIFY(f.form->Label13->styleSheet().contains("#008000"));
        QVERIFY(f.form->Label17->styleSheet().contains("#ff0000"));
        QVERIFY(f.form->Label1->font().bold());
        QVERIFY(f.form->Button7->font().bold());
        QCOMPARE(f.form->Label1->toolTip(), QString("Текучее) время"));
        QCOMPARE(f.form->Label1->pos(), QPoint(8, 8));
    }

    void initialState()
    {
        FormFixture f;
        TForm1& w = *f.form;
        QCOMPARE(w.windowTitle(), QString("БудильникТаймер"));
        QCOMPARE(w.TabControl1->TabIndex(), 0);
        QCOMPARE(w.TabControl1->Tabs(), QStringList({"Будильник", "Таймер"}));
        QVERIFY(!w.GroupBox2->isHidden());
        QVERIFY(w.GroupBox1->isHidden());
        QVERIFY(!w.alarmStarted->Visible());
        QVERIFY(!w.timerStarted->Visible());
        for (QCheckBox* c : {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6})
            QVERIFY2(!c->isChecked(), qPrintable(c->objectName()));
        QCOMPARE(w.ComboBox1->currentIndex(), -1);
        QCOMPARE(w.ComboBox3->currentIndex(), -1);
        QCOMPARE(w.ComboBox2->count(), 0);
        QCOMPARE(w.ComboBox4->count(), 0);
        QCOMPARE(w.CSpinEdit4->MaxValue(), 24);
        QCOMPARE(w.CSpinEdit1->MaxValue(), 24);
        for (TCSpinEdit* s : {w.CSpinEdit2, w.CSpinEdit3, w.CSpinEdit5, w.CSpinEdit6})
            QCOMPARE(s->MaxValue(), 59);
        QCOMPARE(w.alarmStarted->BrushColor(), QColor(0, 255, 0));
        QCOMPARE(w.alarmStarted->PenColor(), QColor(0, 128, 0));
    }

    void actionLists()
    {
        FormFixture f;
        const QStringList four = {"я передумал не надо!", "выход из системы",
                                  "перезагрузить компьютер", "выключить компьютер"};
        QStringList alarm, timer;
        for (int i = 0; i < f.form->ComboBox3->count(); ++i)
            alarm << f.form->ComboBox3->itemText(i);
        for (int i = 0; i < f.form->ComboBox1->count(); ++i)
            timer << f.form->ComboBox1->itemText(i);
        QCOMPARE(timer, four);
        QCOMPARE(alarm, four + QStringList{QString()});
        QVERIFY(!alarm.contains("нет действия"));
    }

    void menus()
    {
        FormFixture f;
        TForm1& w = *f.form;
        QCOMPARE(w.N1->title(), QString("Основа"));
        QCOMPARE(w.N1->actions(), QList<QAction*>({w.N3, w.N4}));
        QCOMPARE(w.MainMenu1->actions(), QList<QAction*>({w.N1->menuAction(), w.N2}));
        QVERIFY(w.N2->menu() == nullptr);
        QCOMPARE(w.N3->text(), QString("Поверх окон"));
        QVERIFY(!w.N3->isChecked());
        QCOMPARE(w.N4->text(), QString("Сворачивать в трей"));
        QVERIFY(w.N4->isChecked());

        struct Entry {
            QAction* action;
            QString text;
            bool enabled;
        };
        const QList<Entry> popup = {
            {w.N5, "Остановить таймер", false},  {w.N6, "Остановить будильник", false},
            {w.MenuItem2, "Показать", false},     {w.MenuItem3, "Свернуть", false},
            {w.N8, "", true},                     {w.N9, "О программе", true},
            {w.N7, "", true},                     {w.MenuItem4, "Выход", true},
        };
        QCOMPARE(w.popupMenu()->actions().size(), popup.size());
        for (int i = 0; i < popup.size(); ++i) {
            QCOMPARE(w.popupMenu()->actions().at(i), popup[i].action);
            // A separator carries no text: one with text reads as a titled section.
            QCOMPARE(popup[i].action->text(), popup[i].text);
            QCOMPARE(popup[i].action->isEnabled(), popup[i].enabled);
        }
        QVERIFY(w.N8->isSeparator());
        QVERIFY(w.N7->isSeparator());
        QCOMPARE(w.trayIcon()->toolTip(), QString("Будильник Таймер"));
        QCOMPARE(w.trayIcon()->contextMenu(), w.popupMenu());
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("alarm page")
            << 0
            << QStringList{"CSpinEdit4", "CSpinEdit5", "CSpinEdit6", "Edit2",     "CheckBox4", "ComboBox3",
                           "Button2",    "Button7",    "ComboBox4",  "CheckBox5", "CheckBox6"};
        QTest::newRow("timer page")
            << 1
            << QStringList{"CSpinEdit1", "CSpinEdit2", "CSpinEdit3", "CheckBox1", "Edit1", "CheckBox2",
                           "Button4",    "CheckBox3",  "ComboBox1",  "ComboBox2", "Button6"};
    }
    void tabOrder()
    {
        QFETCH(int, tab);
        QFETCH(QStringList, order);
        FormFixture f;
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        f.selectTab(tab);
        // Walk the focus chain from the first field of the page; only this page's
        // controls may come up, and in this order.
        QWidget* first = f.form->findChild<QWidget*>(order.first());
        f.form->activateWindow();
        first->setFocus();
        QStringList seen;
        QWidget* page = tab == 0 ? static_cast<QWidget*>(f.form->GroupBox2) : f.form->GroupBox1;
        for (int i = 0; i < 40 && seen.size() < order.size(); ++i) {
            QWidget* w = f.form->focusWidget();
            while (w && w->parentWidget() != page && w != f.form.get())
                w = w->parentWidget();
            if (w && w->parentWidget() == page && (seen.isEmpty() || seen.last() != w->objectName()))
                seen << w->objectName();
            QVERIFY(w);
            QTest::keyClick(f.form->focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order);
    }

    // The order a person meets the controls in, pressing Tab from the window's first focus:
    // the enabled one of Start and Stop, the tab row, the page on display, About, and round.
    void windowTabOrder_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("alarm page, idle")
            << 0 << false
            << QStringList{"Button1",   "TabControl1", "CSpinEdit4", "CSpinEdit5", "CSpinEdit6",
                           "Edit2",     "CheckBox4",   "ComboBox3",  "Button2",    "Button7",
                           "ComboBox4", "CheckBox5",   "CheckBox6",  "Button3"};
        QTest::newRow("timer page, running")
            << 1 << true
            << QStringList{"Button5",   "TabControl1", "CSpinEdit1", "CSpinEdit2", "CSpinEdit3",
                           "CheckBox1", "Edit1",       "CheckBox2",  "Button4",    "CheckBox3",
                           "ComboBox1", "ComboBox2",   "Button6",    "Button3"};
    }
    void windowTabOrder()
    {
        QFETCH(int, tab);
        QFETCH(bool, running);
        QFETCH(QStringList, order);
        FormFixture f;
        TForm1& w = *f.form;
        if (running)
            f.arm(tab, 0, 10, 0);
        else
            f.selectTab(tab);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QTRY_VERIFY(w.focusWidget());
        // The control a focused part (a spin field's editor, the tab bar) belongs to.
        const auto control = [&](QWidget* x) {
            while (x && x->parentWidget() != w.Client && x->parentWidget() != w.GroupBox1 &&
                   x->parentWidget() != w.GroupBox2)
                x = x->parentWidget();
            return x ? x->objectName() : QString();
        };
        QStringList seen;
        for (int i = 0; i <= order.size(); ++i) {
            seen << control(w.focusWidget());
            QTest::keyClick(w.focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(seen, order + QStringList{order.first()});
    }

    void windowFrame()
    {
        FormFixture f;
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QCOMPARE(f.form->Client->size(), QSize(283, 303));
        QCOMPARE(f.form->minimumSize(), f.form->maximumSize());
        QVERIFY(!(f.form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(f.form->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!f.form->windowIcon().isNull());
    }

    // The tab row ends before «О программе» beside it, whatever the style and however wide the
    // letters are drawn, and each tab stays inside the row.
    void tabRowClearsTheAboutButton_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<int>("pixels");
        for (const char* style : {"Fusion", "Windows"})
            for (int pixels : {11, 13, 16})
                QTest::addRow("%s, %d px", style, pixels) << QString(style) << pixels;
    }
    void tabRowClearsTheAboutButton()
    {
        QFETCH(QString, style);
        QFETCH(int, pixels);
        FormFixture f;
        std::unique_ptr<QStyle> theStyle(QStyleFactory::create(style));
        QVERIFY(theStyle);
        TTabControl* tabs = f.form->TabControl1;
        QTabBar* bar = tabs->tabBar();
        tabs->setStyle(theStyle.get());
        bar->setStyle(theStyle.get());
        QFont font = tabs->font();
        font.setPixelSize(pixels);
        tabs->setFont(font);
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        const int right = bar->mapTo(f.form->Client, QPoint(bar->width(), 0)).x();
        QVERIFY2(right <= f.form->Button3->x(), qPrintable(QString::number(right)));
        for (int i = 0; i < bar->count(); ++i)
            QVERIFY(bar->rect().contains(bar->tabRect(i)));
        if (pixels == 11) // the window's own size: whole texts, only the margins narrowed
            for (int i = 0; i < bar->count(); ++i)
                QVERIFY(bar->tabRect(i).width() >=
                        bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + 6);
    }

    // What a screen reader reads of a time field through the value interface: its bounds, and
    // after each change the number the guards left in it, as its text shows.
    void accessibleFieldValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<QString>("keys"); // "U" Up, "D" Down, digits typed
        QTest::addColumn<int>("value");
        const struct {
            const char *alarm, *timer;
            int maximum;
        } fields[] = {{"CSpinEdit4", "CSpinEdit1", 24}, {"CSpinEdit5", "CSpinEdit2", 59},
                      {"CSpinEdit6", "CSpinEdit3", 59}};
        for (const auto& f : fields)
            for (const char* name : {f.alarm, f.timer}) {
                const auto row = [&](const char* what, const char* keys, int value) {
                    QTest::addRow("%s, %s", name, what) << QString(name) << f.maximum << QString(keys) << value;
                };
                row("Up thrice", "UUU", 3);
                row("Up, Up, Down", "UUD", 1);
                row("Down at 0", "D", 0);
                row("typed past the bound", f.maximum == 24 ? "25" : "60", f.maximum);
                row("typed, then Up at the bound", f.maximum == 24 ? "24U" : "59U", f.maximum);
            }
    }
    void accessibleFieldValues()
    {
        QFETCH(QString, field);
        QFETCH(int, maximum);
        QFETCH(QString, keys);
        QFETCH(int, value);
        FormFixture f;
        auto* spin = f.form->findChild<TCSpinEdit*>(field);
        QVERIFY(spin);
        f.selectTab(spin->parentWidget() == f.form->GroupBox1 ? 1 : 0);
        f.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(spin);
        QVERIFY(iface);
        QAccessibleValueInterface* values = iface->valueInterface();
        QVERIFY(values);
        QCOMPARE(values->minimumValue().toInt(), 0);
        QCOMPARE(values->maximumValue().toInt(), maximum);
        QCOMPARE(values->currentValue().toInt(), 0);
        spin->setFocus();
        spin->selectAll();
        for (QChar key : keys) {
            if (key == u'U' || key == u'D')
                QTest::keyClick(spin, key == u'U' ? Qt::Key_Up : Qt::Key_Down);
            else
                QTest::keyClicks(spin, QString(key));
        }
        QCOMPARE(spin->Text(), QString::number(value));
        QCOMPARE(values->currentValue().toInt(), value);
        QCOMPARE(iface->text(QAccessible::Value), QString::number(value));
        // An emptied field shows no number: it reads as its lowest, which it turns into when
        // read, and the text is left as it is.
        spin->setText({});
        QCOMPARE(values->currentValue().toInt(), 0);
        QCOMPARE(spin->Text(), QString());
        // The window hidden takes the focus from the field, which then holds "0", before the
        // window goes (its handlers run no more during its destruction).
        f.form->hide();
        QCOMPARE(spin->Text(), QString("0"));
    }

    // Each drop-down list is named after the option above it, whatever it shows; what it shows
    // is its value. (Qt's own interface names a list by its text on Linux.)
    void accessibleListNames_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("option");
        const char* const lists[][3] = {{"alarm's action list", "ComboBox3", "CheckBox4"},
                                        {"alarm's launch list", "ComboBox4", "CheckBox5"},
                                        {"timer's action list", "ComboBox1", "CheckBox3"},
                                        {"timer's launch list", "ComboBox2", "CheckBox2"}};
        for (const auto& row : lists)
            QTest::newRow(row[0]) << QString(row[1]) << QString(row[2]);
    }
    void accessibleListNames()
    {
        QFETCH(QString, list);
        QFETCH(QString, option);
        FormFixture f;
        auto* combo = f.form->findChild<QComboBox*>(list);
        auto* box = f.form->findChild<QCheckBox*>(option);
        QVERIFY(combo && box);
        QCOMPARE(combo->parentWidget(), box->parentWidget());
        QVERIFY(box->y() < combo->y());
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::ComboBox);
        for (const QString& shown : {combo->currentText(), QStringLiteral("/home/someone/note.txt")}) {
            combo->setEditText(shown);
            QCOMPARE(iface->text(QAccessible::Name), box->text());
            QCOMPARE(iface->text(QAccessible::Value), shown);
        }
        // Its text field and popup list are its children, and the field is what has the focus
        // inside it, as in Qt's own.
        QCOMPARE(iface->childCount(), 2);
        QCOMPARE(iface->child(1)->object(), combo->lineEdit());
        QCOMPARE(iface->indexOfChild(iface->child(1)), 1);
        QCOMPARE(iface->child(0)->object(), static_cast<QObject*>(combo->view()));
        QCOMPARE(iface->focusChild()->object(), combo->lineEdit());
        QVERIFY(iface->state().expandable && !iface->state().expanded);
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }

    // Ctrl+Tab and Ctrl+PgDn select the next page, Ctrl+Shift+Tab and Ctrl+PgUp the one before,
    // from anywhere in the window, as a person's change (the buttons follow the clock on
    // display); from inside a page the focus goes to the new page's first control, from Start,
    // Stop and About beside the pages to the tab row, and on the tab row it stays. Wherever it
    // goes, a screen reader names the new page with it: the focus itself or a container it has
    // entered bears the page's name.
    void pageKeys_data()
    {
        QTest::addColumn<QString>("from"); // the control with the focus; "bar": the tab row
        QTest::addColumn<int>("on");       // the page on display
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("focus");
        const int ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
        const auto row = [](const char* name, const char* from, int on, Qt::Key key, int modifiers,
                            int page, const char* focus) {
            QTest::newRow(name) << QString(from) << on << int(key) << modifiers << page << QString(focus);
        };
        row("Ctrl+Tab in the alarm's seconds", "CSpinEdit6", 0, Qt::Key_Tab, ctrl, 1, "CSpinEdit1");
        row("Ctrl+PgDn in the alarm's action list", "ComboBox3", 0, Qt::Key_PageDown, ctrl, 1, "CSpinEdit1");
        row("Ctrl+Tab in the timer's message", "Edit1", 1, Qt::Key_Tab, ctrl, 0, "CSpinEdit4");
        row("Ctrl+Shift+Tab in the timer's hours", "CSpinEdit1", 1, Qt::Key_Backtab, ctrlShift, 0, "CSpinEdit4");
        row("Ctrl+Shift+Tab in the alarm's hours", "CSpinEdit4", 0, Qt::Key_Backtab, ctrlShift, 1, "CSpinEdit1");
        row("Ctrl+PgUp on the timer's «+»", "Button6", 1, Qt::Key_PageUp, ctrl, 0, "CSpinEdit4");
        row("Ctrl+Tab on the tab row", "bar", 0, Qt::Key_Tab, ctrl, 1, "bar");
        row("Ctrl+PgUp on the tab row", "bar", 0, Qt::Key_PageUp, ctrl, 1, "bar");
        row("Ctrl+Tab on Start", "Button1", 0, Qt::Key_Tab, ctrl, 1, "bar");
        row("Ctrl+PgDn on Start", "Button1", 0, Qt::Key_PageDown, ctrl, 1, "bar");
        // Stop is disabled on the page it leaves for: the focus is not passed along the chain.
        row("Ctrl+PgUp on Stop", "Button5", 1, Qt::Key_PageUp, ctrl, 0, "bar");
        row("Ctrl+Shift+Tab on Stop", "Button5", 1, Qt::Key_Backtab, ctrlShift, 0, "bar");
        row("Ctrl+Shift+Tab on About", "Button3", 0, Qt::Key_Backtab, ctrlShift, 1, "bar");
        row("Ctrl+PgDn on About", "Button3", 1, Qt::Key_PageDown, ctrl, 0, "bar");
    }
    void pageKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, on);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, page);
        QFETCH(QString, focus);
        FormFixture f;
        TForm1& w = *f.form;
        QTabBar* bar = w.TabControl1->tabBar();
        const auto named = [&](const QString& name) {
            return name == "bar" ? static_cast<QWidget*>(bar) : w.findChild<QWidget*>(name);
        };
        QWidget* start = named(from);
        QVERIFY(start);
        f.arm(1, 0, 10, 0); // the timer runs: Stop is enabled on its page only
        f.selectTab(on);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        start->setFocus();
        QCOMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(start, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w.TabControl1->TabIndex(), page);
        QCOMPARE(w.GroupBox1->isVisible(), page == 1);
        QCOMPARE(w.GroupBox2->isVisible(), page == 0);
        QCOMPARE(w.Button5->isEnabled(), page == 1);
        QCOMPARE(QApplication::focusWidget(), named(focus));
        const QString pageName = w.TabControl1->Tabs().at(page);
        QStringList names;
        for (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
             a && a->role() != QAccessible::Application; a = a->parent())
            names << a->text(QAccessible::Name);
        QVERIFY2(names.contains(pageName), qPrintable(names.join(" < ")));
    }

    // The page keys are the main window's: a box open over it, or another of the program's
    // windows in front, takes them as its own keys and the page stays.
    void pageKeysStayInTheirWindow_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("a box open over the window") << true;
        QTest::newRow("another window in front") << false;
    }
    void pageKeysStayInTheirWindow()
    {
        QFETCH(bool, modal);
        FormFixture f;
        TForm1& w = *f.form;
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Button1->setFocus();
        QMessageBox box(QMessageBox::Information, "Будильник таймер", "Готово!", QMessageBox::Ok,
                        modal ? &w : nullptr);
        box.setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        box.show();
        box.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::activeWindow(), &box, 2000);
        const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
            {Qt::Key_Tab, Qt::ControlModifier},
            {Qt::Key_PageDown, Qt::ControlModifier},
            {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_PageUp, Qt::ControlModifier},
        };
        for (const auto& [key, modifiers] : keys) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            QCOMPARE(w.TabControl1->TabIndex(), 0);
            QVERIFY(w.GroupBox2->isVisible());
        }
        QCOMPARE(QApplication::activeWindow(), &box);
    }

    // Switching to the timer tab shows its page exactly where the alarm page was.
    void timerPageCoversAlarmPage()
    {
        FormFixture f;
        f.selectTab(1);
        QVERIFY(!f.form->GroupBox1->isHidden());
        QVERIFY(f.form->GroupBox2->isHidden());
        QCOMPARE(f.form->GroupBox1->geometry(), QRect(4, 24, 261, 241));
    }
};

QTEST_MAIN(LayoutTest)
#include "tst_window_layout.moc"
