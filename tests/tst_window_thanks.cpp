// The thanks window (TForm2) and the commands that open it: its layout, texts, copy buttons,
// links, pictures and accessibility; on the tests' fakes, off screen.
#include "AuthorDetails.h"
#include "Fakes.h"
#include "Unit2.h"

#include <QAccessible>
#include <QClipboard>
#include <QImageReader>
#include <QtTest>

// Checks the thanks window from two sides: the layout, copy and link tests build a lone TForm2 on
// a FakeOs and read its widgets, while aboutCommands joins it to a main form through Windows and
// drives both. A test with a _data twin runs once per row and builds its objects afresh, so rows
// share only process-wide state such as the clipboard. What a link click opens is read back from
// the fake's calls list. The picture test needs no window: it decodes the built-in images, then
// reads their raw headers.
class ThanksTest : public QObject
{
    Q_OBJECT

    struct Windows {
        // The order of these two members matters: thanks is built from f.os, so f must be
        // constructed first and destroyed last.
        FormFixture f;
        TForm2 thanks{f.os};
        Windows() { f.form->setThanksWindow(&thanks); }
    };

private slots:
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        // Holds x, y, width and height, but layout() compares only the corner and the height; a
        // label may be wider than its row says.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Image1") << "Image1" << QRect(-8, 48, 372, 246) << "" << "";
        QTest::newRow("Label1") << "Label1" << QRect(8, 56, 264, 13)
                                << "WebMoney cчета для благотворительности: " << "";
        QTest::newRow("Label2") << "Label2" << QRect(0, 161, 308, 14)
                                << "Сайт разработчика " + QString::fromUtf16(AuthorDetails::SiteHost)
                                << "Кликни и перейдешь на сайт разработчика";
        QTest::newRow("Label3") << "Label3" << QRect(0, 0, 308, 50) << TForm2::Quote() << "Помогите =(";
        QTest::newRow("Label5") << "Label5" << QRect(20, 102, 252, 47)
                                << QString::fromUtf16(AuthorDetails::FullName)
                                << "Автор программы, можешь кликнуть)";
        QTest::newRow("Edit1") << "Edit1" << QRect(17, 75, 88, 21)
                               << QString::fromUtf16(AuthorDetails::RoubleAccount) << "Для патриотов";
        QTest::newRow("Edit2") << "Edit2" << QRect(158, 75, 88, 21)
                               << QString::fromUtf16(AuthorDetails::DollarAccount) << "Для валюты";
        QTest::newRow("Button1") << "Button1" << QRect(105, 72, 41, 25) << "ctrl+c"
                                 << "Копировать номер счета в буфер обмена";
        QTest::newRow("Button2") << "Button2" << QRect(246, 72, 41, 25) << "ctrl+c"
                                 << "Копировать номер счета в буфер обмена";
    }
    // Finds the widget by its object name, so renaming an object breaks its row even if the member
    // keeps its name.
    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, place);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        FakeOs os;
        TForm2 w(os);
        auto* c = w.findChild<QWidget*>(name);
        QVERIFY(c);
        QCOMPARE(c->pos(), place.topLeft());
        QCOMPARE(c->height(), place.height());
        // The widget's real type picks the checks; one that is none of the three is held only to
        // its place and hint.
        if (auto* l = qobject_cast<QLabel*>(c)) {
            QCOMPARE(l->text(), text);
            // Text widths depend on the fonts installed, so no fixed width is demanded: the label
            // must either hold its whole text on one line or be allowed to wrap it.
            QVERIFY(l->width() >= l->sizeHint().width() || l->wordWrap());
        } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
            QCOMPARE(e->text(), text);
            QVERIFY(e->isReadOnly());
        } else if (auto* b = qobject_cast<QPushButton*>(c)) {
            QCOMPARE(b->text(), text);
        }
        // Rows with an empty hint are checked too: those widgets must have no tooltip at all.
        QCOMPARE(c->toolTip(), hint);
    }

    void window()
    {
        FakeOs os;
        TForm2 w(os);
        QCOMPARE(w.windowTitle(), QString("\"Сказать спасибо\""));
        // The length counts the two quotation marks that belong to the title: 15 characters
        // between them make 17.
        QCOMPARE(w.windowTitle().size(), 17);
        QCOMPARE(TForm2::Quote().size(), 84);
        // The 40 characters include the blank after the colon, so trimming the text fails here.
        QCOMPARE(w.Label1->text().size(), 40);
        QCOMPARE(w.size(), QSize(308, 175));
        // Equal limits mean the user can't resize the window. The picture relies on its edge for
        // clipping: placed at -8, 48 with 372 by 246, it reaches to 364, 294, well past 308 by
        // 175.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(w.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(w.Label1->font().bold());
        QVERIFY(w.Label3->font().bold());
        QVERIFY(w.Label2->font().italic() && w.Label2->font().underline() && w.Label2->font().bold());
        QCOMPARE(w.Label5->font().family(), QString("Times New Roman"));
        // Building the window must not show it; that is left to the commands.
        QVERIFY(w.isHidden());
        // The picture lies beneath every label.
        const QObjectList kids = w.children();
        // Qt keeps children in stacking order, the lowest first, so a smaller index means being
        // drawn earlier and covered by what follows.
        QVERIFY(kids.indexOf(w.Image1) < kids.indexOf(w.Label1));
    }

    // One capital Latin letter and exactly twelve digits, 13 characters in all; the anchors reject
    // blanks or other text around the number.
    void accountsLookLikeAccounts()
    {
        const QRegularExpression account("^[A-Z][0-9]{12}$");
        QVERIFY(account.match(QString::fromUtf16(AuthorDetails::RoubleAccount)).hasMatch());
        QVERIFY(account.match(QString::fromUtf16(AuthorDetails::DollarAccount)).hasMatch());
    }

    // A copy button clicked, or pressed with Return or the keypad's Enter while it has the
    // focus; the account's field shows it from its first letter.
    void copyButtons_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("key"); // 0: a click
        QTest::newRow("rouble") << 1 << 0;
        QTest::newRow("dollar") << 2 << 0;
        QTest::newRow("rouble, Return") << 1 << int(Qt::Key_Return);
        QTest::newRow("dollar, keypad Enter") << 2 << int(Qt::Key_Enter);
    }
    void copyButtons()
    {
        QFETCH(int, button);
        QFETCH(int, key);
        FakeOs os;
        TForm2 w(os);
        // A known other text goes in first, or a button that does nothing could pass on what an
        // earlier row left in the clipboard.
        QGuiApplication::clipboard()->setText("something else");
        QLineEdit* field = button == 1 ? w.Edit1 : w.Edit2;
        QPushButton* copy = button == 1 ? w.Button1 : w.Button2;
        // A key of 0 stands for the mouse. For the keypad's Enter the modifier is sent along, as a
        // real keyboard would do.
        if (key == 0)
            copy->click();
        else
            QTest::keyClick(copy, Qt::Key(key),
                            key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // The clipboard belongs to the desktop and may change with a delay, so the comparison is
        // retried while events are processed.
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), field->text());
        // Without this, an empty field and an empty clipboard would count as a good copy.
        QVERIFY(!field->text().isEmpty());
        QCOMPARE(field->cursorPosition(), 0);
    }

    // A link opens once for a click on it: pressed and released over it, with the left button.
    void links_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("gesture");
        // An empty list means that the gesture must leave no recorded call whatsoever.
        QTest::addColumn<QStringList>("opened");
        const QString site = "url:" + QString::fromUtf16(AuthorDetails::SiteUrl);
        const QString author = "url:" + QString::fromUtf16(AuthorDetails::PageUrl);
        QTest::newRow("site, click") << "Label2" << "click" << QStringList{site};
        QTest::newRow("author, click") << "Label5" << "click" << QStringList{author};
        QTest::newRow("site, released elsewhere") << "Label2" << "press, release outside" << QStringList{};
        QTest::newRow("site, pressed elsewhere") << "Label2" << "press outside, release" << QStringList{};
        QTest::newRow("site, right button") << "Label2" << "right click" << QStringList{};
    }
    void links()
    {
        QFETCH(QString, label);
        QFETCH(QString, gesture);
        QFETCH(QStringList, opened);
        FakeOs os;
        TForm2 w(os);
        w.show();
        // The window has to be on screen before mouse events are sent to it.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* l = w.findChild<QLabel*>(label);
        const QPoint inside = l->rect().center();
        // Three label heights below the centre: for Label2, 14 high, that is 42 pixels down and
        // clear of the label.
        const QPoint outside = inside + QPoint(0, l->height() * 3);
        if (gesture == "click") {
            QTest::mouseClick(l, Qt::LeftButton, {}, inside);
        } else if (gesture == "press, release outside") {
            // The release goes to the label although it lies outside, because Qt keeps sending
            // mouse events to the widget that took the press. The label must therefore judge the
            // position itself.
            QTest::mousePress(l, Qt::LeftButton, {}, inside);
            QTest::mouseRelease(l, Qt::LeftButton, {}, outside);
        } else if (gesture == "press outside, release") {
            // Here the label gets a release without having had a press, and must not take it for a
            // click.
            QTest::mousePress(&w, Qt::LeftButton, {}, l->mapTo(&w, outside));
            QTest::mouseRelease(l, Qt::LeftButton, {}, inside);
        } else if (gesture == "right click") {
            QTest::mouseClick(l, Qt::RightButton, {}, inside);
        }
        // Comparing the whole list catches a link opened twice as well as any other call the
        // window made since it was built.
        QCOMPARE(os.calls, opened);
    }

    // Screen readers announce it as a dialog.
    void accessibleAsADialog()
    {
        FakeOs os;
        TForm2 w(os);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&w);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::Dialog);
        QCOMPARE(a->text(QAccessible::Name), QString("\"Сказать спасибо\""));
    }

    // The three About commands show one and the same window, without the main one.
    void aboutCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("button") << "Button3";
        QTest::newRow("main menu") << "N2";
        QTest::newRow("tray menu") << "N9";
    }
    // Walks one window pair through opening, minimizing, reopening, closing and opening again;
    // each step starts from the state the previous one left.
    void aboutCommands()
    {
        QFETCH(QString, command);
        Windows w;
        TForm1& main = *w.f.form;
        main.show();
        main.setWindowState(Qt::WindowMinimized); // into the tray
        QVERIFY(main.isHidden());
        const auto run = [&] {
            // The button's handler is called directly, while the menu items are triggered as
            // actions and so also prove that they are connected.
            if (command == "Button3")
                main.Button3Click(main.Button3);
            else
                (command == "N2" ? main.N2 : main.N9)->trigger();
        };
        run();
        QVERIFY(w.thanks.isVisible());
        QVERIFY(main.isHidden());
        // The 800 by 600 picture goes into 372 by 246. Height is the tighter limit: 246 / 600 =
        // 0.41, and 800 * 0.41 = 328; filling the width would need a height of 279.
        QCOMPARE(w.thanks.Image1->pixmap().size(), QSize(328, 246)); // scaled to fit, proportions kept
        w.thanks.setWindowState(Qt::WindowMinimized); // by a window manager ignoring the hint
        run(); // again: back to normal, still the one window, and nothing else opened
        QVERIFY(!(w.thanks.windowState() & Qt::WindowMinimized));
        // Collects visible top-level windows only, since the hidden main form is still among the
        // application's widgets.
        QList<QWidget*> shown;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible())
                shown << t;
        QCOMPARE(shown, QList<QWidget*>{&w.thanks});
        // Closing may only hide the window: it is a member of Windows, not a heap object, and the
        // next run() shows it again.
        w.thanks.close();
        QVERIFY(w.thanks.isHidden());
        QVERIFY(main.isHidden());
        QVERIFY(main.trayIcon() != nullptr); // closing it leaves the program alone
        run();
        QVERIFY(w.thanks.isVisible());
        QCOMPARE(w.thanks.Edit1->text(), QString::fromUtf16(AuthorDetails::RoubleAccount));
    }

    void pictures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QSize>("size");
        QTest::newRow("main icon") << ":/icons/main.png" << QSize(64, 64);
        QTest::newRow("thanks icon") << ":/icons/thanks.png" << QSize(64, 64);
        QTest::newRow("thanks picture") << ":/icons/thanks_picture.png" << QSize(800, 600);
    }
    void pictures()
    {
        QFETCH(QString, file);
        QFETCH(QSize, size);
        QImageReader reader(file);
        // A failed read gives a null image of size 0 by 0, so a missing or broken file fails at
        // the size check.
        const QImage image = reader.read();
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        // The PNG header itself: 8-bit RGBA (colour type 6), not interlaced.
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 29 bytes reach exactly to the end of the first chunk's data: 8 of signature, 4 of
        // length, 4 of type and 13 of IHDR. A palette image can have transparency too, so the
        // alpha check above doesn't settle the format.
        const QByteArray head = f.read(29);
        QCOMPARE(head.mid(1, 3), QByteArray("PNG"));
        // The cast through uchar makes the byte compare as a number from 0 to 255, even where char
        // is signed.
        QCOMPARE(int(uchar(head[24])), 8);
        QCOMPARE(int(uchar(head[25])), 6);
        QCOMPARE(int(uchar(head[28])), 0);
    }
};

QTEST_MAIN(ThanksTest)
#include "tst_window_thanks.moc"
