// The window's place alone (WindowPlace), without a window: the state asked for against the
// window manager's reports as they arrive, and where a window is put to be seen on the screens.
#include "ui/WindowPlace.h"

#include <QtTest>

using Place = WindowPlace::Place;
Q_DECLARE_METATYPE(WindowPlace::Place)

namespace {
char letter(WindowPlace::Answer a)
{
    switch (a) {
    case WindowPlace::Answer::Follow: return 'F';
    case WindowPlace::Answer::Ignore: return 'I';
    case WindowPlace::Answer::AskAgain: return 'A';
    }
    return '?';
}
} // namespace

// The window's place as the window manager's reports arrive in different orders and after
// different delays. Steps, in the order the window meets them:
//   ask min|normal         the program asks for a state
//   settle [hidden] min|normal   the window's state changed and is not an echo
//   native min|normal      a report reaches the native window
//   exposed                the window is on screen
//   report min|normal      the window manager reported a new state (its answer is recorded)
//   +N                     N ms pass on the program's clock
class WindowPlaceTest : public QObject
{
    Q_OBJECT

private slots:
    void reports_data()
    {
        QTest::addColumn<bool>("toTray");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("answers"); // one letter a report: Follow, Ignore, AskAgain
        QTest::addColumn<Place>("place");

        // Brought back from the tray: the window is made normal while still hidden, then shown.
        const QString fromTray = "settle min, ask normal, settle hidden normal, settle normal";

        QTest::newRow("the person minimises a shown window")
            << true << "report min, settle min" << "F" << Place::InTray;
        QTest::newRow("the person minimises onto the task bar")
            << false << "report min, settle min" << "F" << Place::Minimised;
        QTest::newRow("late minimised after Показать is asked again, once")
            << true << fromTray + ", +50, report min, +60, report min" << "AI" << Place::Shown;
        QTest::newRow("a new request may be asked again once more")
            << true << fromTray + ", report min, ask normal, report min, report min" << "AAI"
            << Place::Shown;
        QTest::newRow("the echo window ends just before a second")
            << true << fromTray + ", +999, report min" << "A" << Place::Shown;
        QTest::newRow("a report a second later is the person's")
            << true << fromTray + ", +1000, report min, settle min" << "F" << Place::InTray;
        // A busy machine: the report comes late, after the person had time to act.
        QTest::newRow("a report long after is the person's")
            << true << fromTray + ", +4000, report min, settle min" << "F" << Place::InTray;
        QTest::newRow("confirmed by the window manager's report")
            << true << fromTray + ", native normal, +10, report min, settle min" << "F" << Place::InTray;
        QTest::newRow("confirmed by the window on screen")
            << true << fromTray + ", exposed, +10, report min, settle min" << "F" << Place::InTray;
        QTest::newRow("a contrary native report confirms nothing")
            << true << fromTray + ", native min, report min" << "A" << Place::Shown;
        QTest::newRow("on screen does not confirm a minimise")
            << false << "ask min, settle min, exposed, +100, report normal" << "A" << Place::Minimised;
        QTest::newRow("late restored after Свернуть onto the task bar")
            << false << "ask min, settle min, report normal, native min" << "A" << Place::Minimised;
        QTest::newRow("the person restores once Свернуть is confirmed")
            << false << "ask min, settle min, native min, report normal, settle normal" << "F"
            << Place::Shown;
        QTest::newRow("the report of the state asked for is followed")
            << true << "ask min, report min, settle min" << "F" << Place::InTray;
        QTest::newRow("in the tray every report is ignored")
            << true << "settle min, +5000, report normal, report min, native normal, report normal"
            << "III" << Place::InTray;
        QTest::newRow("restored while hidden stays in the tray")
            << true << "settle min, settle hidden normal" << "" << Place::InTray;
        QTest::newRow("minimised without a tray goes to the task bar")
            << false << "settle min" << "" << Place::Minimised;
        QTest::newRow("shown from the task bar") << false << "settle min, settle normal" << "" << Place::Shown;
    }
    void reports()
    {
        QFETCH(bool, toTray);
        QFETCH(QString, steps);
        QFETCH(QString, answers);
        QFETCH(Place, place);

        WindowPlace unit;
        qint64 now = 1000000;
        QString got;
        for (const QString& step : steps.split(", ")) {
            const bool min = step.endsWith(" min");
            if (step.startsWith('+'))
                now += step.mid(1).toLongLong();
            else if (step.startsWith("ask "))
                unit.ask(min, now);
            else if (step.startsWith("settle "))
                unit.settle(min, step.contains("hidden"), toTray);
            else if (step.startsWith("native "))
                unit.nativeReport(min);
            else if (step == "exposed")
                unit.exposed();
            else if (step.startsWith("report "))
                got += letter(unit.report(min, now));
            else
                QFAIL(qPrintable("unknown step " + step));
        }
        QCOMPARE(got, answers);
        QCOMPARE(unit.place(), place);
    }

    // Where a window's frame goes as the screens change under it. Two screens side by side,
    // the left one with a 30-pixel panel along its bottom.
    void toBeSeen_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("expected");

        // A row without a place expected: the frame stays where it is.
        const auto row = [](const char* name, const char* layout, QRect frame, QRect expected = {}) {
            QTest::newRow(name) << QString(layout) << frame << (expected.isNull() ? frame : expected);
        };
        row("on a remaining screen: unchanged", "left", {100, 100, 300, 200});
        row("wholly off, the screen it was on removed", "left", {1500, 100, 300, 200}, {980, 100, 300, 200});
        row("on either of two screens: unchanged", "left right", {1500, 100, 300, 200});
        row("partly off the right edge", "left", {1100, 100, 300, 200}, {980, 100, 300, 200});
        row("across two screens: unchanged", "left right", {1200, 100, 300, 200});
        row("partly off the bottom: above the panel", "left", {100, 900, 300, 200}, {100, 794, 300, 200});
        row("under the panel of its screen: unchanged", "left", {100, 850, 300, 150});
        row("above and left of every screen", "left right", {-400, -300, 300, 200}, {0, 0, 300, 200});
        row("no screen known: unchanged", "", {5000, 100, 300, 200});
        row("the resolution lowered", "small", {900, 600, 300, 200}, {500, 400, 300, 200});
        row("bigger than the screen: its top-left on it", "small", {500, 300, 1000, 700}, {0, 0, 1000, 700});
        row("partly off two screens: onto the one holding most of it", "left right",
            {1200, 950, 300, 200}, {1280, 824, 300, 200});
        row("off between two screens: onto the nearer", "left, a gap, right", {1450, 100, 100, 50},
            {1600, 100, 100, 50});
    }
    void toBeSeen()
    {
        QFETCH(QString, layout);
        QFETCH(QRect, frame);
        QFETCH(QRect, expected);
        const ScreenArea left{{0, 0, 1280, 1024}, {0, 0, 1280, 994}};
        const ScreenArea right{{1280, 0, 1280, 1024}, {1280, 0, 1280, 1024}};
        const ScreenArea farRight{{1600, 0, 1280, 1024}, {1600, 0, 1280, 1024}};
        const ScreenArea small{{0, 0, 800, 600}, {0, 0, 800, 600}};
        const QMap<QString, QList<ScreenArea>> layouts{{"left", {left}},
                                                       {"left right", {left, right}},
                                                       {"left, a gap, right", {left, farRight}},
                                                       {"small", {small}},
                                                       {"", {}}};
        QVERIFY(layouts.contains(layout));
        QCOMPARE(placeToBeSeen(frame, layouts[layout]), expected);
    }
};

QTEST_APPLESS_MAIN(WindowPlaceTest)
#include "tst_ui_windowplace.moc"
