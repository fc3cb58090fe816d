// The main window's states through the window on the tests' fakes: minimised, to the tray and
// back, with the window manager's reports in any order, the tray's entries, stay on top, Return.
#include "Fakes.h"
#include "ui/PlaceKeeper.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>

namespace {
// Stands for a window manager with no change to report: the platform's state reports for the
// window never reach it.
struct NoStateReports : QObject {
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override
    {
        return event->type() == QEvent::WindowStateChange && event->spontaneous();
    }
};

void bringTo(FormFixture& f, const QString& state)
{
    TForm1& w = *f.form;
    w.show();
    if (state == "minimised") {
        w.N4->trigger(); // only reachable with the tray option off
        w.setWindowState(Qt::WindowMinimized);
    } else if (state == "tray") {
        w.setWindowState(Qt::WindowMinimized);
    }
    // The platform's reports of these changes arrive, as they do on a desktop before the
    // user's next step.
    QCoreApplication::processEvents();
}

void perform(FormFixture& f, const QString& event)
{
    TForm1& w = *f.form;
    if (event == "minimise")
        w.setWindowState(w.windowState() | Qt::WindowMinimized);
    else if (event == "maximise")
        w.setWindowState(Qt::WindowMaximized);
    else if (event == "full screen")
        w.setWindowState(Qt::WindowFullScreen);
    else if (event == "restore")
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    else if (event == "Свернуть")
        w.MenuItem3->trigger();
    else if (event == "Показать")
        w.MenuItem2->trigger();
    else if (event == "double click")
        w.TrayIcon1DblClick(w.trayIcon());
    else if (event == "close")
        w.close();
    else if (event == "Выход")
        w.MenuItem4->trigger();
    else if (event == "session end")
        w.EndSession();
    else if (event.startsWith("report ")) {
        // The window manager reports a state, as the platform delivers it: the window's state
        // is recorded, then the window hears of the change, spontaneously.
        const Qt::WindowStates old = w.windowState();
        const Qt::WindowStates now = event == "report minimised" ? Qt::WindowMinimized
                                   : event == "report maximised" ? Qt::WindowMaximized
                                                                 : Qt::WindowNoState;
        w.overrideWindowState(now);
        QWindowStateChangeEvent change(old);
        QSpontaneKeyEvent::setSpontaneous(&change);
        qApp->notify(&w, &change);
    } else if (event == "confirmed") {
        // The window manager reports the state the program asked for: the native window hears
        // of it, the window's own state already is that one. What the platform had to say
        // before has been heard.
        QCoreApplication::processEvents();
        QWindowStateChangeEvent change(Qt::WindowMinimized);
        QSpontaneKeyEvent::setSpontaneous(&change);
        qApp->notify(w.windowHandle(), &change);
    } else if (event == "no state reports") {
        w.windowHandle()->installEventFilter(new NoStateReports(w.windowHandle()));
    } else if (event == "on screen") {
        // The platform tells the window it is exposed: shown by the window manager.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
    } else if (event == "a while later") {
        QCoreApplication::processEvents();
        f.clock.advanceMs(WindowPlace::kEchoMs + 200);
    }
    else
        QFAIL(qPrintable("unknown event " + event));
}
} // namespace

// The window is where `to` says, and the tray menu's window entries agree.
void verifyPlace(TForm1& w, const QString& to)
{
    QVERIFY(w.trayIcon() != nullptr);
    const bool minimised = w.windowState() & Qt::WindowMinimized;
    if (to == "shown") {
        QVERIFY(!w.isHidden());
        QCOMPARE(w.windowState() & ~Qt::WindowActive, Qt::WindowNoState);
        QCOMPARE(w.windowPlace(), WindowPlace::Place::Shown);
        QVERIFY(!w.MenuItem2->isEnabled());
        QVERIFY(w.MenuItem3->isEnabled());
    } else if (to == "minimised") {
        QVERIFY(!w.isHidden());
        QVERIFY(minimised);
        QCOMPARE(w.windowPlace(), WindowPlace::Place::Minimised);
        QVERIFY(w.MenuItem2->isEnabled());
        QVERIFY(w.MenuItem3->isEnabled());
    } else if (to == "tray") {
        QVERIFY(w.isHidden());
        QVERIFY(minimised);
        QCOMPARE(w.windowPlace(), WindowPlace::Place::InTray);
        QVERIFY(w.MenuItem2->isEnabled());
        QVERIFY(!w.MenuItem3->isEnabled());
    } else {
        QFAIL(qPrintable("unknown place " + to));
    }
    QVERIFY(w.trayIcon()->isVisible()); // the way back stays on offer
}

class WindowTest : public QObject
{
    Q_OBJECT

private slots:
    // Return and the keypad's Enter press the push button that has the focus; in a field they
    // press nothing.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("thanksShown");
        QTest::newRow("«Запустить», Return") << "Button1" << int(Qt::Key_Return) << true << false;
        QTest::newRow("«Запустить», keypad Enter") << "Button1" << int(Qt::Key_Enter) << true << false;
        QTest::newRow("«О программе», Return") << "Button3" << int(Qt::Key_Return) << false << true;
        QTest::newRow("a time field") << "CSpinEdit3" << int(Qt::Key_Return) << false << false;
        QTest::newRow("the message field") << "Edit1" << int(Qt::Key_Enter) << false << false;
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, started);
        QFETCH(bool, thanksShown);
        FormFixture f;
        QWidget thanks;
        f.form->setThanksWindow(&thanks);
        f.selectTab(1);
        f.setFields(1, 0, 0, 30);
        auto* target = f.form->findChild<QWidget*>(control);
        QVERIFY(target);
        QTest::keyClick(target, Qt::Key(key),
                        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        // A pressed button shows its press at once and clicks once the press has shown.
        const QList<QAbstractButton*> buttons = f.form->findChildren<QAbstractButton*>();
        const auto pressed = [&] {
            return std::any_of(buttons.begin(), buttons.end(),
                               [](const QAbstractButton* b) { return b->isDown(); });
        };
        QCOMPARE(pressed(), started || thanksShown);
        QTRY_VERIFY(!pressed());
        QCOMPARE(f.form->timerStarted->Visible(), started);
        QCOMPARE(thanks.isVisible(), thanksShown);
    }

    void transitions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("event");
        QTest::addColumn<bool>("trayOption");
        QTest::addColumn<bool>("tray");
        QTest::addColumn<QString>("to");

        QTest::newRow("minimise into the tray") << "shown" << "minimise" << true << true << "tray";
        QTest::newRow("Свернуть into the tray") << "shown" << "Свернуть" << true << true << "tray";
        QTest::newRow("close hides in the tray") << "shown" << "close" << true << true << "tray";
        QTest::newRow("minimise to the task bar") << "shown" << "minimise" << false << true << "minimised";
        QTest::newRow("close ends without tray option") << "shown" << "close" << false << true << "ended";
        QTest::newRow("Выход ends whatever the option") << "shown" << "Выход" << true << true << "ended";
        QTest::newRow("double click while shown does nothing")
            << "shown" << "double click" << true << true << "shown";
        QTest::newRow("restore from the task bar") << "minimised" << "restore" << false << true << "shown";
        QTest::newRow("Показать from the task bar") << "minimised" << "Показать" << false << true << "shown";
        QTest::newRow("Свернуть when minimised does nothing")
            << "minimised" << "Свернуть" << false << true << "minimised";
        QTest::newRow("Показать from the tray") << "tray" << "Показать" << true << true << "shown";
        QTest::newRow("double click from the tray") << "tray" << "double click" << true << true << "shown";
        QTest::newRow("Выход from the tray") << "tray" << "Выход" << true << true << "ended";
        QTest::newRow("close request in the tray is refused") << "tray" << "close" << true << true << "tray";
        QTest::newRow("session end is agreed to") << "tray" << "session end" << true << true << "ended";
        QTest::newRow("session end while shown") << "shown" << "session end" << true << true << "ended";
        // Without a notification area the window is never hidden out of reach.
        QTest::newRow("no tray: minimise to the task bar")
            << "shown" << "minimise" << true << false << "minimised";
        QTest::newRow("no tray: close minimises to the task bar")
            << "shown" << "close" << true << false << "minimised";
        QTest::newRow("no tray, option off: close ends") << "shown" << "close" << false << false << "ended";
        // The window offers no maximise, but a window manager may do it anyway.
        QTest::newRow("maximised comes back to normal") << "shown" << "maximise" << true << true << "shown";
        QTest::newRow("full screen comes back to normal")
            << "shown" << "full screen" << true << true << "shown";
    }
    void transitions()
    {
        QFETCH(QString, from);
        QFETCH(QString, event);
        QFETCH(bool, trayOption);
        QFETCH(bool, tray);
        QFETCH(QString, to);
        FormFixture f;
        f.os.tray = tray;
        TForm1& w = *f.form;
        QSignalSpy closed(&w, &TForm1::closed);
        bringTo(f, from);
        if (w.N4->isChecked() != trayOption)
            w.N4->trigger();
        perform(f, event);

        if (to == "ended") {
            QCOMPARE(closed.count(), 1);
            QVERIFY(w.trayIcon() == nullptr); // deleted, and only once
            return;
        }
        QCOMPARE(closed.count(), 0);
        verifyPlace(w, to);
    }

    // What the window manager reports: a minimise or restore the user made moves the window;
    // a report for a window in the tray, or one contrary to a state the program has just asked
    // for and not yet seen confirmed, is an echo and moves nothing.
    void windowManagerReports_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("trayOption");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("to");
        const auto steps = [](const char* list) { return QString(list).split(", "); };
        QTest::newRow("late minimised after Показать")
            << "tray" << true << steps("Показать, report minimised") << "shown";
        QTest::newRow("late minimised after a double click")
            << "tray" << true << steps("double click, report minimised") << "shown";
        QTest::newRow("restored, then late minimised, after Показать")
            << "tray" << true << steps("Показать, report normal, report minimised") << "shown";
        QTest::newRow("user minimise once Показать is confirmed")
            << "tray" << true << steps("Показать, confirmed, report minimised") << "tray";
        QTest::newRow("user minimise once the window is back on screen")
            << "tray" << true << steps("no state reports, Показать, on screen, report minimised") << "tray";
        QTest::newRow("user minimise a while after Показать")
            << "tray" << true << steps("Показать, a while later, report minimised") << "tray";
        QTest::newRow("user minimise of a shown window") << "shown" << true << steps("report minimised") << "tray";
        QTest::newRow("restored report in the tray")
            << "tray" << true << steps("report normal, report normal") << "tray";
        QTest::newRow("maximised report in the tray") << "tray" << true << steps("report maximised") << "tray";
        QTest::newRow("user minimise onto the task bar")
            << "shown" << false << steps("report minimised") << "minimised";
        QTest::newRow("user restore from the task bar")
            << "minimised" << false << steps("report normal") << "shown";
        QTest::newRow("late restored after Свернуть onto the task bar")
            << "shown" << false << steps("Свернуть, report normal") << "minimised";
        QTest::newRow("window manager maximises") << "shown" << true << steps("report maximised") << "shown";
        // A window manager may make a window it maps iconic and normal again at once (mutter
        // 48, as it frames the window): that is no minimise of the person's.
        QTest::newRow("minimise undone at once by the window manager")
            << "shown" << true << steps("report minimised, report normal") << "shown";
        QTest::newRow("minimise undone at once after Показать")
            << "tray" << true << steps("Показать, confirmed, report minimised, report normal") << "shown";
        QTest::newRow("minimise undone at once, then the user's")
            << "shown" << true << steps("report minimised, report normal, report minimised") << "tray";
        QTest::newRow("minimise undone at once onto the task bar")
            << "shown" << false << steps("report minimised, report normal") << "shown";
    }
    void windowManagerReports()
    {
        QFETCH(QString, from);
        QFETCH(bool, trayOption);
        QFETCH(QStringList, events);
        QFETCH(QString, to);
        FormFixture f;
        TForm1& w = *f.form;
        bringTo(f, from);
        if (w.N4->isChecked() != trayOption)
            w.N4->trigger();
        for (const QString& event : events)
            perform(f, event);
        // A minimise goes into the tray once the window manager has had its moment to undo it;
        // one undone stays undone after it.
        QTest::qWait(PlaceKeeper::kTrayWaitMs + 200);
        verifyPlace(w, to);
    }

    // Some window managers report the withdrawn window as restored; it is still in the tray.
    void trayStateSurvivesWindowManagerReports()
    {
        FormFixture f;
        bringTo(f, "tray");
        f.form->setWindowState(Qt::WindowNoState); // as the platform reports it
        QVERIFY(f.form->isHidden());
        QVERIFY(f.form->MenuItem2->isEnabled());
        QVERIFY(!f.form->MenuItem3->isEnabled());
        perform(f, "Показать");
        QVERIFY(!f.form->isHidden());
        QVERIFY(!(f.form->windowState() & Qt::WindowMinimized));
        QVERIFY(!f.form->MenuItem2->isEnabled());
        QVERIFY(f.form->MenuItem3->isEnabled());
    }

    void trayOptionDrivesExitFlag()
    {
        FormFixture f;
        QVERIFY(!f.form->exitRequested());
        f.form->N4->trigger();
        QVERIFY(!f.form->N4->isChecked());
        QVERIFY(f.form->exitRequested());
        f.form->N4->trigger();
        QVERIFY(f.form->N4->isChecked());
        QVERIFY(!f.form->exitRequested());
    }

    void stayOnTopSurvivesTheTray()
    {
        FormFixture f;
        bringTo(f, "shown");
        f.form->N3->trigger();
        QVERIFY(f.form->N3->isChecked());
        QVERIFY(f.form->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(f.form->isVisible());
        perform(f, "close");
        QVERIFY(f.form->isHidden());
        perform(f, "Показать");
        QVERIFY(f.form->isVisible());
        QVERIFY(f.form->windowFlags() & Qt::WindowStaysOnTopHint);
        f.form->N3->trigger();
        QVERIFY(!(f.form->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(f.form->isVisible());
    }

    // The tray's stop entries leave the tab row, the page and the buttons in agreement.
    void trayStopEntries_data()
    {
        QTest::addColumn<int>("shownTab");
        QTest::addColumn<bool>("stopTimer"); // N5, else N6
        QTest::newRow("stop timer from the alarm page") << 0 << true;
        QTest::newRow("stop timer from its own page") << 1 << true;
        QTest::newRow("stop alarm from the timer page") << 1 << false;
    }
    void trayStopEntries()
    {
        QFETCH(int, shownTab);
        QFETCH(bool, stopTimer);
        FormFixture f;
        TForm1& w = *f.form;
        f.setFields(0, 7, 0, 0);
        f.start();
        f.selectTab(1);
        f.setFields(1, 0, 10, 0);
        f.start();
        f.selectTab(shownTab);
        (stopTimer ? w.N5 : w.N6)->trigger();

        const int tab = stopTimer ? 1 : 0;
        QCOMPARE(w.TabControl1->TabIndex(), tab);
        QCOMPARE(w.GroupBox1->isHidden(), tab == 0);
        QCOMPARE(w.GroupBox2->isHidden(), tab == 1);
        QCOMPARE(w.timerStarted->Visible(), !stopTimer);
        QCOMPARE(w.alarmStarted->Visible(), stopTimer);
        QVERIFY(!w.Button5->isEnabled());
        QVERIFY(w.Button1->isEnabled());
        QCOMPARE(w.N5->isEnabled(), !stopTimer);
        QCOMPARE(w.N6->isEnabled(), stopTimer);
        // A disabled entry does nothing: run, it would bring its own tab back.
        f.selectTab(1 - tab);
        (stopTimer ? w.N5 : w.N6)->trigger();
        QCOMPARE(w.TabControl1->TabIndex(), 1 - tab);
        QCOMPARE(w.GroupBox1->isHidden(), tab == 1);
        QVERIFY(w.Button5->isEnabled()); // the other clock, still running, is on display
    }

    void trayStopWorksWhileHidden()
    {
        FormFixture f;
        bringTo(f, "tray");
        f.selectTab(1);
        f.setFields(1, 0, 0, 30);
        f.start();
        f.form->N5->trigger();
        QVERIFY(!f.form->timerStarted->Visible());
        QVERIFY(f.form->isHidden());
    }

    // The tray icon's activations: a double click shows the window from the tray; where the
    // host reports single activations only, one of those does.
    void trayActivation_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("singleActivation");
        QTest::addColumn<bool>("shows");
        QTest::newRow("double click, classic tray") << int(QSystemTrayIcon::DoubleClick) << false << true;
        QTest::newRow("single click, classic tray") << int(QSystemTrayIcon::Trigger) << false << false;
        QTest::newRow("activation, notifier host") << int(QSystemTrayIcon::Trigger) << true << true;
        QTest::newRow("context menu never") << int(QSystemTrayIcon::Context) << true << false;
        QTest::newRow("middle click never") << int(QSystemTrayIcon::MiddleClick) << true << false;
    }
    void trayActivation()
    {
        QFETCH(int, reason);
        QFETCH(bool, singleActivation);
        QFETCH(bool, shows);
        FormFixture f;
        f.os.singleActivation = singleActivation;
        bringTo(f, "tray");
        emit f.form->trayIcon()->activated(QSystemTrayIcon::ActivationReason(reason));
        verifyPlace(*f.form, shows ? "shown" : "tray");
    }

    // The clocks run on while the window is in the tray.
    void clocksRunInTheTray()
    {
        FormFixture f;
        f.selectTab(1);
        f.setFields(1, 0, 0, 3);
        f.start();
        bringTo(f, "tray");
        f.tick();
        QCOMPARE(f.form->Label15->text(), QString("00:00:02"));
        f.tick();
        f.tick();
        QVERIFY(!f.form->timerStarted->Visible());
        QVERIFY(f.form->isHidden());
    }
};

QTEST_MAIN(WindowTest)
#include "tst_window_states.moc"
