#include "WindowPlace.h"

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
};

QTEST_APPLESS_MAIN(WindowPlaceTest)
#include "tst_windowplace.moc"
