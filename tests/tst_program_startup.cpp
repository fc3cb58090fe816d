// The program's start and end as main() runs them: the main window made and shown, a failure
// while it is made, an exception from a handler, the system's signals to end while a box is open;
// on the tests' fakes and the system's desktop.
#include "clock/TickSource.h"
#include "Fakes.h"
#include "Program.h"
#include "ui/Application.h"
#include "Unit2.h"

#include <QMessageBox>
#include <QtTest>

#include <csignal>
#include <stdexcept>

namespace {
// A clock that fails, as anything the main window's construction reaches may.
class FailingClock : public FakeClock
{
public:
    QDateTime now() const override { throw std::runtime_error("no memory for the form"); }
};

// What a start-up here runs on beside the test's clock, dialogs and system actions: fakes, and
// the system's desktop, as the tests send the program the system's signals to end.
struct OtherServices {
    FakeClockWatch clockWatch;
    FakeAwake awake;
    FakeSound sound;
    FakeLockNotice lockNotice;
    SystemDesktop desktop;
    SystemFileDialog fileDialog;

    Services with(Clock& clock, Dialogs& dialogs, OsActions& os)
    {
        return {clock, dialogs, os, clockWatch, awake, sound, lockNotice, desktop};
    }
};

Application& app() { return *static_cast<Application*>(qApp); }

QList<QWidget*> shownWindows()
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}
} // namespace

class StartupTest : public QObject
{
    Q_OBJECT

private slots:
    void exceptionText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter gets a stop") << "Ошибка" << "Ошибка.";
        QTest::newRow("latin letter") << "Failed" << "Failed.";
        QTest::newRow("digit sorts after the stop") << "code 7" << "code 7.";
        QTest::newRow("already a stop") << "Done." << "Done.";
        QTest::newRow("exclamation sorts before") << "Stop!" << "Stop!";
        QTest::newRow("bracket sorts before") << "x)" << "x)";
        QTest::newRow("comma sorts before") << "a," << "a,";
        QTest::newRow("slash sorts after") << "a/" << "a/.";
        QTest::newRow("blank sorts before") << "a " << "a ";
        QTest::newRow("empty stays empty") << "" << "";
    }
    void exceptionText()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(Application::exceptionText(message), shown);
    }

    // The real start-up: the main window on screen, the thanks window made but hidden, and
    // the program's loop running until "Выход".
    void cleanStart()
    {
        FakeClock clock;
        OtherServices other;
        QtDialogs dialogs(QStringLiteral("Будильник таймер"), other.fileDialog);
        FakeOs os;
        // Read while the loop runs; the windows are gone once run() returns.
        int shown = -1;
        bool mainShown = false;
        QList<TForm2*> thanks;
        bool thanksIsMainOne = false;
        QTimer::singleShot(0, [&] {
            const QList<QWidget*> onScreen = shownWindows();
            shown = onScreen.size();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* t = qobject_cast<TForm2*>(w))
                    thanks << t;
            auto* main = shown == 1 ? qobject_cast<TForm1*>(onScreen.first()) : nullptr;
            mainShown = main != nullptr;
            if (!main) {
                QCoreApplication::exit(1);
                return;
            }
            thanksIsMainOne = thanks.size() == 1 && main->thanksWindow() == thanks.first();
            main->MenuItem4->trigger();
        });
        const Program program{other.with(clock, dialogs, os), {}};
        QCOMPARE(program.run(app()), 0);
        QCOMPARE(shown, 1);
        QVERIFY2(mainShown, "the main window alone is shown at start");
        QCOMPARE(thanks.size(), 1); // made at start, and hidden (it is not among the shown)
        QVERIFY(thanksIsMainOne);
        QVERIFY(shownWindows().isEmpty());
    }

    // Once the program is asked to end, a completion waiting on its message box does nothing
    // more when the box returns: it opens nothing, asks nothing of the system and performs no
    // Stop; a completion nested inside it likewise. The program ends with exit code 0.
    void endingWhileABoxIsOpen_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("nested"); // ended in the alarm's box, open over the timer's
        QTest::newRow("Выход") << "exit" << false;
        QTest::newRow("SIGTERM") << "SIGTERM" << false;
        QTest::newRow("SIGHUP") << "SIGHUP" << false;
        QTest::newRow("SIGINT") << "SIGINT" << false;
        QTest::newRow("the session's end") << "session" << false;
        QTest::newRow("Выход, nested") << "exit" << true;
        QTest::newRow("SIGTERM, nested") << "SIGTERM" << true;
        QTest::newRow("the session's end, nested") << "session" << true;
    }
    void endingWhileABoxIsOpen()
    {
        QFETCH(QString, way);
        QFETCH(bool, nested);
        FakeClock clock;
        FakeDialogs dialogs;
        FakeOs os;
        OtherServices other;
        TForm1* form = nullptr;
        bool ended = false;
        QStringList stopsAfterEnd;

        // The box's own loop, which the program's end leaves; a program that never ends
        // leaves it after a while, and the test fails.
        dialogs.onMessage = [&](const QString& text) {
            if (nested && text == "timer") {
                clock.advanceMs(1000); // the alarm's second comes while this box is open
                deliverTick(*form);
                return;
            }
            QObject::connect(form, &TForm1::closed, [&] { ended = true; });
            // Any change to the Stop button from here on is the Stop command performed.
            struct StopWatch : QObject {
                QStringList* seen;
                bool eventFilter(QObject*, QEvent* e) override
                {
                    if (e->type() == QEvent::EnabledChange)
                        *seen << "stop button changed";
                    return false;
                }
            };
            auto* watch = new StopWatch;
            watch->seen = &stopsAfterEnd;
            watch->setParent(form->Button5);
            form->Button5->installEventFilter(watch);
            if (way == "exit")
                form->MenuItem4->trigger();
            else if (way == "session") // as the platform delivers the session manager's last word
                QTimer::singleShot(0, qApp, [] {
                    QEvent quit(QEvent::Quit);
                    QCoreApplication::sendEvent(qApp, &quit);
                });
            else
                ::raise(way == "SIGTERM" ? SIGTERM : way == "SIGHUP" ? SIGHUP : SIGINT);
            QEventLoop box;
            QTimer::singleShot(5000, &box, &QEventLoop::quit);
            box.exec();
        };

        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<TForm1*>(w))
                    form = f;
            form->tickSource()->stop(); // the test ticks by hand
            // The alarm, two seconds away, with a message, a launch entry and powering off.
            clock.setTime(9, 0, 0);
            deliverTick(*form);
            form->CSpinEdit4->setText("9");
            form->CSpinEdit5->setText("0");
            form->CSpinEdit6->setText("2");
            form->Edit2->setText("alarm");
            form->ComboBox4->addItem("/tmp/alarm launch");
            form->CheckBox5->setChecked(true);
            form->ComboBox3->setCurrentIndex(3);
            form->Button1Click(form->Button1);
            // The timer, one second away, the same; its tab stays selected.
            form->TabControl1->tabBar()->setCurrentIndex(1);
            form->CSpinEdit3->setText("1");
            form->Edit1->setText("timer");
            form->ComboBox2->addItem("/tmp/timer launch");
            form->CheckBox2->setChecked(true);
            form->ComboBox1->setCurrentIndex(3);
            form->Button1Click(form->Button1);
            clock.advanceMs(1000);
            deliverTick(*form); // the timer completes
        });
        const Program program{other.with(clock, dialogs, os), {}};
        QCOMPARE(program.run(app()), 0);
        QVERIFY2(ended, "the program did not end while the box was open");
        QCOMPARE(dialogs.messages, nested ? QStringList({"timer", "alarm"}) : QStringList{"timer"});
        QCOMPARE(os.calls, QStringList{});
        QCOMPARE(stopsAfterEnd, QStringList{});
    }

    // A failure while either window is made shows the exception box; no window is shown and
    // the program ends without running its loop.
    void failureDuringStartUp_data()
    {
        QTest::addColumn<bool>("mainFails");
        QTest::addColumn<int>("thrown"); // 1: std exception, 2: other object
        QTest::addColumn<QString>("shown");
        QTest::newRow("main window, std exception") << true << 1 << "no memory for the form.";
        QTest::newRow("thanks window, std exception") << false << 1 << "std::bad_alloc.";
        QTest::newRow("thanks window, other object") << false << 2 << "";
    }
    void failureDuringStartUp()
    {
        QFETCH(bool, mainFails);
        QFETCH(int, thrown);
        QFETCH(QString, shown);
        FakeClock goodClock;
        FailingClock badClock;
        OtherServices other;
        QtDialogs dialogs(QStringLiteral("Будильник таймер"), other.fileDialog);
        FakeOs os;
        bool thanksMade = false;
        const auto makeThanks = [&](OsActions& o) -> std::unique_ptr<TForm2> {
            thanksMade = true;
            if (thrown == 1)
                throw std::bad_alloc();
            throw 42;
        };

        struct Box {
            bool seen = false;
            QString title, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            bool onlyBoxShown = false; // no other window on screen with it
        } box;
        bool loopRan = false;
        QTimer loopWatch;
        loopWatch.setSingleShot(true);
        QObject::connect(&loopWatch, &QTimer::timeout, [&] {
            loopRan = true;
            QCoreApplication::exit(1);
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* m = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!m || box.seen)
                return;
            box = {true, m->windowTitle(), m->text(), m->icon(), shownWindows() == QList<QWidget*>{m}};
            m->accept();
            // Anything that still runs a loop after the box would let this fire.
            loopWatch.start(500);
        });
        poll.start(10);

        Clock& clock = mainFails ? static_cast<Clock&>(badClock) : goodClock;
        const Program program{other.with(clock, dialogs, os), makeThanks};
        const int code = program.run(app());
        poll.stop();
        QCOMPARE(code, 0);
        QVERIFY(box.seen);
        QCOMPARE(box.title, QString("Будильник таймер"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, shown);
        QCOMPARE(thanksMade, !mainFails);
        // The box alone was on screen, and nothing is now.
        QVERIFY(box.onlyBoxShown);
        QVERIFY(shownWindows().isEmpty());
        QVERIFY(!loopRan);
        loopWatch.stop();
        app().setDialogs(nullptr);
    }

    // An exception escaping an event handler is shown and the program goes on.
    void exceptionFromHandlerIsShown_data()
    {
        QTest::addColumn<bool>("standard");
        QTest::addColumn<QString>("shown");
        QTest::newRow("std exception") << true << "boom.";
        QTest::newRow("other object") << false << "";
    }
    void exceptionFromHandlerIsShown()
    {
        QFETCH(bool, standard);
        QFETCH(QString, shown);
        FakeDialogs dialogs;
        app().setDialogs(&dialogs);
        QObject thrower;
        bool ran = false;
        QTimer::singleShot(0, &thrower, [&] {
            ran = true;
            if (standard)
                throw std::runtime_error("boom");
            throw 42;
        });
        QTRY_VERIFY(ran);
        QCOMPARE(dialogs.errors, QStringList{shown});
        // The loop is still alive: a later event is delivered normally.
        bool later = false;
        QTimer::singleShot(0, &thrower, [&] { later = true; });
        QTRY_VERIFY(later);
        app().setDialogs(nullptr);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_program_startup.moc"
