// The real window on a real X server, with the real clock, tick source and
// message box: what a person sees, second by second.
#include "clock/TickSource.h"
#include "Fakes.h"
#include "ui/Application.h"
#include "ui/Fonts.h"
#include "ui/ProgramWindows.h"
#include "widgets/TimeLabel.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest>

class RealWindowTest : public QObject
{
    Q_OBJECT

    WiredServices<SystemClock, QtDialogs> wired;

    std::unique_ptr<TForm1> showForm()
    {
        auto form = std::make_unique<TForm1>(wired.services());
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs a real X server");
        installFonts();
    }

    void windowAtStart()
    {
        auto form = showForm();
        QVERIFY(form);
        QCOMPARE(form->windowTitle(), QString("БудильникТаймер"));
        QCOMPARE(form->Client->size(), QSize(283, 303));
        QCOMPARE(form->Client->mapTo(form.get(), QPoint(0, 0)).y(), form->menuBar()->height());
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(form->Label1->text().startsWith("Текщее время:   "));
        QVERIFY(!form->alarmStarted->isVisible() && !form->timerStarted->isVisible());
        QVERIFY(form->GroupBox2->isVisible() && !form->GroupBox1->isVisible());
        QCOMPARE(form->ComboBox3->currentText(), QString("нет действия"));
        QVERIFY(form->Button1->isEnabled() && !form->Button5->isEnabled());
        QVERIFY(form->MenuItem3->isEnabled() && form->N9->isEnabled() && form->MenuItem4->isEnabled());
        QVERIFY(!form->MenuItem2->isEnabled() && !form->N5->isEnabled() && !form->N6->isEnabled());
        // Centred on the screen.
        const QRect screen = form->screen()->availableGeometry();
        QVERIFY(qAbs(form->geometry().center().x() - screen.center().x()) <= 20);
    }

    // The top line changes just after each wall-clock second boundary, one second at a time.
    void topLineFollowsTheSeconds()
    {
        auto form = showForm();
        QVERIFY(form);
        QStringList lines;
        QList<int> lateness;
        connect(form->tickSource(), &TickSource::Timer, form.get(), [&] {
            lines << form->Label1->text();
            lateness << QTime::currentTime().msec();
        });
        QTRY_VERIFY_WITH_TIMEOUT(lines.size() >= 4, 6000);
        for (int i = 1; i < lines.size(); ++i) {
            const QTime a = QTime::fromString(lines[i - 1].mid(16), "hh:mm:ss");
            const QTime b = QTime::fromString(lines[i].mid(16), "hh:mm:ss");
            QCOMPARE(a.secsTo(b) == 1 || a.secsTo(b) == -86399, true);
        }
        for (int ms : lateness)
            QVERIFY2(ms < 200, qPrintable(QString::number(ms))); // loose: a busy CI machine
    }

    // A new time repaints only the characters that changed (in every widget under them), and
    // the screen then shows what a repaint of the whole line shows.
    void topLineRepaintsOnlyTheChange_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("firstChanged"); // in the time; -1: the whole line is repainted
        QTest::newRow("a second") << "07:05:08" << "07:05:09" << 7;
        QTest::newRow("ten seconds") << "07:05:09" << "07:05:10" << 6;
        QTest::newRow("an hour") << "07:59:59" << "08:00:00" << 1;
        QTest::newRow("a day") << "23:59:59" << "00:00:00" << 0;
        QTest::newRow("a wider time") << "23:59:59" << "100:00:00" << -1;
    }
    void topLineRepaintsOnlyTheChange()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, firstChanged);
        auto form = showForm();
        QVERIFY(form);
        form->tickSource()->stop(); // the test sets the line itself
        TimeLabel* line = form->Label1;
        const QString head = "Текщее время:   ";
        line->showText(head + from);
        line->repaint();

        struct PaintSpy : QObject {
            QWidget* window;
            QRegion painted; // in the window's coordinates
            bool eventFilter(QObject* o, QEvent* e) override
            {
                auto* w = qobject_cast<QWidget*>(o);
                if (e->type() == QEvent::Paint && w && w->window() == window)
                    painted += static_cast<QPaintEvent*>(e)->region().translated(w->mapTo(window, QPoint()));
                return false;
            }
        } spy;
        spy.window = form.get();
        qApp->installEventFilter(&spy);
        line->showText(head + to);
        QTRY_VERIFY(!spy.painted.isEmpty());
        QTest::qWait(50); // anything else that would be painted with it
        qApp->removeEventFilter(&spy);

        const QRect lineRect(line->mapTo(form.get(), QPoint()), line->size());
        const QRect painted = spy.painted.boundingRect();
        QVERIFY2(lineRect.contains(painted), "nothing outside the line");
        if (firstChanged < 0) {
            QCOMPARE(painted, lineRect);
        } else {
            // From just before the first changed character to the line's end.
            const qreal x = QFontMetricsF(line->font()).horizontalAdvance(head + to.left(firstChanged));
            const int left = painted.left() - lineRect.left();
            QVERIFY2(left <= x && left >= x - 4, qPrintable(QString("%1 from %2").arg(left).arg(x)));
            QCOMPARE(painted.right(), lineRect.right());
        }

        const auto onScreen = [&] {
            return form->screen()->grabWindow(form->winId(), lineRect.x(), lineRect.y(),
                                              lineRect.width(), lineRect.height()).toImage();
        };
        const QImage afterChange = onScreen();
        line->repaint();
        QCOMPARE(afterChange, onScreen());
    }

    // Start a three-second timer with the message option, as a person would.
    void timerEndToEnd()
    {
        auto form = showForm();
        QVERIFY(form);
        QTest::mouseClick(form->TabControl1->tabBar(), Qt::LeftButton, {},
                          form->TabControl1->tabBar()->tabRect(1).center());
        QVERIFY(form->GroupBox1->isVisible());
        form->CSpinEdit3->setFocus();
        form->CSpinEdit3->selectAll();
        QTest::keyClicks(form->CSpinEdit3, "3");
        click(form->CheckBox1);
        QVERIFY(form->CheckBox1->isChecked());

        QString title, text, leftWhileOpen;
        bool lampWhileOpen = true;
        qint64 shownAfterMs = -1;
        QElapsedTimer sinceStart;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || shownAfterMs >= 0)
                return;
            shownAfterMs = sinceStart.elapsed();
            title = box->windowTitle();
            text = box->text();
            leftWhileOpen = form->Label15->text();
            lampWhileOpen = form->timerStarted->isVisible();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);

        QStringList shownLeft;
        connect(form->tickSource(), &TickSource::Timer, form.get(),
                [&] { shownLeft << form->Label15->text(); });
        sinceStart.start();
        click(form->Button1);
        QVERIFY(!form->Button1->isEnabled());
        QVERIFY(form->Button5->isEnabled());
        QVERIFY(form->timerStarted->isVisible());
        QCOMPARE(form->Label11->text(), QString("00:00:03"));

        QTRY_VERIFY_WITH_TIMEOUT(shownAfterMs >= 0, 6000);
        QVERIFY2(shownAfterMs >= 1900 && shownAfterMs <= 3500, qPrintable(QString::number(shownAfterMs)));
        QCOMPARE(title, QString("Будильник таймер"));
        QCOMPARE(text, QString("Готово!"));
        QCOMPARE(leftWhileOpen, QString("--:--:--"));
        QVERIFY(!lampWhileOpen);
        QCOMPARE(shownLeft.mid(0, 2), QStringList({"00:00:02", "00:00:01"}));
        QTRY_VERIFY(form->Button1->isEnabled());
        QVERIFY(!form->Button5->isEnabled());
        QCOMPARE(form->Label11->text(), QString("--:--:--"));
    }

    // Stay on top is switched on the native window as it is: same window, still on screen.
    void stayOnTopKeepsTheNativeWindow()
    {
        auto form = showForm();
        QVERIFY(form);
        const WId id = form->winId();
        const QPoint place = form->pos();
        for (bool on : {true, false, true}) {
            form->N3->trigger();
            QCOMPARE(form->N3->isChecked(), on);
            QCOMPARE(bool(form->windowHandle()->flags() & Qt::WindowStaysOnTopHint), on);
            QCOMPARE(bool(form->windowFlags() & Qt::WindowStaysOnTopHint), on);
            QCOMPARE(form->winId(), id);
            QVERIFY(form->isVisible());
            QCOMPARE(form->pos(), place);
        }
    }

    // A clock that completes while the window is in the tray or minimised shows its real
    // message box, and the window stays where it was, during the box and after it.
    void completesWhileHidden_data()
    {
        QTest::addColumn<bool>("trayOption");
        QTest::newRow("in the tray") << true;
        QTest::newRow("minimised on the task bar") << false;
    }
    void completesWhileHidden()
    {
        QFETCH(bool, trayOption);
        auto form = showForm();
        QVERIFY(form);
        form->TabControl1->tabBar()->setCurrentIndex(1);
        form->CSpinEdit3->setText("1");
        form->CheckBox1->setChecked(true);
        if (!trayOption)
            form->N4->trigger();
        QCOMPARE(form->N4->isChecked(), trayOption);
        form->setWindowState(Qt::WindowMinimized);
        QCOMPARE(form->isHidden(), trayOption);
        form->Button1Click(form->Button1);
        QVERIFY(form->timerStarted->Visible());

        struct Seen {
            bool box = false, hidden = false, minimised = false;
            QString text;
        } seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen.box)
                return;
            seen = {true, form->isHidden(), bool(form->windowState() & Qt::WindowMinimized), box->text()};
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(seen.box, 6000);
        QCOMPARE(seen.text, QString("Готово!"));
        QCOMPARE(seen.hidden, trayOption);
        QVERIFY(seen.minimised);
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTest::qWait(300); // nothing brings the window back late either
        QVERIFY(!form->timerStarted->Visible());
        QCOMPARE(form->isHidden(), trayOption);
        QVERIFY(form->windowState() & Qt::WindowMinimized);
        QCOMPARE(form->MenuItem2->isEnabled(), true);
        QCOMPARE(form->MenuItem3->isEnabled(), !trayOption);
    }

    // Every box is a window of its own, not one the window manager would hide, minimise or
    // move with the main window: it stays on screen while the main window goes to the tray,
    // and the program's modality holds. The open-file dialog still gives back the file.
    void boxesAreWindowsOfTheirOwn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message") << "message";
        QTest::newRow("exception box") << "error";
        QTest::newRow("open-file dialog") << "file";
    }
    void boxesAreWindowsOfTheirOwn()
    {
        QFETCH(QString, kind);
        auto form = showForm();
        QVERIFY(form);
        const QString file = QCoreApplication::applicationFilePath();
        struct Seen {
            bool box = false, transient = true, window = false, modal = false, sameIcon = false;
            bool onScreenInTray = false, onScreenShownAgain = false;
        } seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible())
                return;
            if (!seen.box) {
                seen.box = true;
                seen.transient = box->windowHandle()->transientParent() != nullptr;
                seen.window = box->windowType() == Qt::Window;
                seen.modal = box->windowModality() == Qt::ApplicationModal;
                seen.sameIcon = box->windowIcon().cacheKey() == form->windowIcon().cacheKey();
                form->MenuItem3->trigger(); // «Свернуть»: into the tray
                seen.onScreenInTray = form->isHidden() && box->isVisible();
                form->MenuItem2->trigger(); // «Показать»
                seen.onScreenShownAgain = form->isVisible() && box->isVisible() &&
                                          QApplication::activeModalWidget() == box;
            }
            // Answered until it has closed. The file's name goes into the name field as a
            // person types it: selectFile() leaves a field that has the focus alone, and on a
            // busy machine the dialog may already have it here, so an accept found no file.
            if (auto* dialog = qobject_cast<QFileDialog*>(box)) {
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (!name) {
                    dialog->reject(); // no field to type in: the file compared below is missing
                    return;
                }
                name->setText(file);
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
            }
        });
        poll.start(20);
        QString chosen;
        if (kind == "message")
            wired.dialogs.showMessage(form.get(), "Готово!");
        else if (kind == "error")
            wired.dialogs.showError(form.get(), "Ошибка.");
        else
            chosen = wired.dialogs.getOpenFileName(form.get());
        QVERIFY(seen.box);
        QVERIFY2(!seen.transient, "the box is transient for another window");
        QVERIFY(seen.window);
        QVERIFY(seen.modal);
        QVERIFY(seen.sameIcon);
        QVERIFY2(seen.onScreenInTray, "the box left the screen with the main window");
        QVERIFY2(seen.onScreenShownAgain, "«Показать» lost the box");
        if (kind == "file")
            QCOMPARE(chosen, file);
    }

    // With «Поверх окон» on, every window the program opens stays on top as the main window
    // does, or it would open under it; with it off again, they are ordinary windows.
    void windowsFollowStayOnTop_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("onTop");
        for (const char* kind : {"message", "error", "file", "thanks"}) {
            QTest::addRow("%s, on", kind) << QString(kind) << true;
            QTest::addRow("%s, on then off", kind) << QString(kind) << false;
        }
    }
    void windowsFollowStayOnTop()
    {
        QFETCH(QString, kind);
        QFETCH(bool, onTop);
        auto form = showForm();
        QVERIFY(form);
        QWidget thanks;
        thanks.setWindowFlags(Qt::Dialog);
        form->setThanksWindow(&thanks);
        form->N3->trigger();
        if (!onTop)
            form->N3->trigger();
        QCOMPARE(form->N3->isChecked(), onTop);

        const auto hinted = [](QWidget* w) {
            return bool(w->windowFlags() & Qt::WindowStaysOnTopHint) &&
                   (!w->windowHandle() || w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        };
        if (kind == "thanks") {
            form->Button3Click(form->Button3);
            QVERIFY(QTest::qWaitForWindowExposed(&thanks));
            QCOMPARE(hinted(&thanks), onTop);
            form->N3->trigger(); // switched while the thanks window is open
            QCOMPARE(hinted(&thanks), !onTop);
            QVERIFY(thanks.isVisible());
            return;
        }
        int seen = -1;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || seen >= 0 || !box->isVisible())
                return;
            seen = hinted(box);
            box->close();
        });
        poll.start(20);
        if (kind == "message")
            wired.dialogs.showMessage(form.get(), "Готово!");
        else if (kind == "error")
            wired.dialogs.showError(form.get(), "Ошибка.");
        else
            wired.dialogs.getOpenFileName(form.get());
        QCOMPARE(seen, int(onTop));
    }

    // Every box fits the screen's available area with its button on it, whatever its text; a
    // text too long scrolls inside the box, whole. A short text makes the box it always was,
    // wide enough for its caption.
    void boxFitsTheScreen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short") << QString("Готово!") << false;
        QTest::newRow("a few lines") << QString("Проснуться\nи петь").repeated(3) << false;
        QTest::newRow("one very long line") << QString("слово ").repeated(6000) << true;
        QTest::newRow("many lines") << QString("строка\n").repeated(400) << true;
        QTest::newRow("a word with no break") << QString("ж").repeated(5000) << true;
    }
    void boxFitsTheScreen()
    {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        auto form = showForm();
        QVERIFY(form);
        const QRect area = form->screen()->availableGeometry();
        struct Seen {
            bool box = false, fits = false, buttonOnScreen = false, scrolls = false, whole = false;
            QString size;
            int width = 0;
        } seen;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || seen.box || !QTest::qWaitForWindowExposed(box))
                return;
            seen.box = true;
            const QRect frame = box->frameGeometry();
            seen.size = QString("%1x%2 at %3,%4").arg(frame.width()).arg(frame.height())
                            .arg(frame.x()).arg(frame.y());
            seen.width = box->width();
            seen.fits = area.contains(frame);
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            seen.buttonOnScreen = ok->isVisible() &&
                                  area.contains(QRect(ok->mapToGlobal(QPoint()), ok->size()));
            auto* view = box->findChild<QPlainTextEdit*>("alarm_msgbox_text");
            seen.scrolls = view && view->isVisible();
            seen.whole = seen.scrolls ? view->toPlainText() == text
                                      : box->findChild<QLabel*>("qt_msgbox_label")->text() == text;
            ok->click();
        });
        poll.start(20);
        wired.dialogs.showMessage(form.get(), text);
        QVERIFY(seen.box);
        QVERIFY2(seen.fits, qPrintable(seen.size));
        QVERIFY(seen.buttonOnScreen);
        QCOMPARE(seen.scrolls, scrolls);
        QVERIFY(seen.whole);
        // The caption in a title bar's bold face, with room for its icon and close button.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        QVERIFY(seen.width >= QFontMetrics(titleFont).horizontalAdvance("Будильник таймер") + 64);
    }

    // Qt's own texts are Russian like the program's: the box's button and the open-file
    // dialog, whatever the locale.
    void qtTextsInRussian()
    {
        auto form = showForm();
        QVERIFY(form);
        QStringList texts;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || !texts.isEmpty())
                return;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->isVisible())
                    texts << label->text();
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>())
                if (button->isVisible() && !button->text().isEmpty())
                    texts << button->text();
            box->close();
        });
        poll.start(20);
        wired.dialogs.getOpenFileName(form.get());
        QVERIFY(!texts.isEmpty());
        for (const char* english : {"Look in:", "File name:", "Files of type:", "&Open", "Open", "Cancel"})
            QVERIFY2(!texts.contains(english), qPrintable(texts.join('|')));
        QVERIFY2(texts.contains("Отмена"), qPrintable(texts.join('|')));
    }

    // An alarm a few seconds ahead completes in the tick that reaches its time.
    void alarmEndToEnd()
    {
        auto form = showForm();
        QVERIFY(form);
        form->CheckBox6->setChecked(true);
        const QTime target = QTime::currentTime().addSecs(3);
        form->CSpinEdit4->setText(QString::number(target.hour()));
        form->CSpinEdit5->setText(QString::number(target.minute()));
        form->CSpinEdit6->setText(QString::number(target.second()));
        click(form->Button1);

        QStringList left;
        QString currentInBox;
        connect(form->tickSource(), &TickSource::Timer, form.get(),
                [&] { left << form->Label17->text(); });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            left << "box";
            currentInBox = form->Label1->text().mid(16);
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        QTRY_VERIFY_WITH_TIMEOUT(left.contains("box"), 6000);
        QCOMPARE(currentInBox, target.toString("hh:mm:ss"));
        QVERIFY(left.size() >= 2);
        QCOMPARE(left.at(left.indexOf("box") - 1), QString("00:00:01"));
        QCOMPARE(form->Label17->text(), QString("--:--:--"));
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    if (!app.installQtTranslation())
        qWarning("Qt's Russian translation is missing");
    RealWindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_real.moc"
